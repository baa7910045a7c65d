#include "rptcraft/scripteditor/recorddocument.h"

#include "platform/db/container.h"
#include "platform/db/recordtables.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <system_error>

namespace rptcraft {

TemplateCopy::~TemplateCopy()
{
    close();
}

QString TemplateCopy::copyPathFor(const QString& programFolder)
{
    return programFolder + QStringLiteral("/rcdf.modl.%1.tmp").arg(QCoreApplication::applicationPid());
}

TemplateCopy::Opening TemplateCopy::unwrap(const QString& programFolder)
{
    Opening o;
    const QString source = db::templatePath(programFolder);
    if (!QFileInfo(source).isFile()) {
        o.failure = Failure{QString(), QStringLiteral("以下模板文件丢失：\n") + source};
        return o;
    }
    const QString copy = copyPathFor(programFolder);
    if (auto extracted = db::extractContainer(source, copy); !extracted) {
        o.failure = Failure{extracted.error().message(), QString()};
        return o;
    }
    o.path = copy;
    if (db::Status st = o.conn.open(copy, db::Connection::Mode::ReadOnly); !st)
        o.failure = Failure{st.message(), QString()};
    return o;
}

std::optional<TemplateCopy::Failure> TemplateCopy::takeUp(Opening opening)
{
    m_conn = std::move(opening.conn);
    m_path = std::move(opening.path);
    return std::move(opening.failure);
}

std::optional<TemplateCopy::Failure> TemplateCopy::open(const QString& programFolder)
{
    close();
    return takeUp(unwrap(programFolder));
}

std::future<TemplateCopy::Opening> TemplateCopy::openAhead(const QString& programFolder)
{
    try {
        return std::async(std::launch::async, [programFolder] {
            Opening o = unwrap(programFolder);
            // the engine's detail of a failure was noted on this thread
            if (o.failure)
                o.detail = db::takeLastErrorDetail();
            return o;
        });
    } catch (const std::system_error&) {
        return {};
    }
}

std::optional<TemplateCopy::Failure> TemplateCopy::open(std::future<Opening> ahead)
{
    close();
    Opening o = ahead.get();
    if (o.detail)
        db::noteErrorDetail(std::move(o.detail));
    return takeUp(std::move(o));
}

void TemplateCopy::close()
{
    m_conn.close();
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
}

std::optional<QString> recordDocumentName(const QString& path)
{
    const qsizetype at = path.lastIndexOf(QStringLiteral(".rcdf"));
    if (at < 0 || path.size() - (at + 5) > 1)
        return std::nullopt;
    return path.left(at + 5);
}

db::Status openRecordCopy(const QString& documentPath, db::Connection& conn)
{
    conn.close();
    const QString copy = documentPath + QStringLiteral(".tmp");
    if (auto extracted = db::extractContainer(documentPath, copy); !extracted)
        return extracted.error();
    return conn.open(copy, db::Connection::Mode::ReadOnly);
}

} // namespace rptcraft
