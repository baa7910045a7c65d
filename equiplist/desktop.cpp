#include "equiplist/desktop.h"

#include <QProcess>

namespace equiplist {

namespace {
std::function<bool(const QString&)>& opener()
{
    static std::function<bool(const QString&)> f;
    return f;
}
} // namespace

bool openInDesktop(const QString& path)
{
    if (opener())
        return opener()(path);
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

void setDesktopOpener(std::function<bool(const QString&)> f)
{
    opener() = std::move(f);
}

} // namespace equiplist
