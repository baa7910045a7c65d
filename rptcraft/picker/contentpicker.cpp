/*
 * Offers fragments for a query condition in two lists and writes the chosen one into the host's
 * text box. Selecting a field in the item list refills the content list, either from the host
 * itself or, by mode, from fixed words, name files, tank names, script macros or the record table.
 * Double click or paste() sends the selected entry through insertAtCaret. load() comes first,
 * since it creates the tank object and fills the lists; chooseTable opens the record table behind
 * the column values. m_activeList holds the list focused last and decides whether a selection
 * change refills the content.
 */
#include "rptcraft/picker/contentpicker.h"

#include "gaugetab/velktankrdqn.h"
#include "platform/text/clock.h"
#include "platform/text/seqfile.h"
#include "platform/text/vberror.h"
#include "platform/winui/objectfactory.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/twips.h"

#include "platform/db/jetvalue.h"

#include <QCollator>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethod>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSet>
#include <QToolTip>

#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace reportpick {

namespace {

// The texts of a column in the order of the table's rows, read in one pass
// straight from SQLite: a stored text met again is passed over before it is
// converted (the picker's list takes a value once), numbers and Nulls come as
// they are. nullopt when the table or the column is not there or the read
// fails.
std::optional<QStringList> firstOccurrenceTexts(const db::Connection& conn, const QString& table, const QString& column)
{
    // The column is looked up before the query is built because SQLite may read a double-quoted
    // name that matches no column as a string literal, which would return the name itself for each
    // row instead of an error.
    const std::optional<db::TableInfo> info = conn.table(table);
    const int index = info ? info->indexOf(column) : -1;
    if (index < 0 || !conn.isOpen())
        return std::nullopt;
    const db::ColumnInfo& c = info->columns.at(index);
    // Quotes an SQL identifier by doubling the quotes inside it: a"b becomes "a""b". The name is
    // taken by value because replace() changes it in place.
    auto quoted = [](QString name) { return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    const QString name = quoted(c.storedName);
    const QString sql = QStringLiteral("SELECT ") + name + QStringLiteral(" FROM ") + quoted(info->name)
                        + QStringLiteral(" ORDER BY rowid");
    sqlite3_stmt* st = nullptr;
    // Length -1 makes SQLite read up to the terminating zero that utf16() supplies. Finalizing
    // after a failed prepare is harmless, as st is then null.
    if (sqlite3_prepare16_v2(conn.handle(), sql.utf16(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return std::nullopt;
    }
    QStringList texts;
    QSet<QString> storedTexts;
    int rc;
    // rc outlives the loop: it ends on SQLITE_DONE or on an error, and the check after
    // sqlite3_finalize tells the two apart.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariant stored;
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER: stored = qint64(sqlite3_column_int64(st, 0)); break;
        case SQLITE_FLOAT: stored = sqlite3_column_double(st, 0); break;
        case SQLITE_TEXT: {
            // The size comes in bytes and fromUtf16 wants 16-bit units, hence the half: a
            // two-character name such as 罐1 has 4 bytes and 2 units.
            const QString t = QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(st, 0)),
                                                 sqlite3_column_bytes16(st, 0) / 2);
            // This continue acts on the while loop, not the switch, so the next row is fetched and
            // nothing is appended. Different stored values may still convert to equal texts;
            // rcdfEntries drops those.
            if (storedTexts.contains(t))
                continue;
            storedTexts.insert(t);
            stored = t;
            break;
        }
        case SQLITE_BLOB:
            stored = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
            break;
        // An SQL Null leaves stored an invalid QVariant, which goes through the same conversion as
        // the other values.
        default: break;
        }
        texts.append(db::value::vbText(db::value::fromColumn(c.kind, stored)));
    }
    sqlite3_finalize(st);
    // A read that broke off gives no list at all rather than the rows read so far.
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return texts;
}

} // namespace

QStringList recordTables()
{
    return {QStringLiteral("汇总"), QStringLiteral("罐明细"), QStringLiteral("管线明细"),
            QStringLiteral("流量计明细"), QStringLiteral("车船明细")};
}

