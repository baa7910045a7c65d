// The custom-function table, the evaluation of formulas and the edit mode,
// over plain stand-ins for the entry bar and the main window.
#include "tests/velk6/computation/calcfixture.h"

#include "velk6/computation/functiontable.h"

#include "platform/text/vbconv.h"

#include <QFile>

using namespace computation;
using calctest::PlainHost;
using calctest::PlainItems;
using common::ScriptedAnswer;

namespace {

// These two characters stand between the name and the description of a function inside its
// brackets.
const QString S = QStringLiteral("\x01\x02");

std::string s(const QString& t) { return t.toStdString(); }

// ---- the table as text --------------------------------------------------------

struct TableCase {
    const char* name;
    const char16_t* table;
    int lastItem;
    const char16_t* cleanedAndOrdered;
};

// An entry that refers to a later one moves behind it, while the others keep their order: A needs
// C, so the result is B, C, A. Two entries that refer to each other cannot be ordered; they stay
// as they are and the ordering must still come to an end.
const TableCase tableCases[] = {
    {"OrderedTableStays", u"{01[A]=1}{02[B]='[A]'+1}", 9, u"{01[A]=1}{02[B]='[A]'+1}"},
    {"ReferrerMovesBehind", u"{01[A]='[C]'}{02[B]=2}{03[C]=3}", 9, u"{02[B]=2}{03[C]=3}{01[A]='[C]'}"},
    {"EmptyFormulaDropped", u"{01[A]=}{02[B]=2}", 9, u"{02[B]=2}"},
    {"ItemBeyondBarDropped", u"{01[A]=1}{12[B]=2}", 9, u"{01[A]=1}"},
    {"ItemZeroOrNoNumberDropped", u"{00[A]=1}{x1[B]=2}{03[C]=3}", 9, u"{03[C]=3}"},
    {"PieceWithoutEqualsDropped", u"{01[A]1}{02[B]=2}", 9, u"{02[B]=2}"},
    {"TextAfterLastCloseDropped", u"{01[A]=1}{02[B]=2", 9, u"{01[A]=1}"},
    {"StoredCycleEnds", u"{01[A]='[B]'}{02[B]='[A]'}", 9, u"{01[A]='[B]'}{02[B]='[A]'}"},
    {"DescriptionKeptByOrdering", u"{01[A\x01\x02说明]='[B]'}{02[B]=2}", 9, u"{02[B]=2}{01[A\x01\x02说明]='[B]'}"},
};

class TableText : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableText, CleansAndOrders)
{
    const TableCase& c = GetParam();
    // Cleaning comes first, so the ordering works on whole entries with a valid item number and a
    // formula.
    EXPECT_EQ(s(orderTable(cleanTable(QString::fromUtf16(c.table), c.lastItem))), s(QString::fromUtf16(c.cleanedAndOrdered)));
}

