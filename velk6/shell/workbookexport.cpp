#include "velk6/shell/workbookexport.h"

#include "platform/db/connection.h"
#include "platform/db/daterows.h"
#include "platform/db/recordset.h"
#include "platform/text/scratchplaces.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/cellref.h"
#include "platform/workbook/recordsheet.h"
#include "platform/workbook/streamedbook.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QHash>
#include <vector>

namespace velk6 {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-m-d h:mm;@");
// Columns I to AO.
constexpr int kFirstGeneral = 8;
constexpr int kLastGeneral = 40;
// The window is let live after this many rows.
constexpr int kRowsBetweenEvents = 256;

struct Query {
    QString sql;
    QVariantList values;
};

// The part of the progress bar one statement fills: from `from` to `to` as
// its rows are written (counted first), or at once when `to` is not above it.
struct Span {
    int from = 0;
    int to = 0;
};

// One sheet of the export, written row by row as the record set gives them:
// the column names with the first statement, then the rows of every
// statement below those before. Dates in column C (and D when dateInD) take
// kDateFormat; texts in I to AO that read as numbers become numbers that
// show their decimals; a text longer than a cell holds is cut.
class SheetWriter {
public:
    SheetWriter(workbook::StreamedBook& out, int sheet, bool dateInD, const ExportHooks& hooks, ExportOutcome& outcome)
        : m_out(out), m_book(out.book()), m_sheet(sheet), m_dateInD(dateInD), m_hooks(hooks), m_outcome(outcome),
          m_cells(out.book())
    {
    }

    db::Status append(db::Connection& conn, const Query& q, Span span = {})
    {
        // The rows to come, for the progress bar only: without a count the
        // bar waits for the end of the statement.
        qint64 total = 0;
        if (span.to > span.from)
            if (db::Result<QVariant> n = conn.scalar(QStringLiteral("select count(*) from (") + q.sql + QLatin1Char(')'), q.values))
                total = n->toLongLong();
        db::Recordset rs(conn);
        if (db::Status st = rs.open(q.sql, q.values, db::CursorType::ForwardOnly, db::LockType::ReadOnly); !st)
            return st;
        if (!m_begun) {
            if (workbook::Result r = begin(rs.fieldNames()); !r)
                return saveFailed(r);
        }
        db::DatedRowReader reader(rs);
        QVariantList values;
        std::vector<workbook::Cell> row;
        int shown = span.from;
        qint64 done = 0;
        // Moving on in a forward-only read fails only past the end, where eof() ends the loop.
        for (; !rs.eof(); (void)rs.moveNext()) {
            if (db::Status st = reader.read(values); !st)
                return st;
            row.assign(size_t(values.size()), workbook::Cell{});
            for (int c = 0; c < values.size(); ++c)
                cell(values[c], c, row[size_t(c)]);
            if (workbook::Result r = m_out.appendRow(row.data(), int(row.size())); !r)
                return saveFailed(r);
            ++m_row;
            ++done;
            if (done % kRowsBetweenEvents == 0) {
                if (total > 0) {
                    const int v = span.from + int((span.to - span.from) * std::min(done, total) / total);
                    if (v != shown && m_hooks.progress)
                        m_hooks.progress(shown = v);
                }
                if (m_hooks.working)
                    m_hooks.working();
            }
        }
        return {};
    }

    // Why the workbook could not be written, when that stopped append().
    const QString& saveError() const { return m_saveError; }

private:
    db::Status saveFailed(const workbook::Result& r)
    {
        m_saveError = r.error;
        return db::Status::failure(db::err::UnspecifiedError, r.error);
    }

    workbook::Result begin(const QStringList& names)
    {
        workbook::Worksheet& ws = m_book.sheet(m_sheet);
        for (int c = 0; c < names.size(); ++c)
            ws.cellAt(0, c).value = names[c];
        // Fails only for a format code that does not parse; kDateFormat is a fixed valid one.
        (void)workbook::setColumnNumberFormat(m_book, ws, 2, kDateFormat);
        if (m_dateInD)   // as above
            (void)workbook::setColumnNumberFormat(m_book, ws, 3, kDateFormat);
        m_dateCode = m_book.styles().at(ws.column(2).style).numberFormat;
        m_begun = true;
        return m_out.beginSheet(m_sheet);
    }