// Picks the delimiter put around a value. The source table is tested first, so a 时间 item under
// (插入字) still gets the double quote; elsewhere 开始时间 gets # and 品种 gets the single quote.
QString quoteFor(const QString& sourceTable, const QString& item)
{
    if (sourceTable == QStringLiteral("(插入字)"))
        return QStringLiteral("\"");
    if (item.contains(QStringLiteral("时间")))
        return QStringLiteral("#");
    return QStringLiteral("'");
}

// The spaces around the words are part of the entries: contentTip compares whole strings, so a
// word respaced here needs the same change in its table there.
QStringList sqlWords()
{
    return {" from ", " where ", " group by ", " having in ", " order by ", " asc ", " desc ",
            " avg() ", " in() ", " max() ", " min() ", " sum() ", " count() ", " distinct ",
            " between ", " exists "};
}

QStringList functionWords()
{
    return {"CASE(|||)CEND", "instr()", "left()", "right()", "mid()", "len()", "replace()",
            "val()", "str()", "round()", "ucase()", "lcase()"};
}

namespace {

// The stem tank gives tank0.dat to tank4.dat, in that order.
QStringList groupFiles(const QString& stem)
{
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << stem + QString::number(i) + QStringLiteral(".dat");
    return files;
}

} // namespace

// Matches the item name exactly. An item without name files gives an empty list, and
// fillContentList then reads no file for it.
QStringList nameListFiles(const QString& item)
{
    if (item == QStringLiteral("管线名")) return groupFiles(QStringLiteral("pipeline"));
    if (item == QStringLiteral("流量计名")) return groupFiles(QStringLiteral("flowmeter"));
    if (item == QStringLiteral("表号／舱号")) return groupFiles(QStringLiteral("tank"));
    if (item == QStringLiteral("船名")) return groupFiles(QStringLiteral("ship"));
    if (item == QStringLiteral("品种")) return groupFiles(QStringLiteral("oil"));
    if (item == QStringLiteral("计量") || item == QStringLiteral("复核")) return {QStringLiteral("name.dat")};
    if (item == QStringLiteral("申请人")) return {QStringLiteral("sqr.dat")};
    if (item == QStringLiteral("申请地点")) return {QStringLiteral("sqd.dat")};
    if (item == QStringLiteral("报验号")) return {QStringLiteral("byh.dat")};
    return {};
}

// The entries carry their own delimiters or operators, so the quote from quoteFor is not added to
// them. The time items give the passed moment with a 24-hour clock, such as #2008-01-01 15:30:00#.
QStringList fixedConstants(const QString& item, const QDateTime& now)
{
    if (item == QStringLiteral("明细号") || item == QStringLiteral("汇总号"))
        return {QStringLiteral("≈ $主线批次$"), QStringLiteral("in $选定记录号$")};
    if (item == QStringLiteral("开始时间") || item == QStringLiteral("结束时间") || item == QStringLiteral("时间"))
        return {u'#' + now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u'#'};
    if (item == QStringLiteral("首／末"))
        return {QStringLiteral("'首次'"), QStringLiteral("'末次'"), QStringLiteral("'盘点'")};
    if (item == QStringLiteral("★"))
        return {QStringLiteral("'%★%'"), QStringLiteral("'%作废%'")};
    return {};
}

// Drops the first and the last part, as suits a list with a comma at both ends: ",A,B," splits
// into four parts and gives A and B. A text without a comma gives nothing, and "A,B" gives nothing
// either.
QStringList splitTankNames(const QString& all)
{
    QStringList parts = all.split(u',');
    if (parts.size() < 2)
        return {};
    return parts.mid(1, parts.size() - 2);
}

// The first character of a script line names the macro: a line starting with a gives '@a@' when q
// is the single quote. Empty lines and those starting with a blank or an apostrophe are passed
// over. Repeated names are not filtered.
QStringList macroReferences(const QStringList& lines, const QString& q)
{
    QStringList refs;
    for (const QString& line : lines) {
        const QString m = line.left(1).trimmed().remove(u'\'');
        if (!m.isEmpty())
            refs << q + u'@' + m + u'@' + q;
    }
    return refs;
}