// gtest accepts just letters, digits and underscores in these names, hence the name field beside
// each case.
INSTANTIATE_TEST_SUITE_P(Cases, TableText, ::testing::ValuesIn(tableCases),
                         [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

// An entry is parsed without its closing brace, and the formula keeps its equals sign. storeEntry
// pads the item number to two digits, 3 to 03, and replaces an existing entry of the same item in
// place.
TEST(FunctionEntryText, PartsOfAnEntry)
{
    const FunctionEntry e = parseEntry(QStringLiteral("{07[V20") + S + QStringLiteral("二倍]='标准体积_m3'*2"));
    EXPECT_EQ(e.item, 7);
    EXPECT_EQ(s(e.name), "V20");
    EXPECT_EQ(s(e.description), "二倍");
    EXPECT_TRUE(e.hasSeparator);
    EXPECT_EQ(s(e.formula), "='标准体积_m3'*2");
    EXPECT_EQ(s(e.withoutDescription()), "{07[V20]='标准体积_m3'*2");
    EXPECT_EQ(s(storeEntry(QString(), 3, QStringLiteral("[a]"), QStringLiteral("=1"))), "{03[a]=1}");
    EXPECT_EQ(s(storeEntry(QStringLiteral("{12[b]=2}"), 12, QStringLiteral("[b]"), QStringLiteral("=5"))), "{12[b]=5}");
}

// ---- defining -----------------------------------------------------------------

class Functions : public calctest::ProgramFolderTest {
protected:
    // Members are built in the order of their declaration, so host and items must stand before f,
    // which is given both.
    PlainHost host;
    PlainItems items{10};
    CustomFunctions f{host, items};

    // An item showing a function, as a refresh leaves it.
    void showFunction(int i, const QString& name, const QString& formula)
    {
        items.at(i).caption = QLatin1Char('[') + name + QLatin1Char(']');
        items.at(i).textTip = formula;
    }
};

// A new entry goes to the end, an existing one keeps its place, and each of the three
// confirmations counts as a change.
TEST_F(Functions, ConfirmAppendsNewAndReplacesInPlace)
{
    f.myFunSet(false, 3, QStringLiteral("[a]"), QStringLiteral("=1"), {});
    f.myFunSet(false, 12, QStringLiteral("[b]"), QStringLiteral("=2"), {});
    EXPECT_EQ(s(host.functions()), "{03[a]=1}{12[b]=2}");
    f.myFunSet(false, 3, QStringLiteral("[a]"), QStringLiteral("=7"), {});
    EXPECT_EQ(s(host.functions()), "{03[a]=7}{12[b]=2}");
    EXPECT_EQ(host.changes, 3);
}

// The caption passed in has no description, so it has to come from the stored entry; otherwise
// changing a formula would lose it.
TEST_F(Functions, ConfirmKeepsTheDescriptionOfTheEntry)
{
    host.setFunctions(QStringLiteral("{03[a") + S + QStringLiteral("说明]=1}"));
    f.myFunSet(false, 3, QStringLiteral("[a]"), QStringLiteral("=2"), {});
    EXPECT_EQ(s(host.functions()), s(QStringLiteral("{03[a") + S + QStringLiteral("说明]=2}")));
}

struct CycleCase {
    const char* name;
    const char16_t* formula;
    bool refused;
    const char16_t* culprit;
};

// Items: 1 [A] ='[B]'+1, 2 [B] ='[C]', 3 [C] =3, 4 [X] and 5 [Y] a stored cycle,
// 7 [W] ='[V20]';
// the function being confirmed is [V20] in item 6.
const CycleCase cycleCases[] = {
    {"OwnNameRefused", u"='[V20]'*2", true, u"[V20]"},
    {"ThroughOthersAccepted", u"='[A]'", false, u""},
    // [Q] captions no item: nothing after it is followed, not even [W], which names [V20].
    {"UnknownReferenceEndsTheSearch", u"='[Q]'+'[W]'", false, u""},
    {"StoredCycleEnds", u"='[X]'", false, u""},
};

class CycleCheck : public Functions, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(CycleCheck, RefusesOnlyRealCycles)
{
    const CycleCase& c = GetParam();
    // Seven items give the search something to follow: a chain that ends at a number, a closed
    // pair, and a referrer back to the function being confirmed.
    showFunction(1, QStringLiteral("A"), QStringLiteral("='[B]'+1"));
    showFunction(2, QStringLiteral("B"), QStringLiteral("='[C]'"));
    showFunction(3, QStringLiteral("C"), QStringLiteral("=3"));
    showFunction(4, QStringLiteral("X"), QStringLiteral("='[Y]'"));
    showFunction(5, QStringLiteral("Y"), QStringLiteral("='[X]'"));
    showFunction(7, QStringLiteral("W"), QStringLiteral("='[V20]'"));
    // For ='[A]' the search goes from A to B to C and ends at 3 without meeting [V20], so it is
    // accepted. For ='[X]' it meets X and Y in turn and has to stop although neither is [V20].
    f.myFunSet(false, 6, QStringLiteral("[V20]"), QString::fromUtf16(c.formula), {});
    if (c.refused) {
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_EQ(s(common::shownBoxes()[0].text),
                  s(QStringLiteral("禁止循环引用！\n\n函数公式中的 ") + QString::fromUtf16(c.culprit)
                    + QStringLiteral("为循环引用，请检查：\n[V20]") + QString::fromUtf16(c.formula)));
        // A refusal happens before the entry is stored, so the table stays empty.
        EXPECT_TRUE(host.functions().isEmpty());
    } else {
        EXPECT_TRUE(common::shownBoxes().isEmpty());
        EXPECT_TRUE(host.functions().startsWith(QStringLiteral("{06[V20]")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CycleCheck, ::testing::ValuesIn(cycleCases),
                         [](const ::testing::TestParamInfo<CycleCase>& i) { return std::string(i.param.name); });

// B is being defined to refer to A, which refers to B: F is the reference to A.
TEST_F(Functions, CycleThroughAnotherNamesItsReference)
{
    showFunction(1, QStringLiteral("A"), QStringLiteral("='[B]'+1"));
    // Item 2 has no caption yet. The cycle is found because the formula of A names the function
    // being defined, and the message gives the reference that leads into it.
    f.myFunSet(false, 2, QStringLiteral("[B]"), QStringLiteral("='[A]'"), {});
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes()[0].text.contains(QStringLiteral("函数公式中的 [A]为循环引用")));
}

TEST_F(Functions, RenameAsksNameAndDescription)
{
    host.setFunctions(QStringLiteral("{02[old]=1}{05[used]=2}"));
    items.at(2).caption = QStringLiteral("[old]");
    items.at(2).captionTip = QStringLiteral("旧说明");
    // Braces and equals signs would break up the stored entry, so they are dropped from the name:
    // u{se}d becomes used, which item 5 already has. After the message the question returns with
    // used as its default, and new= becomes new. The last answer is the description.
    common::scriptAnswers({ScriptedAnswer{1, QStringLiteral("u{se}d")}, ScriptedAnswer{1, {}},
                           ScriptedAnswer{1, QStringLiteral("new=")}, ScriptedAnswer{1, QStringLiteral("")}});
    f.myFunSet(true, 2, QStringLiteral("[old]"), QStringLiteral("=1"), {});
    const QList<common::ShownBox>& boxes = common::shownBoxes();
    ASSERT_EQ(boxes.size(), 4);
    EXPECT_EQ(s(boxes[0].defaultInput), "old");
    EXPECT_EQ(s(boxes[1].text), "函数名used已被使用，请重新输入！");
    EXPECT_EQ(s(boxes[2].defaultInput), "used");
    EXPECT_EQ(s(boxes[3].title), "函数说明");
    EXPECT_EQ(s(boxes[3].defaultInput), "旧说明");
    // An empty description keeps the separator.
    EXPECT_EQ(s(host.functions()), s(QStringLiteral("{02[new") + S + QStringLiteral("]=1}{05[used]=2}")));
    EXPECT_EQ(s(items.at(2).caption), "[new]");
}

// The name is in the table, but under the item being renamed, so it does not count as used by
// another.
TEST_F(Functions, RenameToItsOwnNameReplacesDescription)
{
    host.setFunctions(QStringLiteral("{02[v") + S + QStringLiteral("a]=1}"));
    common::scriptAnswers({ScriptedAnswer{1, QStringLiteral("v")}, ScriptedAnswer{1, QStringLiteral("b")}});
    f.myFunSet(true, 2, QStringLiteral("[v]"), QStringLiteral("=1"), {});
    EXPECT_EQ(s(host.functions()), s(QStringLiteral("{02[v") + S + QStringLiteral("b]=1}")));
}

TEST_F(Functions, RefusalsChangeNothing)
{
    host.setFunctions(QStringLiteral("{02[v]=1}"));
    f.myFunSet(true, 2, QStringLiteral("[v]"), QString(), {});   // no formula yet
    // No text at all means cancelled. Empty text would be an answer, as the description in the
    // test above shows.
    common::scriptAnswers({ScriptedAnswer{2, std::nullopt}});
    f.myFunSet(true, 2, QStringLiteral("[v]"), QStringLiteral("=1"), {});   // name cancelled
    host.locked = true;
    f.myFunSet(false, 2, QStringLiteral("[v]"), QStringLiteral("=5"), {});
    // Unlocked again so that the early format alone is the reason for the next refusal.
    host.locked = false;
    host.version = 2;
    f.myFunSet(false, 2, QStringLiteral("[v]"), QStringLiteral("=5"), {});
    EXPECT_EQ(s(host.functions()), "{02[v]=1}");
    EXPECT_EQ(host.changes, 0);
    QStringList titles;
    for (const common::ShownBox& b : common::shownBoxes())
        titles << b.title;
    EXPECT_EQ(s(titles.join(u',')), "函数命名,录入栏设置");
}

// The first table is already clean and in order, so there is nothing to save. In the second the
// entry without a formula is dropped, and that difference causes the one save.
TEST_F(Functions, ResetSavesOnlyAChangedTable)
{
    host.setFunctions(QStringLiteral("{01[A]=1}{02[B]='[A]'}"));
    f.myFunReset();
    EXPECT_EQ(host.headerSaves, 0);
    host.setFunctions(QStringLiteral("{01[A]=1}{03[gone]=}{02[B]='[A]'}"));
    f.myFunReset();
    EXPECT_EQ(s(host.functions()), "{01[A]=1}{02[B]='[A]'}");
    EXPECT_EQ(host.headerSaves, 1);
}

TEST_F(Functions, RePlaceMovesEntryAndItemCodes)
{
    host.table = 2;
    host.setFunctions(QStringLiteral("{03[a]=1}{04[b") + S + QStringLiteral("x]=2}"));
    // Three characters belong to an item: **0, **0, ==1, ==2, **0 for items 1 to 5. Moving item 4
    // to 5 leaves **0 in the fourth place and puts ==2 in the fifth.
    host.texts[53] = QStringLiteral("**0**0==1==2**0");
    host.spans[4] = 2;
    f.myFunRePlace(4, 5, QStringLiteral("[b]"));
    EXPECT_EQ(s(host.functions()), s(QStringLiteral("{03[a]=1}{05[b") + S + QStringLiteral("x]=2}")));
    EXPECT_EQ(s(host.texts[53]), "**0**0==1**0==2");
    // A caption that names another function moves no entry; the codes move all the same.
    f.myFunRePlace(3, 1, QStringLiteral("[zz]"));
    EXPECT_EQ(s(host.functions()), s(QStringLiteral("{03[a]=1}{05[b") + S + QStringLiteral("x]=2}")));
    EXPECT_EQ(s(host.texts[53]), "==1**0**0**0==2");
}

// ---- evaluating ---------------------------------------------------------------

struct EvalCase {
    const char* name;
    const char16_t* formula;
    const char16_t* result;
    const char16_t* message;   // the ★ line written, "" for none
};

// Record: 油温_℃ 25, 明水高_m 0.1-0.2, 视温度_℃ -5, 时间 2008-1-5, 含水率％ Null,
// 品名 "" ; items: 1 [V20] = 12, 2 [空] empty, 3 caption 油温_℃.
const EvalCase evalCases[] = {
    {"Arithmetic", u"=1+2", u"3", u""},
    {"PlainStringLiteral", u"=\"油品\"", u"油品", u""},
    {"JoinedLiterals", u"=\"a\" & \"b\"", u"ab", u""},
    {"FieldValue", u"='油温_℃'+1", u"26", u""},
    {"LeadingMinusIsANumber", u"='视温度_℃'*2", u"-10", u""},
    {"DateInTimeField", u"=Year(#'时间'#)", u"2008", u""},
    {"FunctionItem", u"='[V20]'/4", u"3", u""},
    {"BracesAreParentheses", u"={1+2}*[3]", u"9", u""},
    {"TableTestAndChoice", u"=CASE(BH(1)|10|True|20)CEND+1", u"11", u""},
    {"NullField", u"='含水率％'+1", u"", u"★函数F的自变量‘|含水率％’为空值，无法计算函数值。"},
    {"EmptyField", u"='品名'", u"", u"★函数F的自变量‘|品名’为空值，无法计算函数值。"},
    {"LayeredReading", u"='明水高_m'*2", u"", u"★函数F的自变量‘|明水高_m’为表达式，无法计算函数值。"},
    {"EmptyItem", u"='[空]'+1", u"", u"★函数F的自变量‘|[空]’为空，无法计算函数值。"},
    {"DivisionByZero", u"=1/0", u"Err11:除数为零", u""},
};

class Evaluation : public Functions, public ::testing::WithParamInterface<EvalCase> {
protected:
    // The record and the items disagree on purpose: 油温_℃ is 25 in the record and 99 in item 3. The
    // case expecting 26 shows that a field name is read from the record.
    void SetUp() override
    {
        Functions::SetUp();
        host.record = {{QStringLiteral("明细号"), QStringLiteral("200801010000001-0001")},
                       {QStringLiteral("时间"), QStringLiteral("2008-1-5")},
                       {QStringLiteral("品名"), QString()},
                       {QStringLiteral("明水高_m"), QStringLiteral("0.1-0.2")},
                       {QStringLiteral("油温_℃"), QStringLiteral("25")},
                       {QStringLiteral("视温度_℃"), QStringLiteral("-5")},
                       {QStringLiteral("含水率％"), QVariant()}};
        items.at(1).caption = QStringLiteral("[V20]");
        // The blanks around the number must not matter: [V20]/4 gives 3.
        items.at(1).text = QStringLiteral(" 12 ");
        items.at(2).caption = QStringLiteral("[空]");
        items.at(3).caption = QStringLiteral("油温_℃");
        items.at(3).text = QStringLiteral("99");
    }
};

// Both outputs are compared. An unusable operand gives an empty result and a line for the record
// information, while a division by zero gives an error text as the result and no line. In
// ={1+2}*[3] the square brackets are plain parentheses too: 3 × 3 = 9, not a use of item 3 with
// its 99.
TEST_P(Evaluation, ResultAndLines)
{
    const EvalCase& c = GetParam();
    EXPECT_EQ(s(f.myFunEval(QString::fromUtf16(c.formula), QStringLiteral("F"), false)), s(QString::fromUtf16(c.result)));
    const QString message = QString::fromUtf16(c.message);
    EXPECT_EQ(s(host.messages.join(u'\n')), s(message));
}

INSTANTIATE_TEST_SUITE_P(Cases, Evaluation, ::testing::ValuesIn(evalCases),
                         [](const ::testing::TestParamInfo<EvalCase>& i) { return std::string(i.param.name); });

// Character 7 stands for a comma and character 5 for a single quote, which written plainly would
// mark a field name. The formula becomes Left("abc",2) & "'" and gives ab'.
TEST_F(Evaluation, CommaAndQuoteCodesBecomeTheirCharacters)
{
    EXPECT_EQ(s(f.myFunEval(QStringLiteral("=Left(\"abc\"") + QChar(7) + QStringLiteral("2) & \"") + QChar(5)
                                + QStringLiteral("\""),
                            QStringLiteral("F"), false)),
              "ab'");
}

// The last argument decides the source: true takes the working value, 30 + 1, and false takes the
// record, 25 + 1, although the working values are still set.
TEST_F(Evaluation, WorkingValuesDuringAComputation)
{
    WorkValues values;
    values.at(int(WorkIndex::oilTemp)) = QStringLiteral("30");
    f.setWorkValues(&values);
    EXPECT_EQ(s(f.myFunEval(QStringLiteral("='油温_℃'+1"), QStringLiteral("F"), true)), "31");
    EXPECT_EQ(s(f.myFunEval(QStringLiteral("='油温_℃'+1"), QStringLiteral("F"), false)), "26");
}

// A name that cannot be resolved stays in the expression and makes it fail. The result points to
// the record information, where the line on Chinese characters comes before the one on the names
// not found.
TEST_F(Evaluation, UnknownNameAndChineseAreReported)
{
    const QString r = f.myFunEval(QStringLiteral("='无此项'+1"), QStringLiteral("F"), false);
    EXPECT_TRUE(r.startsWith(QStringLiteral("Err"))) << s(r);
    EXPECT_TRUE(r.endsWith(QStringLiteral("【见记录信息 Ctrl+Shift+F1】"))) << s(r);
    EXPECT_EQ(s(host.messages.join(u'\n')),
              "★函数F中发现以下中文字符,这也许会导致错误： 无此项|\n★函数F中发现以下变量名从录入栏中找不到：'无此项'|");
}

TEST_F(Evaluation, CreateObjectGivesAnErrorTextAndStartsNothing)
{
    // If the command ran, touch would create this file in the test's folder, so its absence shows
    // that nothing was started.
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString r = f.myFunEval(QStringLiteral("=CreateObject(\"WScript.Shell\").Run(\"touch ") + marker
                                      + QStringLiteral("\")"),
                                  QStringLiteral("F"), false);
    EXPECT_TRUE(r.startsWith(QStringLiteral("Err429:"))) << s(r);
    EXPECT_FALSE(QFile::exists(marker));
}

// Version 2 of the format yields an empty text and not an error; the refresh returns 0, as for a
// name it cannot find.
TEST_F(Evaluation, EarlyFormatGivesNothing)
{
    host.version = 2;
    EXPECT_TRUE(f.myFunEval(QStringLiteral("=1"), QStringLiteral("F"), false).isEmpty());
    EXPECT_EQ(f.myFunRefresh(QString(), false), 0);
}

// ---- refreshing ---------------------------------------------------------------

TEST_F(Functions, RefreshShowsEveryFunctionTwice)
{
    // [A] refers to [B], which stands later in the table: the second pass
    // gives [A] the new value of [B].
    host.setFunctions(QStringLiteral("{01[A") + S + QStringLiteral("说明]='[B]'+1}{02[B]=5}"));
    items.at(1).caption = QStringLiteral("[A]");
    items.at(2).caption = QStringLiteral("[B]");
    EXPECT_EQ(f.myFunRefresh(QString(), false), 0);
    // In the first pass [B] is still empty when [A] is computed; then [B] becomes 5, and the
    // second pass gives 5 + 1.
    EXPECT_EQ(s(items.at(1).text), "6");
    EXPECT_EQ(s(items.at(1).captionTip), "说明");
    EXPECT_EQ(s(items.at(1).textTip), "='[B]'+1");
    // Without a description the name itself is shown as the tip.
    EXPECT_EQ(s(items.at(2).captionTip), "B");
    // Named: the function and those that refer to it; its item number back.
    host.setFunctions(QStringLiteral("{01[A") + S + QStringLiteral("说明]='[B]'+1}{02[B]=7}"));
    // Refreshing [B] alone must also bring [A] up to date, from 6 to 8, or the bar would show
    // values that do not belong together.
    EXPECT_EQ(f.myFunRefresh(QStringLiteral("[B]"), false), 2);
    EXPECT_EQ(s(items.at(1).text), "8");
    EXPECT_EQ(f.myFunRefresh(QStringLiteral("[A]"), false), 1);
    EXPECT_EQ(f.myFunRefresh(QStringLiteral("[none]"), false), 0);
}

// An expression without a function name has no item of its own. Item 0 takes the result, and -1
// tells this apart from 0, which means not found.
TEST_F(Functions, InlineExpressionGoesToItemZero)
{
    EXPECT_EQ(f.myFunRefresh(QStringLiteral("{1+1}*3"), false), -1);
    EXPECT_EQ(s(items.at(0).text), "6");
}

// 桶吨系数 from a named function and from an inline expression, with the
// working values of a computation.
TEST_F(Functions, SchemeFunctionsReadWorkingValues)
{
    // Record and working value differ so that the result shows which was read: 0.85 gives 7.3992,
    // while 0.8 would give about 7.8616.
    host.record = {{QStringLiteral("标准密度_g／cm3"), QStringLiteral("0.8")}};
    host.setFunctions(QStringLiteral("{04[桶吨]=1/('标准密度_g／cm3'*0.159)}"));
    WorkValues values;
    values.at(int(WorkIndex::density20)) = QStringLiteral("0.8500");
    f.setWorkValues(&values);
    EXPECT_EQ(f.myFunRefresh(QStringLiteral("[桶吨]"), true), 4);
    EXPECT_NEAR(text::val(items.at(4).text), 1 / (0.85 * 0.159), 1e-9);
    // The comma of Round is written as character 7, and the outer braces count as parentheses.
    EXPECT_EQ(f.myFunRefresh(QStringLiteral("{Round(1/('标准密度_g／cm3'*0.159)") + QChar(7) + QStringLiteral("4)}"), true), -1);
    EXPECT_EQ(s(items.at(0).text), "7.3992");
}

// ---- the edit mode ------------------------------------------------------------

TEST_F(Functions, EditStartsOnlyOnEmptyOrFunctionItems)
{
    // A caption without square brackets belongs to a data field. Its item is not opened for a
    // formula, and editItem stays 0, meaning no edit.
    items.at(1).caption = QStringLiteral("油温_℃");
    f.myFunEdit(1, 187);
    EXPECT_EQ(host.editItem, 0);

    // The tip carries extra signs before the formula; all of them up to the last leading equals
    // sign are removed, and the formula takes the place of the shown result 12.
    showFunction(2, QStringLiteral("V20"), QStringLiteral(" = ='标准体积_m3'*2"));
    items.at(2).text = QStringLiteral("12");
    f.myFunEdit(2, 187);
    EXPECT_EQ(host.editItem, 2);
    EXPECT_EQ(s(items.at(2).text), "'标准体积_m3'*2");
    EXPECT_EQ(items.at(2).selStart, 0);
    // The limit is raised for the edit so that a long formula fits.
    EXPECT_EQ(items.at(2).maxLength, 65535);
    // During the edit the other items are disabled and the grids closed, so typing can reach the
    // formula alone.
    EXPECT_FALSE(items.at(1).enabled);
    EXPECT_TRUE(items.at(2).enabled);
    EXPECT_FALSE(items.at(2).locked);
    EXPECT_FALSE(items.boxLocked);
    EXPECT_FALSE(host.gridsEditable);
    EXPECT_FALSE(items.movePointer);
    EXPECT_EQ(items.memoryList, CustomFunctions::templates());
    EXPECT_EQ(s(items.memoryList.join(u',')), "CASE(|||)CEND,instr(),left(),right(),mid(),len(),replace(),lcase(),round(),ucase()");
    // The batch of the current record is saved with the state.
    EXPECT_EQ(s(f.editState().batch), "200801010000001");
}

// An item without a caption has no formula to bring in, so what was typed already must survive.
TEST_F(Functions, EditOnAnEmptyItemKeepsItsText)
{
    items.at(3).text = QStringLiteral("x");
    f.myFunEdit(3, 187);
    EXPECT_EQ(host.editItem, 3);
    EXPECT_EQ(s(items.at(3).text), "x");
}

// Key 229 can come from ordinary typing through an input method, so the edit waits for a yes:
// answer 2 leaves editItem at 0, answer 1 starts it.
TEST_F(Functions, InputMethodKeyAsksFirst)
{
    common::scriptAnswers({ScriptedAnswer{2, {}}, ScriptedAnswer{1, {}}});
    f.myFunEdit(3, 229);
    EXPECT_EQ(host.editItem, 0);
    f.myFunEdit(3, 229);
    EXPECT_EQ(host.editItem, 3);
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_EQ(s(common::shownBoxes()[0].captions.value(0)), "编辑函数");
    EXPECT_EQ(common::shownBoxes()[0].style, 65);
}

TEST_F(Functions, ConfirmRestoresTheStateSavedAtTheStart)
{
    f.myFunEdit(3, 187);
    // Simulates moving to another table and batch while the formula is open, as one does to pick
    // up field names. Confirming has to lead back to the place where the edit began and undo the
    // locking of items and grids.
    host.state = {2, QStringLiteral("-4"), QStringLiteral("车船明细"), QStringLiteral("other")};
    f.myFunSet(false, 3, QStringLiteral("[1]"), QStringLiteral("=1"), {});
    EXPECT_EQ(host.state.slot, 1);
    EXPECT_EQ(s(host.state.table), "1");
    EXPECT_EQ(s(host.state.tableName), "罐明细");
    EXPECT_EQ(s(host.state.batch), "200801010000001");
    EXPECT_TRUE(items.at(1).enabled);
    EXPECT_TRUE(items.at(3).locked);
    EXPECT_TRUE(host.gridsEditable);
}

struct SendCase {
    const char* name;
    int start, length;
    const char16_t* result;
    int caret;
};

// The text is put in with a blank on each side and the caret stops before the second blank. From
// position 2 that is one blank and six characters, 2 + 1 + 6 = 9. A selection is replaced: with
// start 1 and length 2, bc disappears.
const SendCase sendCases[] = {
    {"AtTheCaret", 2, 0, u"ab '油温_℃' cd", 9},
    {"ReplacesTheSelection", 1, 2, u"a '油温_℃' d", 8},
    {"AtTheEnd", 4, 0, u"abcd '油温_℃' ", 11},
};

class SendText : public Functions, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendText, IntoTheEditedItemAndTheEditBox)
{
    const SendCase& c = GetParam();
    host.editItem = 3;
    items.at(3).text = QStringLiteral("abcd");
    items.at(3).selStart = c.start;
    items.at(3).selLength = c.length;
    f.sendTextToFun(QStringLiteral("'油温_℃'"));
    EXPECT_EQ(s(items.at(3).text), s(QString::fromUtf16(c.result)));
    EXPECT_EQ(items.at(3).selStart, c.caret);
    EXPECT_EQ(items.focused, 3);
    EXPECT_TRUE(items.at(3).imeOff);

    // Origin -2 directs the same text to the edit box; text and caret must come out as in the
    // item.
    items.origin = -2;
    items.box = QStringLiteral("abcd");
    items.boxStart = c.start;
    items.boxLength = c.length;
    f.sendTextToFun(QStringLiteral("'油温_℃'"));
    EXPECT_EQ(s(items.box), s(QString::fromUtf16(c.result)));
    EXPECT_EQ(items.boxStart, c.caret);
}

INSTANTIATE_TEST_SUITE_P(Cases, SendText, ::testing::ValuesIn(sendCases),
                         [](const ::testing::TestParamInfo<SendCase>& i) { return std::string(i.param.name); });

// An open edit is not enough. With origin 1 the text is dropped although item 3 is being edited,
// and with origin 2 it is inserted at the caret, which stands at the start.
TEST_F(Functions, SendOutsideAnEditDoesNothing)
{
    items.origin = 1;
    host.editItem = 3;
    items.at(3).text = QStringLiteral("ab");
    f.sendTextToFun(QStringLiteral("25.3"));
    EXPECT_EQ(s(items.at(3).text), "ab");
    items.origin = 2;
    f.sendTextToFun(QStringLiteral("25.3"));
    EXPECT_EQ(s(items.at(3).text), " 25.3 ab");
}

} // namespace
