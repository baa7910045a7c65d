/*
 * Runs one record computation against a host that keeps its state in plain members, then reports
 * what changed. runProbe opens the working copy, reads the record's columns, positions the
 * recordset, loads options and answers, calls computeRecord, and reads the columns again. During
 * the computation the host's overrides supply tables and scripted answers and collect lines, boxes
 * and events. dump turns those collections and the two column snapshots into text, so the
 * snapshots must come from either side of the computation.
 */
#include "tests/tools/recordprobe/probehost.h"

#include "common/optionsfile.h"
#include "gaugetab/velktank.h"
#include "platform/text/vbconv.h"

#include <QFile>
#include <mutex>

namespace recordprobe {
namespace {

constexpr int flagItems = 41;
constexpr int methodItems = 92;
constexpr int inputItems = 56;

// The option list is laid out as 41 flags, 4 schemes of 23 method rows, 4 schemes of 14 input
// rows, then texts from item 189. Scheme 2, method row 5 is 41 + 46 + 5 = item 92. Rows are not
// range-checked: row 23 of scheme 0 gives item 64, which is row 0 of scheme 1.
int methodItem(int scheme, int row) { return flagItems + 23 * scheme + row; }
int inputItem(int scheme, int row) { return flagItems + methodItems + 14 * scheme + row; }
int textItem(int index) { return flagItems + methodItems + inputItems + index; }

bool on(const QStringList& items, int i)
{
    // An index past the end yields an empty string instead of failing, and a text that is no
    // switch value counts as off.
    return common::optionSwitchValue(items.value(i)).value_or(false);
}

QString escaped(QString s)
{
    return s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

} // namespace

ProbeHost::ProbeHost(QString folder)
    : m_folder(std::move(folder))
{
}

// Defined here because the header only forward-declares the capacity-table class, and unique_ptr
// needs the complete type to delete it. The recordset is closed while the connection member still
// exists.
ProbeHost::~ProbeHost()
{
    recordset.close();
    m_tables.reset();
}

void ProbeHost::createCapacityTables()
{
    m_tables = std::make_unique<gaugetab::velktankRdqn>(m_folder + QStringLiteral("/tkdt6.tkb"));
}

db::Status ProbeHost::openDocument(const QString& workPath)
{
    slotState.workPath = workPath;
    return connection.open(workPath);
}

db::Status ProbeHost::showRecord(int currentTable, const QString& key, db::LockType lock)
{
    static const QStringList names{QStringLiteral("汇总"), QStringLiteral("罐明细"), QStringLiteral("管线明细"),
                                   QStringLiteral("流量计明细"), QStringLiteral("车船明细")};
    // Table numbers are zero or negative, and the absolute value indexes the names: -1 selects
    // 罐明细. The order must match the list in runProbe, or the snapshots would describe another
    // table than the one computed.
    slotState.currentTable = currentTable;
    slotState.tableName = names.value(std::abs(currentTable));
    recordset.close();
    if (auto st = recordset.open(connection, QStringLiteral("select * from ") + slotState.tableName
                                     + QStringLiteral(" order by 明细号"), {}, db::CursorType::Keyset, lock);
        !st)
        return st;
    return recordset.find(QStringLiteral("明细号 = '") + key + QStringLiteral("'"));
}

void ProbeHost::setOptions(const QStringList& items, int scheme)
{
    computation::CurrentScheme& s = schemeOptions.scheme;
    for (int row = 0; row < 23; ++row)
        s.methods[std::size_t(row)] = on(items, methodItem(scheme, row));
    for (int row = 0; row < 14; ++row)
        s.inputs[std::size_t(row)] = on(items, inputItem(scheme, row));
    for (int k = 0; k < 4; ++k)
        schemeOptions.decimals[std::size_t(k)] = items.value(textItem(41 + k));
    // Must follow the loop, since it replaces slot 0 with the chosen scheme's text: for scheme 2
    // that is text 43, item 232. Slots 1 to 3 keep their own schemes' texts.
    schemeOptions.decimals[0] = items.value(textItem(41 + scheme));
    s.decimals = schemeOptions.decimals[0];
    schemeOptions.functions = items.value(textItem(21));
    schemeOptions.digits = items.value(textItem(32));
}

void ProbeHost::setStatus(int panel, const QString& text)
{
    if (panel == 4)
        status4 = text;
}

void ProbeHost::commitGridEdits()
{
    events << QStringLiteral("commitGridEdits");
    // Writes only when an edit is open or rows are pending; a batch-optimistic recordset needs
    // updateBatch to send its pending rows, other lock types use update.
    if (recordset.isOpen() && (recordset.editMode() != db::EditMode::None || recordset.pendingCount() > 0))
        (void)(recordset.lockType() == db::LockType::BatchOptimistic ? recordset.updateBatch() : recordset.update());
}

int ProbeHost::fieldSlot(int category)
{
    const auto it = fieldSlots.find(category);
    return it == fieldSlots.end() ? 0 : it->second;
}

QString ProbeHost::entryCellText(int position)
{
    const auto it = cells.find(position);
    return it == cells.end() ? QString() : it->second;
}

void ProbeHost::refreshListing(const QString& tableName, int kind)
{
    events << QStringLiteral("refreshListing(%1,%2)").arg(tableName).arg(kind);
}

// Only records the request; returning goOn lets the computation continue as if the summary had
// run.
computation::Flow ProbeHost::runSummary(int kind, int totalMode)
{
    events << QStringLiteral("summaryCalc(%1,%2)").arg(kind).arg(totalMode);
    return computation::Flow::goOn;
}

// The cache is shared by all hosts in the process and keyed by folder. The lock is held during
// loading, so concurrent callers wait rather than load twice. A null result is not kept as final:
// the next call tries again.
std::shared_ptr<const computation::GbTables> ProbeHost::gbTables()
{
    static std::mutex lock;
    static std::map<QString, std::shared_ptr<const computation::GbTables>> loaded;
    std::lock_guard guard(lock);
    auto& tables = loaded[m_folder];
    if (!tables)
        tables = computation::GbTables::load(m_folder).tables;
    return tables;
}

void ProbeHost::messageListAdd(const QString& tag, const QString& text)
{
    lines << tag + text;
}

QString ProbeHost::msgBox(computation::BoxOwner, const QString& text, const QString& title, int style,
                          const QString&, const QString&)
{
    // Boxes and input boxes draw from the same queue, so scripted answers must follow the order in
    // which both kinds appear.
    const QString answer = answers.isEmpty() ? QStringLiteral("1") : answers.takeFirst();
    boxes << ShownBox{title, text, style, answer};
    return answer;
}

std::optional<QString> ProbeHost::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    const QString answer = answers.isEmpty() ? defaultText : answers.takeFirst();
    const bool cancelled = answer == QStringLiteral("<取消>");
    boxes << ShownBox{title, prompt, -1, cancelled ? QStringLiteral("(取消)") : answer};
    // Cancelling returns nullopt, which keeps it distinct from an empty text that was entered.
    if (cancelled)
        return std::nullopt;
    return answer;
}

// Gives an empty map when the file cannot be opened, the query fails or no row has the key.
std::map<QString, QString> recordColumns(const QString& workPath, const QString& table, const QString& key)
{
    std::map<QString, QString> out;
    db::Connection conn;
    if (!conn.open(workPath, db::Connection::Mode::ReadOnly))
        return out;
    db::Recordset rs(conn);
    if (!rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where 明细号 = ?"), {key},
                 db::CursorType::Static, db::LockType::ReadOnly)
        || rs.eof())
        return out;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const QVariant v = rs.value(i);
        // NULL gets its own marker, so a change between NULL and empty text still shows up in the
        // dump.
        out[rs.fieldNames().at(i)] = v.isNull() ? QStringLiteral("<Null>") : rs.text(i);
    }
    return out;
}