// Adds the quoted items of one file to entries, which may already hold constants, tank names and
// earlier files. An error while reading ends the file, and the items added before it stay.
void readNameList(const QString& fileName, const QString& q, QStringList& entries)
{
    const QString path = winui::programFile(fileName);
    {
        // A missing file is created empty. The exists() test must come first, because opening an
        // existing file with WriteOnly would truncate it; the block closes the file before the
        // reader opens it.
        QFile f(path);
        if (!f.exists() && !f.open(QIODevice::WriteOnly))
            return;
    }
    text::SeqReader reader;
    if (!reader.open(path))
        return;
    try {
        while (!reader.atEnd()) {
            const QString entry = q + reader.input() + q;
            bool seen = false;
            for (const QString& e : entries) {
                // A substring test, but the quotes belong to the text looked for: 'A' is not found
                // in 'AB', while it is found in an equal entry.
                if (e.contains(entry)) {
                    seen = true;
                    break;
                }
            }
            if (!seen)
                entries << entry;
        }
    } catch (const text::VbError&) {
        // past the last item
    }
}

// A suffix automaton of the text run together so far: whether an entry
// occurs in it, at any place and across entries, costs the entry's length.
struct SeenText::Automaton {
    // The transitions of all states in one list: each state names its first
    // edge, each edge the next edge of the same state.
    struct Edge {
        char16_t ch;
        int to;
        // Index of the next edge of the same state, -1 at the end of the chain.
        int next;
    };
    struct State {
        // Length of the longest substring that ends in this state; the shorter ones it stands for
        // are suffixes of it.
        int len = 0;
        // Suffix link: the state of the longest suffix that belongs to another state. The start
        // state has -1, which ends the walks in extend().
        int link = -1;
        int firstEdge = -1;
    };
    std::vector<State> st{State{}};
    std::vector<Edge> edges;
    // The state reached by the whole text so far, from which the next character is added.
    int last = 0;

    int go(int s, char16_t c) const
    {
        for (int e = st[size_t(s)].firstEdge; e >= 0; e = edges[size_t(e)].next)
            if (edges[size_t(e)].ch == c)
                return edges[size_t(e)].to;
        return -1;
    }
    // Redirects the edge for c if the state has one, so a state keeps at most one edge per
    // character; otherwise the new edge becomes the head of the chain. Indices are used because
    // push_back may move the edges.
    void set(int s, char16_t c, int to)
    {
        for (int e = st[size_t(s)].firstEdge; e >= 0; e = edges[size_t(e)].next)
            if (edges[size_t(e)].ch == c) {
                edges[size_t(e)].to = to;
                return;
            }
        edges.push_back({c, to, st[size_t(s)].firstEdge});
        st[size_t(s)].firstEdge = int(edges.size()) - 1;
    }

    // Adds one character and keeps the automaton exact: the paths from state 0 spell the
    // substrings of the text. A character adds one state, or two when an existing state has to be
    // split.
    void extend(char16_t c)
    {
        const int cur = int(st.size());
        st.push_back(State{st[size_t(last)].len + 1, -1, -1});
        int p = last;
        // Each suffix of the old text that was not yet followed by c now leads to the new state.
        // The walk stops at the first state that already has such an edge.
        while (p != -1 && go(p, c) < 0) {
            set(p, c, cur);
            p = st[size_t(p)].link;
        }
        if (p == -1) {
            st[size_t(cur)].link = 0;
        } else {
            const int q = go(p, c);
            // If q's longest string is just p's longest plus c, q can serve as the suffix link.
            // Otherwise q also stands for longer strings that are not suffixes of the new text,
            // and it has to be split.
            if (st[size_t(p)].len + 1 == st[size_t(q)].len) {
                st[size_t(cur)].link = q;
            } else {
                // The clone takes over the shorter strings of q. After "ab", adding another b
                // finds state 2 with length 2 from the start state, where length 1 is needed, so
                // state 4 is made with length 1 for "b" alone.
                const int clone = int(st.size());
                st.push_back(State{st[size_t(p)].len + 1, st[size_t(q)].link, -1});
                // set() may reallocate edges while this loop walks them; that does no harm,
                // because the character and target are passed by value and e is an index.
                for (int e = st[size_t(q)].firstEdge; e >= 0; e = edges[size_t(e)].next)
                    set(clone, edges[size_t(e)].ch, edges[size_t(e)].to);
                while (p != -1 && go(p, c) == q) {
                    set(p, c, clone);
                    p = st[size_t(p)].link;
                }
                // Must follow the creation of the clone, which copies q's former link.
                st[size_t(q)].link = clone;
                st[size_t(cur)].link = clone;
            }
        }
        last = cur;
    }
};

