#include "velk6/documents/documentshost.h"

#include <QFileDialog>
#include <QStringList>

namespace documents {

namespace {

// "desc\0pattern\0desc\0pattern\0\0" -> "desc (pattern);;desc (pattern)"
QString qtFilter(const QString& filter)
{
    QStringList parts = filter.split(QChar(0));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        out << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

QString DocumentsHost::openFileDialog(QWidget* owner, const QString& filter, const QString& title)
{
    return QFileDialog::getOpenFileName(owner, title, QString(), qtFilter(filter));
}

QString DocumentsHost::saveFileDialog(QWidget* owner, const QString& filter, const QString& title)
{
    return QFileDialog::getSaveFileName(owner, title, QString(), qtFilter(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

} // namespace documents
