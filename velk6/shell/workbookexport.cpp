#include "velk6/shell/workbookexport.h"

#include "platform/db/connection.h"
#include "platform/db/daterows.h"
#include "platform/db/recordset.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/recordsheet.h"
#include "platform/workbook/xlsx.h"

#include <QFile>

namespace velk6 {

namespace {

// Rows handed to the sheet at a time, so that no second copy of a whole
// table is held.
constexpr int kRowsPerWrite = 2000;

const QString kDateFormat = QStringLiteral("yyyy-m-d h:mm;@");
// Columns I to AO.
constexpr int kFirstGeneral = 8;
constexpr int kLastGeneral = 40;

struct Query {
    QString sql;
    QVariantList values;
};

class SheetWriter {
public:
    SheetWriter(workbook::Workbook& book, workbook::Worksheet& sheet) : m_book(book), m_sheet(sheet) {}

    // Appends the rows of one query; the header comes with the first.
    db::Status append(db::Connection& conn, const Query& q)
    {
        db::Recordset rs(conn);
        if (db::Status st = rs.open(q.sql, q.values, db::CursorType::ForwardOnly, db::LockType::ReadOnly); !st)
            return st;
        if (!m_headerWritten) {
            workbook::writeRecords(m_book, m_sheet, {rs.fieldNames(), {}});
            m_headerWritten = true;
        }
        db::DatedRowReader reader(rs);
        workbook::RecordTable chunk;
        for (; !rs.eof(); (void)rs.moveNext()) {
            QVariantList row;
            if (db::Status st = reader.read(row); !st)
                return st;
            chunk.rows.append(std::move(row));
            if (chunk.rows.size() == kRowsPerWrite)
                flush(chunk);
        }
        flush(chunk);
        return {};
    }

private:
    void flush(workbook::RecordTable& chunk)
    {
        if (chunk.rows.isEmpty())
            return;
        // The rows go under those written so far (no column names). Columns
        // I to AO are read again as typed data one column of one chunk at a
        // time, so that no pass walks the whole sheet, and each cell is put
        // into the sheet once.
        auto columns = [&chunk](int first, int count) {
            workbook::RecordTable part;
            part.rows.reserve(chunk.rows.size());
            for (const QVariantList& row : std::as_const(chunk.rows))
                part.rows.append(row.mid(first, count));
            return part;
        };
        workbook::writeRecords(m_book, m_sheet, columns(0, kFirstGeneral), {m_rows, 0});
        workbook::writeRecords(m_book, m_sheet, columns(kLastGeneral + 1, -1), {m_rows, kLastGeneral + 1});
        for (int k = kFirstGeneral; k <= kLastGeneral; ++k) {
            workbook::Worksheet part;
            workbook::writeRecords(m_book, part, columns(k, 1), {-1, k});
            if (part.cells().empty())
                continue;
            workbook::convertColumnToGeneral(m_book, part, k);
            for (int r = 0; r < chunk.rows.size(); ++r)
                if (const workbook::Cell* c = part.cell(r, k))
                    m_sheet.cellAt(m_rows + 1 + r, k) = *c;
        }
        m_rows += int(chunk.rows.size());
        chunk.rows.clear();
    }