SeenText::SeenText() : d(std::make_unique<Automaton>()) {}
// Defined here because destroying the unique_ptr needs the complete Automaton type.
SeenText::~SeenText() = default;

// Follows the entry from the start state; a missing edge means it does not occur. An empty entry
// is found at once, even in an empty text.
bool SeenText::contains(const QString& entry) const
{
    int s = 0;
    for (QChar ch : entry) {
        s = d->go(s, ch.unicode());
        if (s < 0)
            return false;
    }
    return true;
}

// Adds no separator, so a later search can match across the border of two entries.
void SeenText::append(const QString& entry)
{
    for (QChar ch : entry)
        d->extend(ch.unicode());
}

// Quotes the texts and leaves out an entry that already occurs anywhere in the earlier entries run
// together. With 'A' and 'B' the run is 'A''B', so the value A''B is dropped although no single
// entry equals it.
QStringList rcdfEntries(const QStringList& texts, const QString& q)
{
    QStringList entries;
    QSet<QString> values;            // a value met before is found in the run again
    std::optional<SeenText> seen;    // from the first text holding the quote on
    for (const QString& value : texts) {
        if (values.contains(value))
            continue;
        values.insert(value);
        const QString entry = q + value + q;
        // The cheap path, valid while no value has contained the quote. With 'A' and 'B' taken, an
        // empty value gives '', which occurs at their border and is left out; with fewer than two
        // entries there is no border and it is added.
        if (!seen && q.size() == 1 && !value.contains(q)) {
            // The quotes of the run stand only around its entries: a new
            // value can be found there only as an empty one, between two.
            if (!(value.isEmpty() && entries.size() >= 2))
                entries << entry;
            continue;
        }
        // The first value with a quote in it starts the full search. The earlier entries are fed
        // in order, and from here on each new value is checked against the automaton, even one
        // without a quote.
        if (!seen) {
            seen.emplace();
            for (const QString& e : entries)
                seen->append(e);
        }
        if (seen->contains(entry))
            continue;
        entries << entry;
        seen->append(entry);
    }
    return entries;
}

// Sorts by Chinese collation without regard to case. The sort keys are made once per entry, so the
// comparisons need not collate the texts again; entries that compare equal keep their order.
void sortContent(QStringList& entries)
{
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, QString>> keyed;
    keyed.reserve(entries.size());
    // sortKey(e) makes its result before emplace_back runs, and std::move alone moves nothing, so
    // the key is taken from the intact text. The list keeps its size, and the last loop refills
    // its emptied strings.
    for (QString& e : entries)
        keyed.emplace_back(collator.sortKey(e), std::move(e));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i] = std::move(keyed[size_t(i)].second);
}