QString dump(const ProbeHost& host, const std::map<QString, QString>& before, const std::map<QString, QString>& after)
{
    QString out;
    out += QStringLiteral("[工作值]\n");
    for (int i = 0; i < computation::workValueCount; ++i) {
        const auto index = computation::WorkIndex(i);
        out += QStringLiteral("%1 %2 = %3\n")
                   .arg(i, 2)
                   .arg(QString::fromLatin1(computation::workValueInfo(index).name))
                   .arg(host.values[index]);
    }
    out += QStringLiteral("[信息]\n");
    for (const QString& line : host.lines)
        if (line.contains(u'★') || line.startsWith(QStringLiteral("执行了")))
            out += escaped(line) + QLatin1Char('\n');
    out += QStringLiteral("[对话框]\n");
    for (const ShownBox& b : host.boxes)
        out += QStringLiteral("%1 | %2 | %3 -> %4\n").arg(b.title).arg(b.style).arg(escaped(b.text), b.answer);
    out += QStringLiteral("[写入列]\n");
    // Walks the later snapshot only. A column absent from the earlier one counts as previously
    // empty, so it is listed if it now holds text.
    for (const auto& [column, value] : after) {
        const auto was = before.find(column);
        const QString old = was == before.end() ? QString() : was->second;
        if (old != value)
            out += column + QStringLiteral(": ") + escaped(old) + QStringLiteral(" -> ") + escaped(value) + QLatin1Char('\n');
    }
    return out;
}

