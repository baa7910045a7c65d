/*
 * Unpacks database containers into temporary copies and opens those copies through a connection.
 * The template's copy belongs to an object that remembers its path and deletes the file when
 * closed or destroyed. A record document's copy has no such owner: its name is derived from the
 * document's path, so the caller must close it with the same path it opened.
 */
#include "rptcraft/scripteditor/recorddocument.h"

#include "common/containerwaiting.h"
#include "platform/db/container.h"
#include "platform/db/jetreader.h"
#include "platform/db/recordtables.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace rptcraft {

TemplateCopy::~TemplateCopy()
{
    close();
}

QString TemplateCopy::copyPathFor(const QString& programFolder)
{
    return programFolder + QStringLiteral("/rcdf.modl.%1.tmp").arg(QCoreApplication::applicationPid());
}

std::optional<TemplateCopy::Failure> TemplateCopy::open(QWidget* owner, const QString& programFolder)
{
    // A repeated open() first lets go of the earlier copy, which for the same folder has the very
    // name extracted to below.
    close();
    const QString source = db::templatePath(programFolder);
    if (!QFileInfo(source).isFile())
        return Failure{QString(), QStringLiteral("以下模板文件丢失：\n") + source};
    const QString copy = copyPathFor(programFolder);
    // The copy is this designer's alone: its opening is the check that the
    // image is a database, and the template is read once.
    if (auto extracted = common::extractContainerOpenWaiting(owner, QStringLiteral("报表设计"), source, copy, m_conn);
        !extracted)
        return Failure{extracted.error().message(), QString(), extracted.error().number == db::err::JetReadCancelled};
    // Set only after success, so close() after a failed open() has no path to delete.
    m_path = copy;
    return std::nullopt;
}

void TemplateCopy::close()
{
    // The connection goes first, because Windows can refuse to delete a file that is still open.
    m_conn.close();
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
}

std::optional<QString> recordDocumentName(const QString& path)
{
    const qsizetype at = path.lastIndexOf(QStringLiteral(".rcdf"));
    // "a.rcdfx" has at = 1 and one character left over, giving "a.rcdf"; "a.rcdf.b" has two and is
    // refused.
    if (at < 0 || path.size() - (at + 5) > 1)
        return std::nullopt;
    return path.left(at + 5);
}

db::Status openRecordCopy(QWidget* owner, const QString& documentPath, db::Connection& conn)
{
    conn.close();
    const QString copy = documentPath + QStringLiteral(".tmp");
    if (auto extracted = common::extractContainerWaiting(owner, QStringLiteral("打开记录"), documentPath, copy); !extracted)
        return extracted.error();
    db::Status st = conn.open(copy, db::Connection::Mode::ReadOnly);
    if (!st)
        QFile::remove(copy);
    return st;
}

void closeRecordCopy(const QString& documentPath, db::Connection& conn)
{
    conn.close();
    // With an empty path the name would be a bare ".tmp" in the working directory.
    if (!documentPath.isEmpty())
        QFile::remove(documentPath + QStringLiteral(".tmp"));
}

} // namespace rptcraft