Tip contentTip(QString s, const QString& sourceTable)
{
    // Recognizes a macro reference by its five characters: '@a@' becomes '宏 a 的展开', which then
    // serves as both title and text.
    if (s.size() == 5 && s.at(1) == u'@' && s.at(3) == u'@')
        s = s.at(0) + QStringLiteral("宏 ") + s.at(2) + QStringLiteral(" 的展开") + s.at(0);
    Tip tip;
    tip.title = s + QStringLiteral("的说明：");
    const QString q(QChar(34));
    static const QList<QPair<QString, QString>> texts = {
        {"≈ $主线批次$", "仅选择最新输出批次中的记录\n注意：必须用≈"},
        {"in $选定记录号$", "仅选择文档中被选定的记录，包括若干整行或当前单元格所在记录"},
        {" from ", "SQL筛选条件"}, {" where ", "SQL筛选条件"}, {" group by ", "SQL筛选条件"},
        {" having in ", "SQL筛选条件"}, {" order by ", "SQL筛选条件"}, {" in() ", "SQL筛选条件"},
        {" asc ", "由小到大排序，升序"},
        {" desc ", "由大到小排序，降序"},
        {" avg() ", "求平均值"}, {" max() ", "求最大值"}, {" min() ", "求最小值"},
        {" sum() ", "求和"}, {" count() ", "计数"},
        {" between ", "选取介于两个值之间的数据范围。这些值可以是数值、文本或者日期。\n\n"
                      "用法举例： select * from 罐明细 where 时间 between #2008-01-01# and #2008-10-31# \n"
                      "--查询字段[时间]在2008-01-01(含)至2008-10-31(含)之间罐明细表的记录。"},
        {" exists ", "是否存在指定条件的记录.\n\n用法举例： select * from aaa where exists(select * from bbb where b.id=a.id)"},
        {"CASE(|||)CEND", "澈岚报表专用函数。\n函数格式：CASE(<条件1>|<表达式1>|[条件2]|[表达式2])CEND\n"
                          "可有无数的条件和表达式。\n自左向右进行判断，当条件n为真时，该函数返回表达式n的值，不再进行条件n之后的判断。"},
        {"instr()", "求指定字符在字符串中的位置"},
        {"right()", "获得字符串右端若干字符"}, {"mid()", "获得字符串之中若干字符"},
        {"len()", "求字符串长度"}, {"replace()", "替换字符串中部分字符"},
        {"lcase()", "输出小写字母"}, {"ucase()", "输出大写字母"},
        {"round()", "保留小数\n例如：round(@a@,3)表示宏a保留3位小数"},
        {"val()", "将文本转换成数值\n例如：val(液位_m)表示输出液位为数值型"},
        {"str()", "将数值转换成文本\n例如：str(时间)表示输出文本型的时间"},
    };
    tip.text = s;
    // This entry contains the table name and so cannot stand in the fixed table; its spelling must
    // match the one built in fillContentList. Entries matched nowhere keep their own text as the
    // tip.
    if (s == QStringLiteral(" select * from ") + sourceTable + u' ') {
        tip.text = QStringLiteral("SQL筛选条件");
    } else if (s == QStringLiteral("left()")) {
        tip.text = QStringLiteral("获得字符串左端若干字符\n\n例如：left(") + q + "@a@" + q +
                   QStringLiteral(",3)表示取宏a左端3个字符\n如果宏a展开内容为A币c的EFG ，那么left(") + q + "@a@" + q +
                   QStringLiteral(",3)就等于") + q + QStringLiteral("A币c") + q;
    } else {
        for (const auto& [key, text] : texts)
            if (key == s) {
                tip.text = text;
                break;
            }
    }
    return tip;
}

void insertAtCaret(QPlainTextEdit* box, const QString& text)
{
    // What is pasted is names and SQL words: the box asks the input method
    // for Latin input and drops a composition in progress. Whether the input
    // method follows is up to it.
    box->setInputMethodHints(box->inputMethodHints() | Qt::ImhPreferLatin);
    // The input method is shared by the application, so it is reset only when the composition can
    // belong to this box.
    if (box->hasFocus())
        QGuiApplication::inputMethod()->reset();
    QTextCursor cursor = box->textCursor();
    const int start = cursor.selectionStart();
    const int length = cursor.selectionEnd() - start;
    const QString old = box->toPlainText();
    // Replaces the selection, or inserts at the caret when there is none. setPlainText resets the
    // cursor, which is why it is fetched again below.
    box->setPlainText(old.left(start) + u' ' + text + u' ' + old.mid(start + length));
    cursor = box->textCursor();
    // Puts the caret behind the text and before the closing space: x inserted into abcd at 2 gives
    // "ab x cd" with the caret at 4.
    cursor.setPosition(start + 1 + int(text.size()));
    box->setTextCursor(cursor);
    box->setFocus();
    QGuiApplication::inputMethod()->update(Qt::ImHints);
}

// ---- the picker in its host ---------------------------------------------

