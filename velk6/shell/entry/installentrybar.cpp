/*
 * Makes the entry bar's host on the first call and reuses it on later ones, then passes it to the
 * installEntryBar that takes a host. The application object is the host's parent and deletes it.
 */
#include "velk6/shell/entry/installentrybar.h"

#include "velk6/entrybar/entrybar.h"
#include "velk6/shell/entrybarhostimpl.h"
#include "velk6/shell/velk6app.h"

#include <QObject>

namespace velk6::entrybar {

namespace {

// The entry bar's host, kept with the application object.
class InstalledHost : public QObject {
public:
    explicit InstalledHost(Velk6App& app) : QObject(&app), host(app) { setObjectName(QStringLiteral("entryBarHost")); }
    ShellEntryBarHost host;
};

} // namespace

void installEntryBar(Velk6App& app)
{
    // The cast rests on the object name alone, so no other direct child may be called
    // entryBarHost.
    auto* installed = static_cast<InstalledHost*>(
        app.findChild<QObject*>(QStringLiteral("entryBarHost"), Qt::FindDirectChildrenOnly));
    if (!installed)
        installed = new InstalledHost(app);
    installEntryBar(installed->host);
}

} // namespace velk6::entrybar
