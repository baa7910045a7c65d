// Table tests and choice blocks of expressions, as a table of cases.
#include "velk6/computation/bhexpr.h"

#include "platform/script/evaluator.h"

#include <gtest/gtest.h>

using computation::evalBH;

namespace {

// One row of the table: evalBH gets the text `in` with a table number and a version, and must
// return exactly `out`, blanks included.
struct Case {
    const char* name;
    // BH(n) becomes True or False as n equals this number; empty brackets give the number itself,
    // so with -2 "BH() + 1" becomes "-2 + 1".
    int table;
    // At 2 the text must come back untouched, table tests and blocks alike; the rewriting cases
    // use 5.
    int version;
    const char16_t* in;
    const char16_t* out;
};

// A block is read as condition|value pairs from the left: in CASE(1>2|5|2>1|7)CEND, 1>2 fails and
// skips 5, then 2>1 holds and gives 7. No condition holding gives 0, whereas a chosen value that
// is missing or fails gives empty text, or "" in quotes for a text expression.
const Case cases[] = {
    {"TableTestTrue", 3, 5, u"BH(3)*10", u"True*10"},
    {"SummaryTable", 0, 5, u"BH(0) and BH(1)", u"True and False"},
    {"TableNumberOfAllBatches", -2, 5, u"BH() + 1", u"-2 + 1"},
    {"BlanksAroundArgument", -2, 5, u"BH(  -2 )", u"True"},
    {"EveryOccurrenceAtOnce", 1, 5, u"BH(1)|BH(1)", u"True|True"},
    {"NoCloseStaysUnchanged", 3, 5, u"BH(2", u"BH(2"},
    {"CloseMissingAfterAnEarlierTest", 3, 5, u"BH(3) + BH(2", u"True + BH(2"},
    {"AfterALetterEndsTheTests", 1, 5, u"XBH(1) + BH(1)", u"XBH(1) + BH(1)"},
    {"FirstTrueConditionChooses", 0, 5, u"CASE(1>2|5|2>1|7)CEND", u"7"},
    {"NoConditionHolds", 0, 5, u"CASE(1>2|5)CEND", u"0"},
    {"FailingConditionDoesNotHold", 3, 5, u"CASE(1/0|5|True|6)CEND", u"6"},
    {"TableTestInCondition", -2, 5, u"CASE(BH(-2)|1|True|2)CEND", u"1"},
    {"TextLiteralKept", 0, 5, u"CASE(True|\"油\")CEND", u"\"油\""},
    {"TextExpressionEvaluatedAndQuoted", 0, 5, u"CASE(True|\"a\" & 1 & \"b\")CEND", u"\"a1b\""},
    {"ValueEvaluated", 0, 5, u"CASE( True | 2*3 )CEND + 1", u"6 + 1"},
    {"MissingValueAfterHoldingCondition", 0, 5, u"CASE(False|1|True)CEND", u""},
    {"UnreadableValue", 0, 5, u"CASE(True|1/0)CEND", u""},
    {"UnreadableTextExpression", 0, 5, u"CASE(True|\"a\" & 1/0 & \"b\")CEND", u"\"\""},
    {"TwoIdenticalBlocksInOnePass", 0, 5, u"CASE(True|1)CEND+CASE(True|1)CEND", u"1+1"},
    {"BlocksInTurn", 0, 5, u"CASE(False|1|True|2)CEND*CASE(True|3)CEND", u"2*3"},
    // The first ")CEND" closes the first "CASE(": its value "CASE(True" cannot be read.
    {"NoNesting", 0, 5, u"CASE(True|CASE(True|1)CEND|2)CEND", u"|2)CEND"},
    {"BarBeforeCaseKeepsBlocks", 0, 5, u"\"|\" & CASE(True|1)CEND", u"\"|\" & CASE(True|1)CEND"},
    {"CaseAfterLetter", 0, 5, u"XCASE(True|1)CEND", u"XCASE(True|1)CEND"},
    {"CendBeforeLetter", 0, 5, u"CASE(True|1)CENDX", u"CASE(True|1)CENDX"},
    {"NoAdditions", 0, 5, u"1+2", u"1+2"},
    {"EarlyFormatUnchanged", 3, 2, u"BH(3)+CASE(True|1)CEND", u"BH(3)+CASE(True|1)CEND"},
    {"CreateObjectChoosesNothing", 0, 5, u"CASE(IsObject(CreateObject(\"WScript.Shell\"))|1)CEND", u"0"},
};

class EvalBH : public ::testing::TestWithParam<Case> {};

TEST_P(EvalBH, Rewrites)
{
    const Case& c = GetParam();
    // A new evaluator for each case, so no earlier expression can affect the result.
    script::Evaluator evaluator;
    EXPECT_EQ(evalBH(QString::fromUtf16(c.in), c.table, c.version, evaluator).toStdString(),
              QString::fromUtf16(c.out).toStdString());
}

// The name becomes part of the test's name, so it must be unique and hold only ASCII letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EvalBH, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// A value that brings a block back in is not rewritten again: the rounds
// are those of the blocks the text came with.
TEST(EvalBHBounds, ValueHoldingABlockStaysText)
{
    script::Evaluator evaluator;
    // Chr(124) supplies the bar and ")CE" & "ND" the closing mark only on evaluation; written out,
    // they would split the value or end the block early.
    const QString in = QStringLiteral("CASE(True|\"CASE(True\" & Chr(124) & \"1)CE\" & \"ND\")CEND");
    EXPECT_EQ(evalBH(in, 0, 5, evaluator).toStdString(), "\"CASE(True|1)CEND\"");
}

} // namespace
