/*
 * Turns stored filter state into SQL conditions, builds select statements around them and derives
 * the sort and caption texts shown to the user. The state nests by control characters: Chr(4)
 * between parts, Chr(1) between a part's elements, Chr(2) between entries, Chr(3) between an
 * entry's pieces. combineStoredConditions() picks an element by its mode and sends automatic
 * entries through conditionToSql(); the result starts with a connective, the form
 * userFilterClause() takes apart for the two query builders. The letter case of that connective
 * matters, because filterKind() tells filters apart by it.
 */
#include "velk6/tablewindow/querytext.h"

#include "platform/text/vbdate.h"

#include <QRegularExpression>

namespace tablewindow {

namespace {

// The sql text carries its own blanks, because comparison() sets it directly between the field and
// the literal.
struct OperatorWord {
    const char16_t* word;
    const char16_t* sql;
    bool like;
    bool before;   // "%" before the value
    bool after;    // "%" after the value
};

constexpr OperatorWord kWords[] = {
    {u"等于", u" = ", false, false, false},        {u"不等于", u" <> ", false, false, false},
    {u"大于", u" > ", false, false, false},        {u"大于或等于", u" >= ", false, false, false},
    {u"小于", u" < ", false, false, false},        {u"小于或等于", u" <= ", false, false, false},
    {u"始于", u" like ", true, false, true},       {u"非始于", u" not like ", true, false, true},
    {u"止于", u" like ", true, true, false},       {u"非止于", u" not like ", true, true, false},
    {u"包含", u" like ", true, true, true},        {u"不包含", u" not like ", true, true, true},
};

const OperatorWord* findWord(const QString& word)
{
    // The match is exact, with no trimming. The pointer returned leads into the constant table, so
    // it stays valid and nobody frees it.
    for (const OperatorWord& w : kWords)
        if (word == QString::fromUtf16(w.word))
            return &w;
    return nullptr;
}

// A column name as the filter dialog lists it: letters, digits, "_" and the
// full-width signs of the record tables; no blank and no ASCII punctuation.
bool plainName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (c.isSpace())
            return false;
        // The field enters the SQL unquoted, so ASCII quotes, parentheses and operators must not
        // pass. Characters from 0x80 up are accepted unless they are blanks.
        if (c.unicode() < 0x80 && !c.isLetterOrNumber() && c != u'_')
            return false;
    }
    return true;
}

bool validField(const QString& field)
{
    // Checks what stands between "val(" and ")": "val(数量)" has 7 characters, so mid(4, 2) gives
    // 数量. "val()" leaves an empty name and fails.
    if (field.startsWith(QLatin1String("val("), Qt::CaseInsensitive) && field.endsWith(u')'))
        return plainName(QStringView(field).mid(4, field.size() - 5));
    return plainName(field);
}

bool numberText(const QString& v)
{
    // Takes "5", "-.5" and "1e3", with blanks around them; an empty text or "1,000" fails.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return re.match(v).hasMatch();
}

// The SQL after the field for one operator word and value; nullopt when the
// value cannot stand there.
std::optional<QString> comparison(const OperatorWord& w, const QString& v, Delimiter d)
{
    if (w.like) {
        // A pattern is always a text literal, also after "val(" (a number
        // compared by its digits) and under "#".
        QString pattern = v;
        if (w.before)
            pattern.prepend(u'%');
        if (w.after)
            pattern.append(u'%');
        return QString::fromUtf16(w.sql) + quoted(pattern);
    }
    const auto literal = sqlLiteral(v, d);
    if (!literal)
        return std::nullopt;
    return QString::fromUtf16(w.sql) + *literal;
}

QString rejectedText(const QString& field, const QString& op, const QString& value, Delimiter d)
{
    // The delimiter only selects the reason given. Callers pass Quote for the general "无法识别",
    // whatever delimiter the field itself has.
    const QString why = d == Delimiter::Hash   ? QStringLiteral("不是日期时间")
                        : d == Delimiter::None ? QStringLiteral("不是数值")
                                               : QStringLiteral("无法识别");
    return QStringLiteral("筛选条件“") + field + u' ' + op + u' ' + value + QStringLiteral("”") + why
           + QStringLiteral("，该条件不起作用。");
}

