/*
 * Unwraps the template database on first use and shares one read-only connection to that copy.
 */
#include "rptcraft/templatecopy.h"

#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/winui/programfolder.h"

#include <QTemporaryDir>

namespace rptcraft {

db::Connection templateCopyConnection()
{
    static QTemporaryDir folder;
    // Declared after folder, so at exit it is destroyed before the folder is removed.
    static db::Connection conn;
    if (conn.isOpen() || !folder.isValid())
        return conn;
    const QString work = folder.filePath(QStringLiteral("rcdf.modl.tmp"));
    if (db::extractContainer(db::templatePath(winui::programFolder()), work))
        (void)conn.open(work, db::Connection::Mode::ReadOnly);
    return conn;
}

} // namespace rptcraft