QStringList optionItems(const QList<int>& methodRows, const QList<int>& inputRows, int scheme, const QString& digits,
                        const QString& decimals)
{
    QStringList items;
    for (int i = 0; i < flagItems + methodItems + inputItems; ++i)
        items << QStringLiteral("False");
    // The 189 switches plus 66 texts make the 255 items; the writes below rely on the list already
    // having its full length.
    for (int t = 0; t < 66; ++t)
        items << QString();
    for (int row : methodRows)
        items[methodItem(scheme, row)] = QStringLiteral("True");
    for (int row : inputRows)
        items[inputItem(scheme, row)] = QStringLiteral("True");
    items[textItem(32)] = digits;
    // All four schemes get the same decimals, so setOptions finds them whichever scheme it is
    // given.
    for (int k = 0; k < 4; ++k)
        items[textItem(41 + k)] = decimals;
    return items;
}

} // namespace recordprobe

namespace recordprobe {

QString runProbe(const ProbeRun& run)
{
    ProbeHost host(run.folder);
    host.createCapacityTables();
    if (auto st = host.openDocument(run.workPath); !st)
        return QStringLiteral("文档打不开：") + st.message() + QLatin1Char('\n');
    const QString table = QStringList{QStringLiteral("汇总"), QStringLiteral("罐明细"), QStringLiteral("管线明细"),
                                      QStringLiteral("流量计明细"), QStringLiteral("车船明细")}
                              .value(std::abs(run.currentTable));
    // Has to be read before computeRecord, which may write to this same working copy.
    const auto before = recordColumns(run.workPath, table, run.key);
    if (auto st = host.showRecord(run.currentTable, run.key); !st || host.recordset.eof())
        return QStringLiteral("没有记录 ") + run.key + QLatin1Char('\n');
    host.setOptions(run.options, run.scheme);
    host.answers = run.answers;
    host.slotState.batchSummaryText = run.batchSummaryText;
    computation::computeRecord(host, run.schemeName, run.scheme);
    // Closes the host's cursor before the second snapshot, which uses a separate connection and
    // therefore shows what reached the file, not edits still held in the recordset.
    host.recordset.close();
    return dump(host, before, recordColumns(run.workPath, table, run.key));
}

} // namespace recordprobe