QStringList parts(const QString& state) { return state.split(kSep4); }

} // namespace

Delimiter delimiterFor(const QString& field)
{
    // This test comes before the one for "val(", so "val(时间)" is treated as a date field.
    if (field.contains(QStringLiteral("时间")))
        return Delimiter::Hash;
    if (field.startsWith(QLatin1String("val(")))
        return Delimiter::None;
    return Delimiter::Quote;
}

QString quoted(const QString& value)
{
    QString v = value;
    // Doubling keeps an apostrophe inside the literal: it's becomes 'it''s'.
    v.replace(u'\'', QLatin1String("''"));
    return u'\'' + v + u'\'';
}

std::optional<QString> sqlLiteral(const QString& value, Delimiter d)
{
    switch (d) {
    case Delimiter::Quote:
        return quoted(value);
    case Delimiter::Hash:
        // A "#" inside the value would end the date literal early.
        if (value.contains(u'#') || !text::isDate(value))
            return std::nullopt;
        return u'#' + value + u'#';
    case Delimiter::None:
        if (!numberText(value))
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

bool isOperatorWord(const QString& word) { return findWord(word) != nullptr; }

QString conditionToSql(const QString& entry, QStringList* messages)
{
    // A full entry ends with Chr(3) and splits into seven pieces, the last one empty. piece()
    // returns an empty text for those a shorter entry lacks.
    const QStringList p = entry.split(kSep3);
    auto piece = [&](int i) { return i < p.size() ? p[i] : QString(); };
    const QString field = piece(0), op1 = piece(1), v1 = piece(2), joiner = piece(3), op2 = piece(4), v2 = piece(5);
    // No first operator means no condition was set, so nothing is added to messages.
    if (op1.isEmpty())
        return {};
    auto reject = [&](const QString& text) {
        if (messages)
            messages->append(text);
        return QString();
    };
    const Delimiter d = delimiterFor(field);
    if (!validField(field))
        return reject(QStringLiteral("筛选字段“") + field + QStringLiteral("”无法识别，该条件不起作用。"));
    const OperatorWord* w1 = findWord(op1);
    if (!w1)
        return reject(rejectedText(field, op1, v1, Delimiter::Quote));
    const auto c1 = comparison(*w1, v1, d);
    // This happens only for a date or number field, since a quoted literal and a like pattern can
    // always be formed.
    if (!c1)
        return reject(rejectedText(field, op1, v1, d));
    QString sql = field + *c1;
    if (op2.isEmpty())
        return sql;
    const OperatorWord* w2 = findWord(op2);
    const QString j = joiner.trimmed().toLower();
    // An unusable second half drops the whole entry; keeping the first half alone would filter by
    // something else than was entered.
    if (!w2 || (j != QLatin1String("and") && j != QLatin1String("or")))
        return reject(rejectedText(field, joiner + op2, v2, Delimiter::Quote));
    const auto c2 = comparison(*w2, v2, d);
    if (!c2)
        return reject(rejectedText(field, op2, v2, d));
    // The field is repeated for the second comparison, and the joiner goes in as stored, so it
    // must bring its own blanks. Pieces 数量, 大于, 5, " and ", 小于, 9 give 数量 > '5' and 数量 < '9'.
    return sql + joiner + field + *c2;
}

namespace {
// Returns the conditions without a leading connective, because the two callers prefix it in
// different letter case.
QString joinConditions(const QString& entries, QStringList* messages)
{
    QString out;
    for (const QString& piece : entries.split(kSep2)) {
        const QString c = conditionToSql(piece, messages);
        if (c.isEmpty())
            continue;
        // An entry may contain "or", which binds weaker than the "and" between entries, hence the
        // parentheses: (a) and (b or c).
        out += out.isEmpty() ? u'(' + c + u')' : QStringLiteral(" and (") + c + u')';
    }
    return out;
}
} // namespace

QString combineConditions(const QString& entries, QStringList* messages)
{
    const QString out = joinConditions(entries, messages);
    return out.isEmpty() ? QString() : QStringLiteral(" and ") + out;
}

QString completeFilterState(const QString& state)
{
    // A state holding just the sort counts as one part and gets three more. An empty state counts
    // as none and gets four, each with its leading Chr(4), so its sort part stays empty. A
    // completed state comes back unchanged.
    const int have = state.isEmpty() ? 0 : int(state.count(kSep4)) + 1;
    QString out = state;
    for (int i = have; i < 4; ++i)
        out += kSep4 + QString(4, kSep1);
    return out;
}

QString filterStatePart(const QString& state, int part, int kind)
{
    const QStringList p = parts(state);
    // A missing part gives an empty text; part itself must not be negative.
    if (part >= p.size())
        return {};
    const QStringList e = p[part].split(kSep1);
    return kind >= 0 && kind < e.size() ? e[kind] : QString();
}

QString combineStoredConditions(QString& state, int kind, QStringList* messages)
{
    // The completed state is written back to the caller's string.
    state = completeFilterState(state);
    kind = qAbs(kind);
    bool ok = false;
    const int mode = filterStatePart(state, 3, kind).trimmed().toInt(&ok);
    if (!ok || (mode != 1 && mode != 2))
        return {};
    if (mode == 2) {
        // The advanced text goes on as it stands, not through conditionToSql(), so it adds no
        // messages.
        const QString text = filterStatePart(state, 2, kind);
        return text.isEmpty() ? QString() : QStringLiteral(" and ") + text;
    }
    const QString out = joinConditions(filterStatePart(state, 1, kind), messages);
    // The capitals are a marker: filterKind() reads " AND " as automatic and " and " as advanced.
    return out.isEmpty() ? QString() : QStringLiteral(" AND ") + out;
}

QString resetFilterModes(const QString& state)
{
    QStringList p = parts(state);
    if (p.size() <= 3)
        return state;
    p[3].replace(u'1', u'0').replace(u'2', u'0');
    return p.mid(0, 4).join(kSep4);
}

QString storedSort(const QString& state, int kind)
{
    const QStringList e = state.split(kSep1);
    kind = qAbs(kind);
    QString s = kind < e.size() ? e[kind] : QString();
    // The sort part is the first part: an element never reaches past Chr(4).
    s = s.section(kSep4, 0, 0);
    s.replace(QStringLiteral("，"), QStringLiteral(","));
    return s;
}

// ---- queries ---------------------------------------------------------------------

namespace {
// Whether the text keeps its parentheses inside: outside quoted texts and
// bracketed names no ")" closes more than was opened, and all are closed.
bool selfContained(const QString& text)
{
    int depth = 0;
    // Holds the character that ends the current quoted text or bracketed name, and is null outside
    // of them.
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) {
                // A doubled quote is one character of the text, so both are skipped and the text
                // goes on. A bracketed name ends at its first "]".
                if (quote != u']' && i + 1 < text.size() && text[i + 1] == quote)
                    ++i;
                else
                    quote = QChar();
            }
            continue;
        }
        // Outside quotes, "a) or (b" fails at its first ")", where the depth falls to -1, although
        // the counts match. A ";" fails too, as it would end the statement.
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'[')
            quote = u']';
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return false;
        else if (c == u';')
            return false;
    }
    // A quote left open would swallow the ")" that userFilterClause() appends.
    return depth == 0 && quote.isNull();
}
} // namespace