ContentPicker::ContentPicker(PickerHost* host, QObject* parent) : QObject(parent), m_host(host)
{
    QListWidget* lists[] = {m_host->itemList(), m_host->contentList()};
    for (int i = 0; i < 2; ++i) {
        lists[i]->installEventFilter(this);
        lists[i]->setSortingEnabled(false);
        connect(lists[i], &QListWidget::itemDoubleClicked, this, [this, i] { insertSelected(i); });
    }
    lists[1]->setMouseTracking(true);
    // Mouse moves go to the list's viewport, not to the list, while focus events go to the list
    // itself; hence a filter on both.
    lists[1]->viewport()->installEventFilter(this);
    connect(lists[0], &QListWidget::itemClicked, this, [this] { itemClicked(); });
    // The row change covers the keyboard; the click above covers a click on the row that is
    // already current.
    connect(lists[0], &QListWidget::currentRowChanged, this, [this] { itemClicked(); });
}

ContentPicker::~ContentPicker() = default;

void ContentPicker::load()
{
    m_mode = PickerMode::Values;
    // A failed creation does not stop the loading: the message is kept in m_tankFailure and
    // tankNames() returns nothing.
    auto created = winui::createObject<gaugetab::_velktankRdqn>(QString::fromLatin1(gaugetab::kProgId));
    m_tanks = std::move(created.object);
    m_tankFailure = m_tanks ? QString() : created.message;
    const QString source = m_host->sourceTable();
    fillItemList(source);
    if (recordTables().contains(source))
        chooseTable(source);
    chooseMode(PickerMode::Values);
}

void ContentPicker::fillItemList(const QString& table)
{
    if (table.isEmpty())
        return;
    QListWidget* items = m_host->itemList();
    // Clearing the list would otherwise report a row change and refill the content list halfway
    // through.
    const QSignalBlocker block(items);
    items->clear();
    const QList<QComboBox*> keys = m_host->sortKeyBoxes();
    for (QComboBox* box : keys) {
        // Clearing a box and adding items to it both disturb its edit text, so the typed sort key
        // is saved and restored each time, also when the table cannot be opened.
        const QString keep = box->currentText();
        box->clear();
        box->setEditText(keep);
    }
    // The condition 1=2 matches no row; the recordset is opened just for its field names.
    db::Recordset rs;
    if (!rs.open(m_host->templateConnection(), QStringLiteral("select * from ") + table + QStringLiteral(" where 1=2"),
                 {}, db::CursorType::Static, db::LockType::ReadOnly))
        return;
    QStringList names = rs.fieldNames();
    // Tests the length of the table's name, not its fields: 汇总 has two characters and keeps all
    // its fields, while 罐明细 has three and loses the last two. The clamp matters because mid() with
    // a negative length would return everything.
    if (table.size() > 2)
        names = names.mid(0, std::max<qsizetype>(0, names.size() - 2));
    items->addItems(names);
    for (QComboBox* box : keys) {
        const QString keep = box->currentText();
        box->addItems(names);
        box->setEditText(keep);
    }
}

void ContentPicker::chooseTable(const QString& table)
{
    m_host->itemList()->setFocus();
    fillItemList(table);
    // Closed first, so that without an open record document m_rows stays closed and columnValues()
    // gives nothing instead of rows from the previous table.
    m_rows.close();
    m_rowsTable = table;
    const db::Connection conn = m_host->recordConnection();
    if (conn.isOpen()) {
        if (m_rows.open(conn, QStringLiteral("select * from ") + table, {}, db::CursorType::Static,
                        db::LockType::ReadOnly))
            (void)m_rows.moveFirst();
    }
}

void ContentPicker::chooseMode(PickerMode mode)
{
    m_mode = mode;
    fillContentList();
}

QStringList ContentPicker::tankNames()
{
    if (!m_tanks)
        return {};
    try {
        return splitTankNames(m_tanks->getAllTanksName());
    } catch (const text::VbError&) {
        return {};
    }
}