    workbook::Workbook& m_book;
    workbook::Worksheet& m_sheet;
    bool m_headerWritten = false;
    int m_rows = 0;   // data rows written
};

// The date format of column C, and of D on the summary sheet.
void formatSheet(workbook::Workbook& book, workbook::Worksheet& sheet, bool dateInD)
{
    (void)workbook::setColumnNumberFormat(book, sheet, 2, kDateFormat);
    if (dateInD)
        (void)workbook::setColumnNumberFormat(book, sheet, 3, kDateFormat);
}

ExportOutcome failure(const QString& step, const QString& error)
{
    ExportOutcome o;
    o.failedStep = step;
    o.error = error;
    return o;
}

} // namespace

QString claimBookFile(const QString& folder)
{
    for (int i = 1; i < 100000; ++i) {
        QFile f(folder + QStringLiteral("/book%1.xlsx").arg(i));
        if (f.exists())
            continue;
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return f.fileName();
        if (!f.exists())
            return {};   // the folder refuses new files
    }
    return {};
}

ExportOutcome exportRecords(const ExportRequest& r, const QString& target, const ExportHooks& hooks)
{
    auto progress = [&](int v) {
        if (hooks.progress)
            hooks.progress(v);
    };
    const bool whole = r.mode == 0 || r.mode == 2;
    if (r.tableNames.size() != 5)
        return failure(QStringLiteral("读取记录表"), QStringLiteral("记录表名不全"));
    if (!whole && !r.tableNames.contains(r.tableName))
        return failure(QStringLiteral("读取记录表"), QStringLiteral("没有记录表 ") + r.tableName);

    db::Connection conn;
    if (db::Status st = conn.open(r.workPath, db::Connection::Mode::ReadOnly); !st)
        return failure(QStringLiteral("打开工作副本"), st.message());

    workbook::Workbook book;
    ExportOutcome outcome;
    if (whole) {
        for (int i = 0; i < 5; ++i) {
            const QString& t = r.tableNames[i];
            int index = 0;
            if (i == 0)
                (void)book.renameSheet(0, t);
            else if (workbook::Result added = book.addSheet(t, &index); !added)
                return failure(QStringLiteral("建立工作表 ") + t, added.error);
            Query q {QStringLiteral("select * from ") + t, {}};
            if (r.mode == 2) {
                q.sql += QStringLiteral(" where ") + t.right(2) + QStringLiteral("号 like ?");
                q.values = {r.mainBatch + QLatin1Char('%')};
            }
            SheetWriter writer(book, book.sheet(i));
            if (db::Status st = writer.append(conn, q); !st)
                return failure(QStringLiteral("读取记录表 ") + t, st.message());
            formatSheet(book, book.sheet(i), i == 0);
            progress(20 * i + 19);
        }
    } else {
        SheetWriter writer(book, book.sheet(0));
        const QString from = QStringLiteral("select * from ") + r.tableName;
        if (r.mode == 1) {
            Query q {from, r.shownRows.values};
            if (!r.shownRows.condition.trimmed().isEmpty())
                q.sql += QStringLiteral(" where ") + r.shownRows.condition;
            if (db::Status st = writer.append(conn, q); !st)
                return failure(QStringLiteral("读取记录表 ") + r.tableName, st.message());
            progress(99);
        } else {
            // The key column is a name of the table itself, never a text from outside.
            if (r.keyColumn != QStringLiteral("汇总号") && r.keyColumn != QStringLiteral("明细号"))
                return failure(QStringLiteral("读取选定行"), QStringLiteral("无效的关键字列 ") + r.keyColumn);
            if (r.keys.isEmpty())
                return failure(QStringLiteral("读取选定行"), QStringLiteral("没有选定行"));
            // The user filter holds for every selected row.
            auto chunkQuery = [&](const QStringList& equal, const QString& like) {
                Query q {from + QStringLiteral(" where ("), {}};
                for (const QString& v : equal) {
                    q.sql += r.keyColumn + QStringLiteral(" = ? or ");
                    q.values << v;
                }
                q.sql += r.keyColumn + QStringLiteral(" like ?)") + r.userFilter.condition;
                q.values << like + QLatin1Char('%');
                q.values += r.userFilter.values;
                return q;
            };
            const int upper = int(r.keys.size()) - 1;
            if (db::Status st = writer.append(conn, chunkQuery({}, r.keys[0])); !st)
                return failure(QStringLiteral("读取选定行"), st.message());
            double value = 99 / (upper + 1);
            progress(int(value));
            for (int last = 0; last < upper;) {
                const int first = last + 1;
                last = std::min(first + exportChunkRows - 1, upper);
                if (db::Status st = writer.append(conn, chunkQuery(r.keys.mid(first, last - first), r.keys[last])); !st)
                    return failure(QStringLiteral("读取选定行"), st.message());
                if (hooks.stopRequested && hooks.stopRequested()) {
                    outcome.stopped = true;
                    break;
                }
                value += 99.0 / (upper / 50.0 + 1);
                progress(int(value));
            }
        }
        formatSheet(book, book.sheet(0), r.currentTable == 0);
    }
    conn.close();

    if (workbook::Result saved = workbook::saveWorkbook(book, target); !saved)
        return failure(QStringLiteral("保存工作簿 ") + target, saved.error);
    outcome.written = true;
    return outcome;
}

} // namespace velk6