    void cell(const QVariant& v, int c, workbook::Cell& out)
    {
        if (!m_cells.make(v, out))
            return;
        if (QString* t = std::get_if<QString>(&out.value); t && t->size() > workbook::kMaxCellText)
            cut(*t, c);
        if (c >= kFirstGeneral && c <= kLastGeneral && workbook::isString(out.value)) {
            if (std::optional<workbook::ColumnNumber> n = workbook::columnNumber(std::get<QString>(out.value))) {
                out.value = n->value;
                const workbook::ColumnNumber shown = *n;
                out.style = restyled(m_numbers, qint64(out.style) << 8 | shown.decimals << 1 | int(shown.exponent), out.style,
                                     [shown](workbook::CellStyle& s) { workbook::showDecimals(s, shown); });
            }
        } else if (c == 2 || (c == 3 && m_dateInD)) {
            out.style = restyled(m_dated, out.style, out.style,
                                 [this](workbook::CellStyle& s) { s.numberFormat = m_dateCode; });
        }
    }

    // A text longer than a cell holds keeps what it holds (never half a
    // character); the first such cell is named to the user.
    void cut(QString& t, int c)
    {
        qsizetype keep = workbook::kMaxCellText;
        if (t[keep - 1].isHighSurrogate())
            --keep;
        t.truncate(keep);
        if (m_outcome.cutCells++ == 0)
            m_outcome.firstCutCell = m_book.sheet(m_sheet).name() + u'!' + workbook::cellName({m_row, c});
    }

    template <typename Change>
    int restyled(QHash<qint64, int>& known, qint64 key, int style, const Change& change)
    {
        auto it = known.constFind(key);
        if (it == known.constEnd())
            it = known.insert(key, workbook::changedStyle(m_book, style, change));
        return it.value();
    }

    workbook::StreamedBook& m_out;
    workbook::Workbook& m_book;
    const int m_sheet;
    const bool m_dateInD;
    const ExportHooks& m_hooks;
    ExportOutcome& m_outcome;
    const workbook::RecordCells m_cells;
    bool m_begun = false;
    int m_row = 1;   // the sheet row of the next record, below the names
    QString m_dateCode;
    QString m_saveError;
    QHash<qint64, int> m_numbers;   // style and decimals -> the style of such a number
    QHash<qint64, int> m_dated;     // style -> with the date format
};

ExportOutcome failure(const QString& step, const QString& error)
{
    ExportOutcome o;
    o.failedStep = step;
    o.error = error;
    return o;
}

} // namespace

namespace {

// The note of a book: ".book1.xlsx.written" beside it.
QString bookNotePath(const QString& path)
{
    const QFileInfo book(path);
    return book.absolutePath() + QStringLiteral("/.") + book.fileName() + QStringLiteral(".written");
}

// Size, modification time and content hash of the file, "" when it cannot be read.
QByteArray bookFingerprint(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    const QFileInfo info(path);
    return QByteArray::number(info.size()) + ' '
           + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' + hash.result().toHex();
}

bool bookUnchanged(const QString& path)
{
    QFile note(bookNotePath(path));
    if (!note.open(QIODevice::ReadOnly))
        return false;
    const QByteArray written = note.readAll().trimmed();
    return !written.isEmpty() && written == bookFingerprint(path);
}

} // namespace

QString claimBookFile(const QString& folder)
{
    for (int i = 1; i < 100000; ++i) {
        QFile f(folder + QStringLiteral("/book%1.xlsx").arg(i));
        if (f.exists())
            continue;
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.close();
            if (noteExportedBook(f.fileName()))
                return f.fileName();
            f.remove();
            return {};
        }
        if (!f.exists())
            return {};   // the folder refuses new files
    }
    return {};
}

bool noteExportedBook(const QString& path)
{
    const QByteArray fingerprint = bookFingerprint(path);
    if (fingerprint.isEmpty())
        return false;
    QSaveFile note(bookNotePath(path));
    return note.open(QIODevice::WriteOnly) && note.write(fingerprint + '\n') == fingerprint.size() + 1 && note.commit();
}

bool bookInUse(const QString& path)
{
    const QFileInfo book(path);
    if (QFileInfo::exists(book.absolutePath() + QStringLiteral("/.~lock.") + book.fileName() + QLatin1Char('#')))
        return true;
    const QString target = book.canonicalFilePath();
    if (target.isEmpty())
        return false;
    for (const QFileInfo& process : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        (void)process.fileName().toLongLong(&numeric);
        if (!numeric)
            continue;
        // Another user's processes cannot be looked into; they cannot read this user's program folder either.
        for (const QFileInfo& fd : QDir(process.filePath() + QStringLiteral("/fd")).entryInfoList(QDir::System | QDir::Files))
            if (fd.symLinkTarget() == target)
                return true;
    }
    return false;
}

