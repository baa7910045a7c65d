/*
 * Turns a typed record condition into the text that is stored, reads a stored text back into
 * condition and sort keys, and builds the preview's SQL. normalizeFilter cleans the text, appends
 * the sort suffix and then checks the operators in front of patterns; splitStoredFilter takes the
 * suffix apart again. previewFilter asks for the macro values, translates the condition while
 * placeholders stand for the answers, and puts the answers in last; previewQuery completes the
 * result to a full query. No state is kept here: the last batch answer lives with the caller.
 */
#include "rptcraft/scripteditor/filterlang.h"

#include <QStringList>

namespace reportscript {

namespace {

const QString kMainBatch = QStringLiteral("$主线批次$");
const QString kSelected = QStringLiteral("$选定记录号$");
const QString kInvalidTitle = QStringLiteral("筛选条件无效");
constexpr int kStopIcon = 16;

// Only U+0020 counts as a blank, so tabs and line breaks at the end stay, which QString::trimmed()
// would remove.
QString trimmedRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

QString trimmedBlanks(const QString& s)
{
    qsizetype a = 0;
    while (a < s.size() && s.at(a) == u' ')
        ++a;
    return trimmedRight(s.mid(a));
}

// The full-width characters every condition stores half-width.
void halfWidth(QString& s, bool percent)
{
    s.replace(u'＋', u'+').replace(u'（', u'(').replace(u'）', u')').replace(u'，', u',');
    if (percent)
        s.replace(u'％', u'%');
}

void collapseBlanks(QString& s)
{
    // One call does not look again at its own output: four blanks become two, so the callers
    // repeat it until the text stops changing.
    s.replace(QStringLiteral("  "), QStringLiteral(" "));
}

// The operator before a pattern: the last non-blank character in front of
// it; for "%'" in front of the literal's opening quote. -1 when there is none.
qsizetype operatorBefore(const QString& text, qsizetype at, bool closingPattern)
{
    // With closingPattern, 名 = 'A%' gives 2: the text before %' is cut at the quote at index 4,
    // the blank goes, and = is the last character left.
    QString before = text.left(at);
    if (closingPattern) {
        const qsizetype quote = before.lastIndexOf(u'\'');
        if (quote < 0)
            return -1;
        before = before.left(quote);
    }
    before = trimmedRight(before);
    return before.isEmpty() ? -1 : before.size() - 1;
}

// Doubled apostrophes keep the answer inside one SQL literal: O'B becomes 'O''B'. The tail closes
// the literal; the batch passes %' so that it becomes a LIKE prefix pattern.
QString quoted(const QString& answer, const QString& tail = QStringLiteral("'"))
{
    QString a = answer;
    a.replace(u'\'', QStringLiteral("''"));
    return u'\'' + a + tail;
}

// A stand-in for an answer while the condition is translated: a character of
// the private use area, which no condition typed in the designer holds.
QString placeholder(int n)
{
    return QString(QChar(0xE000 + n));
}

} // namespace

QString invalidFilter() { return QStringLiteral("无效"); }
QString allRecordsFilter() { return QStringLiteral("1 = 1"); }

QString filterDelimiterHelp()
{
    return QStringLiteral("$ ' # 等为定界符，其中$、@为宏定界符，'为字符串常量定界符，#为时间常量定界符"
                          "例如：              $主线批次$           '@A@'         '0.8500'             #2008-1-1 12:20#\n");
}

namespace {

// Keys 1 to 3 until the first empty one: lead before the first, sep
// between, marker behind a descending key.
QString joinKeys(const SortKeys& keys, const QString& lead, const QString& sep, const QString& marker)
{
    // An empty key ends the list even when a later one is filled. With the SQL parts, A descending
    // and then B give " order by A desc,B".
    QString out;
    for (int k = 0; k < 3 && k < keys.size(); ++k) {
        if (keys[k].name.isEmpty())
            break;
        out += (k == 0 ? lead : sep) + keys[k].name;
        if (keys[k].descending)
            out += marker;
    }
    return out;
}

} // namespace

QString sortSuffix(const SortKeys& keys)
{
    return joinKeys(keys, QStringLiteral(" 排序："), QStringLiteral("，"), QStringLiteral(" 降序"));
}

NormalizedFilter normalizeFilter(const QString& input, FilterContent kind, const SortKeys& keys)
{
    QString s = trimmedBlanks(input);
    // Repeated until nothing changes, because removing a line break can bring two blanks together
    // after collapseBlanks has already run in that pass.
    for (QString before; before != s;) {
        before = s;
        collapseBlanks(s);
        if (kind == FilterContent::FreeText) {
            s.replace(u'\r', QChar(3)).replace(u'\n', QChar(4));
        } else {
            s.remove(u'\r').remove(u'\n');
        }
        halfWidth(s, true);
    }
    // A line break at an end shields the blanks next to it from the first trim: "a \n" has become
    // "a " by now.
    s = trimmedBlanks(s);
    if (s.isEmpty())
        s = allRecordsFilter();
    // The suffix must come after halfWidth, which would turn its "，" into "," and leave
    // splitStoredFilter unable to separate the keys.
    s += sortSuffix(keys);

    NormalizedFilter r;
    r.text = s;
    struct Check { QString pattern; bool closing; };
    const Check checks[] = {{kMainBatch, false}, {QStringLiteral("'%"), false}, {QStringLiteral("%'"), true}};
    for (const Check& c : checks) {
        const qsizetype at = s.indexOf(c.pattern);
        if (at < 0)
            continue;
        // selStart counts in s, the cleaned text with its suffix, not in the caller's input.
        // Operators other than the three below pass.
        const qsizetype op = operatorBefore(s, at, c.closing);
        if (op < 0)
            continue;
        QString why;
        switch (s.at(op).unicode()) {
        case u'=':
            why = QStringLiteral(" 前只能写约等于( ≈ )\n等号无效!\n请将 = 改为 ≈ ");
            break;
        case u'≤':
            why = QStringLiteral(" 前只能写小于( < )\n不大于无效!\n请将 ≤ 改为 < ");
            break;
        case u'≥':
            why = QStringLiteral(" 前只能写大于( > )\n不小于无效!\n请将 ≥ 改为 > ");
            break;
        default:
            continue;
        }
        r.message = c.pattern + why;
        r.selStart = int(op);
        r.selLength = 1;
        r.text = invalidFilter();
        return r;
    }
    if (const qsizetype at = s.indexOf(kSelected); at >= 0) {
        const QString before = trimmedRight(s.left(at));
        if (!before.endsWith(QStringLiteral(" in"))) {
            r.message = QStringLiteral("$选定记录号$ 前只能写包含于( in $选定记录号$ )");
            // For 编号 = $选定记录号$ the part before the macro has size 4, so the selection starts at 3
            // and its three characters cover the operator, the blank and the $. The max keeps the
            // start at 0 when the macro opens the text.
            r.selStart = int(std::max<qsizetype>(0, before.size() - 1));
            r.selLength = 3;
            r.text = invalidFilter();
        }
    }
    return r;
}

SplitFilter splitStoredFilter(const QString& stored)
{
    SplitFilter r;
    const qsizetype at = stored.indexOf(QStringLiteral("排序："));
    if (at < 0) {
        r.condition = stored;
        r.condition.replace(QChar(3), u'\r').replace(QChar(4), u'\n');
        return r;
    }
    r.condition = stored.left(at);
    // The marker is three characters long, hence at + 3. An empty rest still gives one part, and
    // so one key with an empty name, which joinKeys takes as the end of the list.
    const QStringList parts = stored.mid(at + 3).split(u'，');
    r.tooManyKeys = parts.size() > 3;
    for (int k = 0; k < parts.size() && k < 3; ++k) {
        const QString part = parts[k].trimmed();
        SortKey key;
        key.descending = part.endsWith(QStringLiteral("降序"));
        key.name = QString(part).remove(QStringLiteral("降序")).trimmed();
        r.keys.append(key);
    }
    return r;
}

QString mainBatchPrompt()
{
    return QStringLiteral("(在筛选条件中输入 1 即可预览全部记录)\n\n请输入主线批号(点取消可预览全部记录)：");
}

QString macroPrompt(QChar name)
{
    return QStringLiteral("请输入要展开的宏“") + name + QStringLiteral("”的内容：");
}

QString previewFilter(const QString& input, const SortKeys& keys, QString& lastBatch,
                      const PreviewHooks& hooks)
{
    const QString title = QStringLiteral("预览参数");
    QString s = trimmedBlanks(input);

    std::optional<QString> batch;
    if (s.contains(kMainBatch)) {
        if (hooks.dropTopmost)
            hooks.dropTopmost();
        const std::optional<QString> answer =
            hooks.inputBox ? hooks.inputBox(mainBatchPrompt(), title, lastBatch) : std::nullopt;
        lastBatch = answer.value_or(QString());
        // Cancel, a missing hook and an empty answer all end here: the empty tail makes
        // previewQuery read the whole table, and the next question starts with an empty default.
        if (lastBatch.isEmpty())
            return {};
        // The answer 1 drops the whole condition, other macros included, but the sort keys are
        // still appended at the end.
        if (lastBatch == QStringLiteral("1"))
            s = QStringLiteral("1=1");
        else
            batch = lastBatch;
    }
    // Tested after the batch question, since the answer 1 has then removed this macro as well.
    if (s.contains(kSelected)) {
        if (hooks.message)
            hooks.message(QStringLiteral("您没有选定任何记录！\n如果使用了“选定记录号”这个参数只能到打印窗口中进行预览。"),
                          QStringLiteral("筛选条件"), kStopIcon);
        return {};
    }

    // Macro references, asked in order; each stands in the text as a
    // placeholder until the condition is translated.
    QStringList references, answers;
    for (const QString& prefix : {QStringLiteral("$@"), QStringLiteral("$#"), QStringLiteral("$$")}) {
        for (qsizetype at = s.indexOf(prefix); at >= 0; at = s.indexOf(prefix, at + 1)) {
            // A reference is four characters, such as $@A$, with its name at index 2; close to the
            // end of the text mid returns fewer.
            const QString ref = s.mid(at, 4);
            const QChar name = ref.size() > 2 ? ref.at(2) : QChar();
            const std::optional<QString> answer =
                hooks.inputBox ? hooks.inputBox(macroPrompt(name), title, QString()) : std::nullopt;
            references.append(ref);
            answers.append(answer.value_or(QString()));
        }
    }
    // Number 0 is kept for the batch, so the macro references count from 1.
    if (batch)
        s.replace(kMainBatch, placeholder(0));
    for (int i = 0; i < references.size(); ++i)
        s.replace(references[i], placeholder(i + 1));

    // Repeated because neighbouring words share a blank: in " 非 非 " the first pass translates only
    // the first word, the second pass the other.
    for (QString before; before != s;) {
        before = s;
        collapseBlanks(s);
        s.remove(u'\r').remove(u'\n');
        halfWidth(s, false);
        s.replace(u'≠', QStringLiteral("<>")).replace(u'≤', QStringLiteral("<="))
            .replace(u'≥', QStringLiteral(">=")).replace(u'≈', QStringLiteral("like"))
            .replace(u'％', u'%');
        s.replace(QStringLiteral(" 并且 "), QStringLiteral(" and "))
            .replace(QStringLiteral(" 或者 "), QStringLiteral(" or "))
            .replace(QStringLiteral(" 非 "), QStringLiteral(" not "));
    }
    if (batch)
        s.replace(placeholder(0), quoted(*batch, QStringLiteral("%'")));
    for (int i = 0; i < references.size(); ++i)
        s.replace(placeholder(i + 1), quoted(answers[i]));

    // A condition that is itself a select goes back without " where " and without the sort keys.
    if (s.isEmpty() || s.startsWith(QStringLiteral("select"), Qt::CaseInsensitive))
        return s;
    return QStringLiteral(" where ") + s +
           joinKeys(keys, QStringLiteral(" order by "), QStringLiteral(","), QStringLiteral(" desc"));
}

QString previewQuery(const QString& tail, const QString& sourceTable)
{
    if (tail.left(7).toUpper() == QStringLiteral("SELECT "))
        return tail;
    // The tail brings its own leading blank, as in " where 1=1".
    return QStringLiteral("select * from ") + sourceTable + tail;
}

} // namespace reportscript