std::optional<QString> userFilterClause(const QString& userFilter)
{
    // No filter is a valid, empty clause, distinct from the nullopt of a refused one.
    if (userFilter.trimmed().isEmpty())
        return QString();
    // The blank required after "and" keeps a column name that merely begins with those letters
    // from being split. The dot also matches line breaks, so a filter of several lines is captured
    // whole.
    static const QRegularExpression connective(QStringLiteral("^(\\s*and\\s+)(.*)$"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
    QString head = QStringLiteral(" and ");
    QString rest = userFilter;
    if (const auto m = connective.match(userFilter); m.hasMatch()) {
        head = m.captured(1);
        rest = m.captured(2);
    }
    // A connective with nothing after it is refused, since "()" is no condition.
    if (!selfContained(rest) || rest.trimmed().isEmpty())
        return std::nullopt;
    return head + u'(' + rest + u')';
}

std::optional<QString> viewQuery(const QueryParts& p)
{
    const auto user = userFilterClause(p.userFilter);
    if (!user)
        return std::nullopt;
    // The batch filter stands without parentheses here, unlike in requeryQuery(), so an "or" at
    // its top level would bind wrongly with the user filter. It must not be empty, and voidFilter
    // must bring its own leading connective.
    QString q = QStringLiteral("select * from ") + p.tableName + QStringLiteral(" where ") + p.batchFilter + *user
                + p.voidFilter;
    if (!p.sortClause.isEmpty())
        q += QStringLiteral(" order by ") + p.sortClause;
    return q;
}

std::optional<QString> requeryQuery(const QueryParts& p)
{
    const auto user = userFilterClause(p.userFilter);
    if (!user)
        return std::nullopt;
    // Table 0 reads 汇总 and ignores tableName.
    QString q = p.currentTable == 0 ? QStringLiteral("select * from 汇总 ") : QStringLiteral("select * from ") + p.tableName;
    q += QStringLiteral(" where (") + p.batchFilter + u')' + *user + p.voidFilter;
    if (!p.sortClause.isEmpty())
        q += QStringLiteral(" order by ") + p.sortClause;
    return q;
}

QString batchListFilter(const QStringList& keys)
{
    // The fixed first item keeps the list valid SQL when there are no keys. Keys a, b, a give
    // in('1','a','b'); a key longer than 15 characters can match nothing.
    QString f = QStringLiteral("left(明细号,15) in('1'");
    QStringList seen;
    for (const QString& k : keys) {
        if (seen.contains(k))
            continue;
        seen << k;
        f += u',' + quoted(k);
    }
    return f + u')';
}

QString mainBatchFilter(const QString& mainBatch)
{
    QString pattern = mainBatch;
    pattern.replace(u'\'', QLatin1String("''"));
    // The "%" belongs inside the closing apostrophe. An empty batch gives '%', which matches any
    // text.
    return QStringLiteral("明细号 like '") + pattern + QStringLiteral("%'");
}

// ---- caption and status ------------------------------------------------------------

QString sortDescription(const QString& sortClause)
{
    QString s = sortClause;
    // The steps undo a formatted sort column: format(数量,"00000000.0000") DESC becomes 数量 (降序).
    // Matching is case-sensitive.
    s.remove(QStringLiteral("format("));
    s.remove(QStringLiteral(",\"00000000.0000\")"));
    s.replace(QStringLiteral("DESC"), QStringLiteral("(降序)"));
    s.remove(QStringLiteral(" ASC"));
    return s;
}

FilterKind filterKind(const QString& userFilter)
{
    if (userFilter.isEmpty())
        return FilterKind::None;
    if (userFilter.startsWith(QLatin1String(" AND ")))
        return FilterKind::Automatic;
    if (userFilter.startsWith(QLatin1String(" and ")))
        return FilterKind::Advanced;
    return FilterKind::Quick;
}

QString filterCaption(const QString& caption, const QString& userFilter)
{
    QString c = caption;
    // Cutting the earlier suffix first keeps repeated calls from stacking them.
    if (const int at = c.indexOf(QStringLiteral(" . ")); at >= 0)
        c.truncate(at);
    switch (filterKind(userFilter)) {
    case FilterKind::None: return c;
    case FilterKind::Automatic: c += QStringLiteral(" . 自动筛选"); break;
    case FilterKind::Advanced: c += QStringLiteral(" . 高级筛选"); break;
    case FilterKind::Quick: c += QStringLiteral(" . 快速筛选"); break;
    }
    // For " AND (a > '1')", mid(4) drops the blank and the connective, and trimmed() the blank
    // after it, leaving (a > '1').
    return c + QStringLiteral(" —— ") + userFilter.mid(4).trimmed();
}

} // namespace tablewindow
