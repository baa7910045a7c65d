#include "velk6/reports/runstate.h"

#include "platform/db/jetvalue.h"
#include "platform/script/evaluator.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"


namespace reports {

// ---- SourceRecords --------------------------------------------------------------

SourceRecords::SourceRecords() = default;
SourceRecords::~SourceRecords() = default;

void SourceRecords::setConnection(const db::Connection& connection)
{
    clearQueries();
    m_connection = connection;
}

db::Status SourceRecords::open(const QString& sql)
{
    m_current.reset();
    if (auto found = m_queries.find(sql); found != m_queries.end()) {
        m_current = found.value();
        if (m_current->recordCount() > 0)
            // A set without records has none to stand on, and the target then reads nothing.
            (void)m_current->moveFirst();
        return {};
    }
    auto rs = std::make_shared<db::Recordset>(m_connection);
    if (auto st = rs->open(sql, db::CursorType::Static, db::LockType::ReadOnly); !st)
        return st;
    if (!rs->isOpen())
        return db::Status::failure(db::err::ObjectClosed, sql);
    m_queries.insert(sql, rs);
    m_current = std::move(rs);
    return {};
}

void SourceRecords::close()
{
    m_current.reset();
}

void SourceRecords::clearQueries()
{
    m_current.reset();
    m_queries.clear();
}

qint64 SourceRecords::recordCount() const
{
    return m_current ? m_current->recordCount() : 0;
}

bool SourceRecords::hasCurrentRecord() const
{
    return m_current && !m_current->bof() && !m_current->eof();
}

qint64 SourceRecords::bookmark() const
{
    return hasCurrentRecord() ? qint64(m_current->bookmark()) : 0;
}

// A move that fails (past the last record, no records) leaves the set
// without a current record; the target then reads nothing.
void SourceRecords::moveTo(qint64 record)
{
    if (!m_current)
        return;
    if (m_current->recordCount() > 0)
        // A set without records has none to stand on, and the target then reads nothing.
        (void)m_current->moveFirst();
    // A record past either end leaves the set at EOF or BOF, and the target then reads nothing.
    (void)m_current->move(record - 1);
}

void SourceRecords::moveFirst()
{
    if (m_current)
        // A set without records has none to stand on, and the target then reads nothing.
        (void)m_current->moveFirst();
}

void SourceRecords::moveLast()
{
    if (m_current)
        // A set without records has none to stand on, and the target then reads nothing.
        (void)m_current->moveLast();
}

QStringList SourceRecords::fieldNames() const
{
    return m_current ? m_current->fieldNames() : QStringList();
}

std::optional<QString> SourceRecords::text(const QString& field) const
{
    return hasCurrentRecord() ? valueText(m_current->field(field)) : std::nullopt;
}

std::optional<QString> SourceRecords::text(int index) const
{
    return hasCurrentRecord() ? valueText(m_current->field(index)) : std::nullopt;
}

std::optional<QString> SourceRecords::valueText(const db::Field& f)
{
    if (!f.isValid())
        return std::nullopt;
    // Read once: the text is the value's (Field::text would read it again).
    const auto v = f.read();
    if (!v || v->isNull())
        return std::nullopt;
    return db::value::vbText(*v);
}

// ---- PrintRunState ----------------------------------------------------------------

PrintRunState::PrintRunState() : formScript(std::make_unique<script::Evaluator>()) {}
PrintRunState::~PrintRunState() = default;

db::Status PrintRunState::openSharedConnection(const QString& workPath)
{
    db::Connection c;
    if (auto st = c.open(workPath, db::Connection::Mode::ReadOnly); !st)
        return st;
    sharedRecordset.setConnection(c);
    return {};
}

void PrintRunState::closeSharedConnection()
{
    db::Connection c = sharedRecordset.connection();
    sharedRecordset.setConnection(db::Connection());
    c.close();
}

QString PrintRunState::closeReportWorkbook(bool saveChanges)
{
    QString error;
    if (reportWorkbook && saveChanges) {
        forgetReadWorkbook();
        if (auto r = workbook::saveWorkbook(*reportWorkbook, reportWorkbook->path); !r)
            error = r.error;
    }
    reportWorkbook.reset();
    return error;
}

workbook::Opened PrintRunState::openReportWorkbook(const QString& path, const QString& password)
{
    // The file's stamp before it is read: a change while it is read makes the
    // next command read it again. The change time moves with every write, so
    // a file of the same size whose modification time was put back (as cp -p
    // or a restored backup leaves it) is still seen as another file.
    const documents::FileStamp stamp = documents::stampOf(path);
    const ReadWorkbook& last = m_lastRead;
    if (last.book && stamp.exists && last.path == path && last.password == password && last.stamp == stamp) {
        workbook::Opened copy;
        copy.book = last.book->clone();
        return copy;
    }
    forgetReadWorkbook();
    workbook::Opened opened = workbook::openWorkbook(path, password);
    if (opened.book && opened.notes.isEmpty() && stamp.exists)
        m_lastRead = {path, password, stamp, opened.book->clone()};
    return opened;
}

void PrintRunState::forgetReadWorkbook()
{
    m_lastRead = {};
}

} // namespace reports
