// The condition language: what is stored on OK, what is refused and where
// the selection goes, the stored sort suffix read back, and the preview tail
// with its questions.
#include "rptcraft/scripteditor/filterlang.h"

#include <gtest/gtest.h>

#include "qtprint.h"
#include "qtstream.h"

using namespace reportscript;

namespace {

// An empty name means no key at that place. The places are kept, so a gap can be tested: keys("",
// false, "时间") has a second key without a first.
SortKeys keys(const QString& k1 = {}, bool d1 = false, const QString& k2 = {}, bool d2 = false,
              const QString& k3 = {}, bool d3 = false)
{
    return {{k1, d1}, {k2, d2}, {k3, d3}};
}

// Answers the input boxes in order; records the prompts and defaults.
struct ScriptedHooks {
    // Taken from the front, one for each question. Answers left over at the end are not reported.
    QList<std::optional<QString>> answers;
    QStringList prompts, defaults, messages;
    int dropped = 0;
    // The functions hold a pointer to this object, so it has to outlive every call made through
    // them.
    PreviewHooks hooks()
    {
        PreviewHooks h;
        h.inputBox = [this](const QString& prompt, const QString&, const QString& def) {
            prompts << prompt;
            defaults << def;
            // An empty optional is Cancel, and a question beyond the scripted answers gets the
            // same.
            return answers.isEmpty() ? std::optional<QString>() : answers.takeFirst();
        };
        h.message = [this](const QString& text, const QString&, int) { messages << text; };
        h.dropTopmost = [this] { ++dropped; };
        return h;
    }
};

} // namespace

TEST(FilterNormalise, StoredForms)
{
    struct Case { QString in; FilterContent kind; SortKeys keys; QString out; };
    // The stored form of a line break. Free text keeps CR LF as this pair, while a condition loses
    // the break altogether.
    const QChar c3(3), c4(4);
    // Runs of blanks shrink to one and full-width signs become half-width, inside a literal too:
    // '５％' is stored as '5%'. The suffix keeps its full-width "：" and "，". An empty text becomes 1
    // = 1, so a sort suffix always has a condition before it.
    const Case cases[] = {
        {"", FilterContent::Condition, keys(), "1 = 1"},
        {"   ", FilterContent::FreeText, keys(), "1 = 1"},
        {"", FilterContent::Condition, keys("罐号", true), "1 = 1 排序：罐号 降序"},
        {"液位_m  ≥  '1.5'", FilterContent::Condition, keys(), "液位_m ≥ '1.5'"},
        {"a     b", FilterContent::Condition, keys(), "a b"},
        {"（罐号，品名）＋'５％'", FilterContent::Condition, keys(), "(罐号,品名)+'５%'"},
        {"行一\r\n行二", FilterContent::FreeText, keys(), QString("行一") + c3 + c4 + "行二"},
        {"行一\r\n行二", FilterContent::Condition, keys(), "行一行二"},
        // Key 2 only with key 1, key 3 only with key 2; ascending keys carry no marker.
        {"x", FilterContent::Condition, keys("罐号", true, "时间"), "x 排序：罐号 降序，时间"},
        {"x", FilterContent::Condition, keys("罐号", false, "", false, "时间"), "x 排序：罐号"},
        {"x", FilterContent::Condition, keys("", false, "时间"), "x"},
        {"明细号 ≈ $主线批次$", FilterContent::Condition, keys(), "明细号 ≈ $主线批次$"},
        {"明细号 in $选定记录号$", FilterContent::Condition, keys(), "明细号 in $选定记录号$"},
        {"品名 ≈ '%油%'", FilterContent::Condition, keys(), "品名 ≈ '%油%'"},
        {"品名 < '%油'", FilterContent::Condition, keys(), "品名 < '%油'"},
    };
    for (const Case& c : cases) {
        const NormalizedFilter r = normalizeFilter(c.in, c.kind, c.keys);
        EXPECT_TRUE(r.ok()) << c.in << " " << r.message;
        EXPECT_EQ(r.text, c.out) << c.in;
    }
}