bool removeUnchangedBook(const QString& path)
{
    if (bookInUse(path))
        return false;
    const bool unchanged = bookUnchanged(path);
    if (unchanged && !QFile::remove(path))
        return false;
    QFile::remove(bookNotePath(path));
    return unchanged;
}

int removeLeftBooks(const QString& folder)
{
    static const QRegularExpression noteName(QStringLiteral("^\\.(book[1-9][0-9]*\\.xlsx)\\.written$"));
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-60);
    int removed = 0;
    for (const QFileInfo& note :
         QDir(folder).entryInfoList({QStringLiteral(".book*.xlsx.written")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch m = noteName.match(note.fileName());
        if (!m.hasMatch())
            continue;
        const QFileInfo book(folder + QLatin1Char('/') + m.captured(1));
        if (!book.exists()) {
            QFile::remove(note.filePath());   // the clerk took the book away
            continue;
        }
        if (book.isFile() && !book.isSymLink() && book.lastModified() <= settled && note.lastModified() <= settled
            && removeUnchangedBook(book.filePath()))
            ++removed;
    }
    return removed;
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

    const QString saveStep = QStringLiteral("保存工作簿 ") + target;
    // The scratch files beside the target go with a kill; the note tells
    // the next start where they were.
    const text::ScratchPlace place(r.noteFolder, {target});
    workbook::StreamedBook out(target);
    workbook::Workbook& book = out.book();
    // A statement's rows into a sheet; a failure names the reading or the writing.
    auto append = [&](SheetWriter& writer, const Query& q, const QString& step, Span span = {}) -> std::optional<ExportOutcome> {
        if (db::Status st = writer.append(conn, q, span); !st)
            return writer.saveError().isEmpty() ? failure(step, st.message()) : failure(saveStep, writer.saveError());
        return std::nullopt;
    };
    ExportOutcome outcome;
    if (whole) {
        for (int i = 0; i < 5; ++i) {
            const QString& t = r.tableNames[i];
            int index = 0;
            if (i == 0)
                // The table names are valid sheet names, so the first sheet takes its name.
                (void)book.renameSheet(0, t);
            else if (workbook::Result added = book.addSheet(t, &index); !added)
                return failure(QStringLiteral("建立工作表 ") + t, added.error);
            Query q {QStringLiteral("select * from ") + t, {}};
            if (r.mode == 2) {
                q.sql += QStringLiteral(" where ") + t.right(2) + QStringLiteral("号 like ?");
                q.values = {r.mainBatch + QLatin1Char('%')};
            }
            SheetWriter writer(out, i, i == 0, hooks, outcome);
            if (auto failed = append(writer, q, QStringLiteral("读取记录表 ") + t, {i == 0 ? 1 : 20 * i - 1, 20 * i + 19}))
                return *failed;
            progress(20 * i + 19);
        }
    } else {
        SheetWriter writer(out, 0, r.currentTable == 0, hooks, outcome);
        const QString from = QStringLiteral("select * from ") + r.tableName;
        if (r.mode == 1) {
            Query q {from, r.shownRows.values};
            if (!r.shownRows.condition.trimmed().isEmpty())
                q.sql += QStringLiteral(" where ") + r.shownRows.condition;
            if (auto failed = append(writer, q, QStringLiteral("读取记录表 ") + r.tableName, {1, 99}))
                return *failed;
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
            if (auto failed = append(writer, chunkQuery({}, r.keys[0]), QStringLiteral("读取选定行")))
                return *failed;
            double value = 99 / (upper + 1);
            progress(int(value));
            for (int last = 0; last < upper;) {
                const int first = last + 1;
                last = std::min(first + exportChunkRows - 1, upper);
                if (auto failed = append(writer, chunkQuery(r.keys.mid(first, last - first), r.keys[last]),
                                         QStringLiteral("读取选定行")))
                    return *failed;
                if (hooks.stopRequested && hooks.stopRequested()) {
                    outcome.stopped = true;
                    break;
                }
                value += 99.0 / (upper / 50.0 + 1);
                progress(int(value));
            }
        }
    }
    conn.close();

    if (workbook::Result saved = out.finish(hooks.working); !saved)
        return failure(saveStep, saved.error);
    outcome.written = true;
    return outcome;
}

} // namespace velk6