void ContentPicker::fillContentList()
{
    QListWidget* content = m_host->contentList();
    content->clear();
    const QListWidgetItem* selected = m_host->itemList()->currentItem();
    // A current row need not be selected; then the item counts as empty.
    const QString item = selected && selected->isSelected() ? selected->text() : QString();
    const QString source = m_host->sourceTable();
    const QString q = quoteFor(source, item);
    QStringList entries;
    // When the host takes the request, its entries are shown in the host's order, without the
    // sorting below.
    if (m_host->ownContent(m_mode, item, q, entries)) {
        content->addItems(entries);
        return;
    }
    switch (m_mode) {
    case PickerMode::Sql:
        entries << QStringLiteral(" select * from ") + source + u' ' << sqlWords();
        break;
    case PickerMode::Functions:
        entries = functionWords();
        break;
    case PickerMode::Rcdf:
        entries = columnValues(item, q);
        break;
    case PickerMode::Values: {
        entries = fixedConstants(item, text::clock::now());
        if (item == QStringLiteral("罐号")) {
            for (const QString& name : tankNames())
                entries << u'\'' + name + u'\'';
        }
        // The files come after the constants and tank names, because readNameList compares its
        // items with what entries holds so far.
        for (const QString& file : nameListFiles(item))
            readNameList(file, q, entries);
        entries << macroReferences(m_host->scriptLines(), q);
        break;
    }
    }
    sortContent(entries);
    content->addItems(entries);
}

QStringList ContentPicker::columnValues(const QString& item, const QString& q)
{
    if (item.isEmpty() || !m_rows.isOpen() || !m_rows.field(item).isValid())
        return {};
    // Reads the column with its own query over the recordset's connection, so the position in
    // m_rows does not move.
    const std::optional<QStringList> texts = firstOccurrenceTexts(m_rows.connection(), m_rowsTable, item);
    if (!texts)
        return {};
    return rcdfEntries(*texts, q);
}

void ContentPicker::itemClicked()
{
    // Clearing the item list's row in listFocused also arrives here. Refilling then would empty
    // the content list the user has just entered.
    if (m_activeList != 1)
        fillContentList();
}

void ContentPicker::listFocused(int index)
{
    // Set before the other list loses its row, since that change calls itemClicked(), which checks
    // m_activeList.
    m_activeList = index;
    QListWidget* other = index == 0 ? m_host->contentList() : m_host->itemList();
    other->setCurrentRow(-1);
}

void ContentPicker::insertSelected(int index)
{
    QListWidget* list = index == 0 ? m_host->itemList() : m_host->contentList();
    const QListWidgetItem* it = list->currentItem();
    insertAtCaret(m_host->conditionBox(), it && it->isSelected() ? it->text() : QString());
}

void ContentPicker::paste()
{
    insertSelected(m_activeList);
}

bool ContentPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_host->itemList())
            listFocused(0);
        else if (watched == m_host->contentList())
            listFocused(1);
    } else if (event->type() == QEvent::MouseMove && watched == m_host->contentList()->viewport()) {
        QListWidget* list = m_host->contentList();
        const auto* move = static_cast<QMouseEvent*>(event);
        const int y = int(move->position().y());
        // An empty list has no row hint, so the font height stands in; the lower bound of 1 keeps
        // the division below valid.
        const int rowHeight = std::max(1, list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height());
        // Ten rows of the list carry tips, as the list was designed.
        if (y > rowHeight * 10)
            return false;
        const QModelIndex top = list->indexAt(QPoint(1, 1));
        // Counts from the first visible row: with rows 20 high, y = 50 and row 3 on top, the
        // pointer is over row 5.
        const int row = y / rowHeight + (top.isValid() ? top.row() : 0);
        if (row == m_tipRow)
            return false;
        m_tipRow = row;
        const QListWidgetItem* it = list->item(row);
        const QString entry = it ? it->text() : QString();
        if (m_host->showOwnTip(list, entry))
            return false;
        const Tip tip = contentTip(entry, m_host->sourceTable());
        QString html = QStringLiteral("<b>") + tip.title.toHtmlEscaped() + QStringLiteral("</b><br>") +
                       tip.text.toHtmlEscaped();
        // Done after the escaping, which would otherwise turn the inserted tags into visible text;
        // some tips contain angle brackets of their own.
        html.replace(QStringLiteral("\n"), QStringLiteral("<br>"));
        QToolTip::showText(move->globalPosition().toPoint(), html, list);
    }
    return false;
}

} // namespace reportpick