TEST(FilterNormalise, RefusedOperatorsAndTheirSelection)
{
    // The message must start with head and contain line; an empty line checks nothing. The
    // selection counts characters from 0: in "明细号 = $主线批次$" the "=" is at 4. For $选定记录号$ it covers
    // three: the operator, the blank and the "$".
    struct Case { QString in; QString head; QString line; int selStart; int selLength; };
    const Case cases[] = {
        {"明细号 = $主线批次$", "$主线批次$ 前只能写约等于( ≈ )", "等号无效!", 4, 1},
        {"品名 ≤ '%油'", "'% 前只能写小于( < )", "不大于无效!", 3, 1},
        {"品名 ≥ '汽油%'", "%' 前只能写大于( > )", "不小于无效!", 3, 1},
        {"明细号 ∈ $选定记录号$", "$选定记录号$ 前只能写包含于( in $选定记录号$ )", "", 4, 3},
        {"明细号 = $选定记录号$", "$选定记录号$ 前只能写包含于( in $选定记录号$ )", "", 4, 3},
        // The first failure ends the checks.
        {"a = $主线批次$ and b ∈ $选定记录号$", "$主线批次$ 前只能写约等于( ≈ )", "等号无效!", 2, 1},
    };
    for (const Case& c : cases) {
        const NormalizedFilter r = normalizeFilter(c.in, FilterContent::Condition, keys());
        EXPECT_FALSE(r.ok()) << c.in;
        // A refusal gives this fixed value in place of the text, so a caller has to look at ok()
        // before storing.
        EXPECT_EQ(r.text, invalidFilter());
        EXPECT_TRUE(r.message.startsWith(c.head)) << r.message;
        EXPECT_TRUE(r.message.contains(c.line)) << r.message;
        EXPECT_EQ(r.selStart, c.selStart) << c.in;
        EXPECT_EQ(r.selLength, c.selLength) << c.in;
    }
}

TEST(FilterStored, SuffixReadBackAndStoredAgain)
{
    const QString stored = "罐号 = '1' 排序：液位_m 降序，时间";
    const SplitFilter s = splitStoredFilter(stored);
    // The blank before 排序： stays with the condition. Storing again must not add a second one,
    // which the comparison with stored below would show.
    EXPECT_EQ(s.condition, "罐号 = '1' ");
    ASSERT_EQ(s.keys.size(), 2);
    EXPECT_EQ(s.keys[0].name, "液位_m");
    EXPECT_TRUE(s.keys[0].descending);
    EXPECT_EQ(s.keys[1].name, "时间");
    EXPECT_FALSE(s.keys[1].descending);
    EXPECT_EQ(normalizeFilter(s.condition, FilterContent::Condition, s.keys).text, stored);

    const QString text = QString("一") + QChar(3) + QChar(4) + "二";
    const SplitFilter t = splitStoredFilter(text);
    EXPECT_EQ(t.condition, "一\r\n二");
    // Only free text makes the way back complete: stored as a condition, the same text would lose
    // its line break.
    EXPECT_EQ(normalizeFilter(t.condition, FilterContent::FreeText, {}).text, text);

    // Three keys are the limit, and a fourth is reported by a flag.
    EXPECT_TRUE(splitStoredFilter("x 排序：a，b，c，d").tooManyKeys);
}

TEST(FilterPreview, Tails)
{
    // tail is what follows "select * from" and the table name, with its own leading blank. An
    // empty tail shows the whole table.
    struct Case { QString in; SortKeys keys; QList<std::optional<QString>> answers; QString tail; };
    // The answer "1" to the batch question turns the condition into 1=1 but keeps the order.
    // Cancel and an empty answer both give an empty tail, and so does an empty condition, even
    // with a sort key. A text starting with select comes back unchanged and its keys are ignored.
    // In the last case key 3 falls away because key 2 is missing.
    const Case cases[] = {
        {"", keys("罐号"), {}, ""},
        {"液位_m  ≥  '1.5'", keys(), {}, " where 液位_m >= '1.5'"},
        {"明细号 ≈ $主线批次$ 并且 ★ 非 ≈ '%作废%'", keys(), {QString("x")},
         " where 明细号 like 'x%' and ★ not like '%作废%'"},
        {"明细号 ≈ $主线批次$", keys("罐号", true, "时间"), {QString("1")}, " where 1=1 order by 罐号 desc,时间"},
        {"明细号 ≈ $主线批次$", keys(), {std::nullopt}, ""},
        {"明细号 ≈ $主线批次$", keys(), {QString("")}, ""},
        {"Select * From 罐明细 where 罐号='1'", keys("罐号"), {}, "Select * From 罐明细 where 罐号='1'"},
        {"罐号 = $@A@ 或者 罐号 = $#B#", keys(), {QString("a"), QString("b")},
         " where 罐号 = 'a' or 罐号 = 'b'"},
        // "∈" and hand-typed 排序 stay; other system macros stay.
        {"罐号 ∈ ('1') 排序：罐号", keys(), {}, " where 罐号 ∈ ('1') 排序：罐号"},
        {"a = $输出批次$", keys(), {}, " where a = $输出批次$"},
        {"（a ≠ b）", keys("k", false, "", false, "z"), {}, " where (a <> b) order by k"},
    };
    for (const Case& c : cases) {
        ScriptedHooks h;
        h.answers = c.answers;
        // New for each case, so no batch from an earlier one is offered as a default.
        QString last;
        EXPECT_EQ(previewFilter(c.in, c.keys, last, h.hooks()), c.tail) << c.in;
    }
}

TEST(FilterPreview, AnswersGoInOnceAndQuoted)
{
    struct Case { QString in; QList<std::optional<QString>> answers; QString tail; };
    // Words are translated outside the answers only: in the second case 并且 and ≈ become and and
    // like in the condition, but stay as typed within the literal. Each apostrophe of an answer is
    // doubled, so o'k gives 'o''k%'.
    const Case cases[] = {
        // An answer holding its own reference or the main batch ends and is taken literally.
        {"a = $@A@", {QString("$@A@")}, " where a = '$@A@'"},
        {"a ≈ $主线批次$ 并且 b = $@B@", {QString("k"), QString("$主线批次$ 并且 ≈")},
         " where a like 'k%' and b = '$主线批次$ 并且 ≈'"},
        {"a ≈ $主线批次$", {QString("$主线批次$")}, " where a like '$主线批次$%'"},
        // Apostrophes cannot end the literal.
        {"a = $@A@", {QString("x' or '1'='1")}, " where a = 'x'' or ''1''=''1'"},
        {"a ≈ $主线批次$", {QString("o'k")}, " where a like 'o''k%'"},
        // Asked twice, the first answer serves both; Cancel gives an empty literal.
        {"a = $@A@ or b = $@A@", {QString("1"), QString("2")}, " where a = '1' or b = '1'"},
        {"a = $$Z$", {std::nullopt}, " where a = ''"},
    };
    for (const Case& c : cases) {
        ScriptedHooks h;
        h.answers = c.answers;
        QString last;
        EXPECT_EQ(previewFilter(c.in, {}, last, h.hooks()), c.tail) << c.in;
    }
}

TEST(FilterPreview, QuestionsAndTheKeptBatch)
{
    ScriptedHooks h;
    // The answers follow the order of asking, not of the text: first the main batch, then P, then
    // Q, although Q is written before P.
    h.answers = {QString("B1"), QString("a"), QString("b")};
    QString last;
    previewFilter("明细号 ≈ $主线批次$ and x = $#Q# and y = $@P@", {}, last, h.hooks());
    // Once for the whole run, not once for each of the three questions.
    EXPECT_EQ(h.dropped, 1);
    ASSERT_EQ(h.prompts.size(), 3);
    EXPECT_EQ(h.prompts[0], mainBatchPrompt());
    EXPECT_EQ(h.prompts[1], macroPrompt(u'P'));   // "$@" first, then "$#"
    EXPECT_EQ(h.prompts[2], macroPrompt(u'Q'));
    EXPECT_EQ(last, "B1");

    h.prompts.clear();
    h.defaults.clear();
    h.answers = {std::nullopt};
    EXPECT_EQ(previewFilter("a ≈ $主线批次$", {}, last, h.hooks()), "");
    // The batch kept from the first run is offered again. value(0) gives an empty string if no
    // question was asked, so the check then fails without reading past the list.
    EXPECT_EQ(h.defaults.value(0), "B1");
    EXPECT_EQ(last, "");   // Cancel clears it

    // No answer is needed: with no records selected, $选定记录号$ brings a message in place of a
    // question, and the tail stays empty, without the order by k.
    h.answers = {};
    EXPECT_EQ(previewFilter("a in $选定记录号$", keys("k"), last, h.hooks()), "");
    ASSERT_EQ(h.messages.size(), 1);
    EXPECT_TRUE(h.messages[0].startsWith("您没有选定任何记录！"));
}

TEST(FilterPreview, QueryFromTail)
{
    EXPECT_EQ(previewQuery(" where a=1", "罐明细"), "select * from 罐明细 where a=1");
    EXPECT_EQ(previewQuery("", "汇总"), "select * from 汇总");
    // The word select is recognised in any case. The text is then the whole query, and the table
    // name is not used.
    EXPECT_EQ(previewQuery("sElEcT 1", "汇总"), "sElEcT 1");
}
