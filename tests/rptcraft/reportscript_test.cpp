// The .rdsl library: byte-for-byte round trips, the reading normalisation,
// a failed write, line kinds under both rules, fields, column letters and
// the checks over whole scripts.
#include "rptcraft/scripteditor/reportscript.h"

#include "common/reportpassword.h"
#include "platform/text/gbk.h"
#include "platform/winui/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qtprint.h"

#include <csignal>
#include <sys/resource.h>

using namespace reportscript;

namespace {

// Stands between the brace fields of an instruction line: 13 fields are joined by 12 of these.
const QChar BEL(7);

// Only the first character of mark is used, so mark must not be empty. It is a string so that a
// mark such as 喆 can be passed as a plain literal. Fields left off the end of the list come out as
// empty {} pairs, because joinInstruction fills the line up to 13 fields.
QString instr(const QString& mark, const QStringList& fields)
{
    return joinInstruction(mark.at(0), fields);
}

// A file that cannot be opened gives a marker text instead of no bytes, so a missing script cannot
// pass for one that exists and is empty.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves just this helper, not
// the calling test. The file is closed when f goes out of scope, so the bytes are on disk before
// the code under test opens it.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A script with every kind of line, marks, an LF inside a 语句, an empty
// line and characters that only GBK (not GB2312) holds.
QStringList corpus()
{
    // The first instruction is spelled out field by field, so its separators do not depend on
    // joinInstruction; the others go through instr. The empty string at the end matters too: it is
    // a line of its own and has to survive saving and loading.
    return {
        reportTypeLine(true, 12),
        directiveLine(QStringLiteral("说明"), QStringLiteral("日报<BR>第二行，第三行。")),
        directiveLine(QStringLiteral("注释"), QStringLiteral("定位：\n第1行\n第2行")),
        directiveLine(QStringLiteral("条件"), QStringLiteral("@A@>0")),
        QStringLiteral("1{日报}") + BEL + QStringLiteral("{B2}") + BEL + QStringLiteral("{汇总}") + BEL
            + QStringLiteral("{日期}") + BEL + QStringLiteral("{#}") + BEL + QStringLiteral("{无源处理：清空_忽略继续}")
            + BEL + QStringLiteral("{yyyy-mm-dd}") + BEL + QStringLiteral("{罐号 = '1'}") + BEL + QStringLiteral("{无运算}")
            + BEL + QStringLiteral("{0,0}") + BEL + QStringLiteral("{#2_-1_红()_-1}") + BEL
            + QStringLiteral("{批注：第一行\n第二行}") + BEL + QStringLiteral("{注释：}"),
        instr(QStringLiteral("A"), {QStringLiteral("日报"), QStringLiteral("C3"), QStringLiteral("(插入字)"),
                                     QStringLiteral("(页码)"), {}, QStringLiteral("_"), {}, {}, QStringLiteral("无运算"),
                                     QStringLiteral("0,0"), {}, QStringLiteral("批注："), QStringLiteral("注释：")}),
        instr(QStringLiteral("'"), {QStringLiteral("日报"), QStringLiteral("D4")}),
        instr(QStringLiteral("a"), {QStringLiteral("镕堃喆"), QStringLiteral("E5")}),   // GBK only
        instr(QStringLiteral("喆"), {QStringLiteral("日报"), QStringLiteral("F6"), {}, {}, {}, {}, {},
                                      QStringLiteral("@A@+@a@")}),
        QString(),
        groupEndLine(),
        pauseLine(),
        endLine(),
        QString(),
    };
}

// The folder is new for each test and is deleted with the fixture, so a test may list its whole
// content and expect nothing but its own files.
class RptcraftScriptFiles : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no script is written to an
    // invalid path.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir dir;
};

} // namespace

// The expected bytes come from encodeScript. The file is compared with them after the first save
// and again after the lines read back are saved a second time, so opening and saving an unchanged
// script must not alter it.
TEST_F(RptcraftScriptFiles, CorpusSavesAndLoadsByteForByte)
{
    const QString file = path(QStringLiteral("日报.rdsl"));
    // Starts at -1 so that the 0 expected below proves encodeScript has set the count itself.
    int bad = -1;
    const QByteArray bytes = encodeScript(corpus(), &bad);
    EXPECT_EQ(bad, 0);
    ASSERT_TRUE(writeScript(file, corpus()));
    EXPECT_EQ(readBytes(file), bytes);
    // The end line closes with CR LF and the empty line after it adds another CR LF. Without the
    // second pair the last empty line would be lost on reading.
    EXPECT_TRUE(bytes.endsWith("\r\n\r\n"));
    EXPECT_TRUE(bytes.contains("\n\xb5\xda"));   // the LF inside a 语句 stays bare

    const ReadResult r = readScript(file, false);
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(r.badSequences, 0);
    EXPECT_EQ(r.lines, corpus());
    ASSERT_TRUE(writeScript(file, r.lines));
    EXPECT_EQ(readBytes(file), bytes);
}

TEST_F(RptcraftScriptFiles, OnlyCrOrCrLfEndsALine)
{
    // CR LF counts as one end, so no empty line appears between a and b. The lone LF stays inside
    // "c\nd", the doubled CR LF yields one empty line, and e is kept although nothing ends it.
    EXPECT_EQ(splitScriptText(QStringLiteral("a\r\nb\rc\nd\r\n\r\ne")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c\nd"), QString(),
                           QStringLiteral("e")}));
    // Empty text has no lines at all, not one empty line; an empty script file therefore reads as
    // an empty list.
    EXPECT_EQ(splitScriptText(QString()), QStringList());
}

// Normalising drops a quote at either end, with or without its partner, and cuts the line at the
// first character 1 and at a 【注释： that begins at the third character or later.
TEST(RptcraftScriptReading, NormalisationTable)
{
    const QString note = QStringLiteral("【注释：x】");
    const QString field = instr(QStringLiteral(" "), {QStringLiteral("S"), QStringLiteral("A1")});
    // The note sits in the 13th field. The cut falls inside that field, so what remains ends in
    // "{注释：" and the brace that closed it is gone.
    const QString noted = instr(QStringLiteral(" "), {QStringLiteral("S"), QStringLiteral("A1"), {}, {}, {}, {},
                                                      {}, {}, {}, {}, {}, {}, QStringLiteral("注释：【注释：y")});
    // The position of 【注释： decides. In "x【注释：" it starts at index 1, right behind the mark, which
    // is where a note directive has it, so the line is kept whole. In "xy【注释：z" it starts at index
    // 2 and "xy" is left. A line holding a single quote becomes empty, and text that is no
    // instruction passes unchanged.
    struct Case {
        QString in, out;
    } cases[] = {
        {QStringLiteral("\"abc\""), QStringLiteral("abc")},
        {QStringLiteral("\"abc"), QStringLiteral("abc")},
        {QStringLiteral("abc\""), QStringLiteral("abc")},
        {QStringLiteral("\""), QString()},
        {QStringLiteral("\"{S}"), QStringLiteral("{S}")},                  // a macro named " loses its mark
        {QStringLiteral("ab") + QChar(1) + QStringLiteral("cd") + QChar(1), QStringLiteral("ab")},
        {field + QStringLiteral(" ") + note, field + QStringLiteral(" ")},
        {QStringLiteral(" ") + note, QStringLiteral(" ") + note},          // a 注释 line stays whole
        {QStringLiteral("'") + note, QStringLiteral("'") + note},
        {noted, noted.left(noted.indexOf(QStringLiteral("【注释：y")))},    // loses its closing brace
        {QStringLiteral("x【注释："), QStringLiteral("x【注释：")},        // second character: kept
        {QStringLiteral("xy【注释：z"), QStringLiteral("xy")},
        {QStringLiteral("\"a") + QChar(1) + QStringLiteral("\""), QStringLiteral("a")},
        {QStringLiteral("not {an} instruction"), QStringLiteral("not {an} instruction")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normaliseReadLine(c.in), c.out) << qPrintable(c.in);
}

TEST_F(RptcraftScriptFiles, MissingFileIsCreatedEmpty)
{
    const QString file = path(QStringLiteral("新.rdsl"));
    // The call with false has to come first: it must report failure and leave the folder as it
    // was. Once the call with true has created the file, this case could no longer be seen.
    const ReadResult none = readScript(file, false);
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(QFileInfo::exists(file));
    const ReadResult r = readScript(file, true);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.lines.isEmpty());
    EXPECT_EQ(readBytes(file), QByteArray());
}

TEST_F(RptcraftScriptFiles, FailedWriteLeavesTheOldScriptByteIdentical)
{
    // A file size limit stands in for a full disk: the write fails part way.
    const QString file = path(QStringLiteral("r.rdsl"));
    // The old script ends in the middle of a line, without CR LF, so a rewrite that tidied line
    // ends would show up in the comparison too.
    const QByteArray old = text::toGbk(QStringLiteral("旧脚本\r\n半行"));
    writeBytes(file, old);
    QStringList big;
    // 2000 copies pass the limit by far: 33 bytes a copy would already make 66000, more than the
    // 65536 allowed below.
    for (int i = 0; i < 2000; ++i)
        big += corpus();
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored the write call returns an error instead, and that is the path writeScript has
    // to handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Copying the saved limits keeps the hard limit. Just the soft one is lowered, and a process
    // may raise that again without special rights.
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = writeScript(file, big, &error);
    // The limit holds for the whole process, so it is put back before the expectations run; one
    // that failed would otherwise report under it, and later tests would write under it.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(file), old);
    // The folder holds the script alone: the failed attempt must not leave a partly written file
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("r.rdsl")});
}

// Just the last suffix is replaced, whether xlsx or xls. The dot in the folder name a.b must not
// be taken for the start of a suffix.
TEST(RptcraftScriptPaths, ScriptBesideTheWorkbook)
{
    EXPECT_EQ(scriptPathFor(QStringLiteral("/p/日报.xlsx")), QStringLiteral("/p/日报.rdsl"));
    EXPECT_EQ(scriptPathFor(QStringLiteral("/p/a.b/日报.xls")), QStringLiteral("/p/a.b/日报.rdsl"));
}

// The two rules differ in how they treat the first character, the mark. The designer recognises a
// directive behind a mark; the output accepts it with a blank mark, takes it for an instruction
// behind A or 1, and ignores it behind the void mark '. A line of three blanks is an instruction
// to the designer and skipped by the output.
TEST(RptcraftScriptLines, DesignerAndReportOutputKinds)
{
    struct Case {
        QString line;
        LineKind designer;
        OutputKind output;
    } cases[] = {
        {QString(), LineKind::Empty, OutputKind::Skipped},
        {QStringLiteral("   "), LineKind::Instruction, OutputKind::Skipped},
        {reportTypeLine(false, 0), LineKind::ReportType, OutputKind::ReportType},
        {directiveLine(QStringLiteral("说明"), QStringLiteral("x")), LineKind::Description, OutputKind::Ignored},
        {directiveLine(QStringLiteral("注释"), QStringLiteral("x")), LineKind::Note, OutputKind::Ignored},
        {directiveLine(QStringLiteral("条件"), QStringLiteral("x")), LineKind::Condition, OutputKind::Condition},
        {groupEndLine(), LineKind::GroupEnd, OutputKind::GroupEnd},
        {pauseLine(), LineKind::Pause, OutputKind::Pause},
        {endLine(), LineKind::End, OutputKind::End},
        // marked directives: a directive for the designer, an instruction for the output
        {QStringLiteral("A【设置：类型=报告单;】"), LineKind::ReportType, OutputKind::Instruction},
        {QStringLiteral("1") + groupEndLine().mid(1), LineKind::GroupEnd, OutputKind::Instruction},
        // voided lines: the output ignores them whatever follows
        {QStringLiteral("'") + endLine().mid(1), LineKind::End, OutputKind::Ignored},
        {instr(QStringLiteral("'"), {QStringLiteral("S")}), LineKind::Instruction, OutputKind::Ignored},
        {QStringLiteral(" 【 ☆☆☆ 分组 ☆☆☆】"), LineKind::OtherDirective, OutputKind::Ignored},
        {instr(QStringLiteral(" "), {QStringLiteral("S")}), LineKind::Instruction, OutputKind::Instruction},
        {QStringLiteral("garbage"), LineKind::Instruction, OutputKind::Instruction},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(designerKind(c.line), c.designer) << qPrintable(c.line);
        EXPECT_EQ(outputKind(c.line), c.output) << qPrintable(c.line);
    }
    // Counted in characters, with the leading mark included, not in GBK bytes.
    EXPECT_EQ(groupEndLine().size(), 15);
    EXPECT_EQ(endLine().size(), 15);
    EXPECT_EQ(reportTypeLine(true, 0), QStringLiteral(" 【设置：类型=流水账;行距=0;】"));
}

TEST(RptcraftScriptFields, SplitJoinAndHandOver)
{
    // All 13 fields are given, so the list can be compared as it stands with what editFields and
    // outputInstruction return.
    const QStringList f = {QStringLiteral("日报"), QStringLiteral("A1"), QStringLiteral("(插入字)"),
                           QStringLiteral("(页码)"), {}, QStringLiteral("_"), {}, {}, QStringLiteral("无运算"),
                           QStringLiteral("0,0"), {}, QStringLiteral("批注："), QStringLiteral("注释：")};
    const QString line = instr(QStringLiteral("2"), f);
    // An empty field keeps its braces. Fields are found by position, so leaving one out would
    // shift those behind it.
    EXPECT_TRUE(line.contains(QStringLiteral("}") + BEL + QStringLiteral("{_}") + BEL + QStringLiteral("{}")));
    const QStringList split = splitFields(line);
    // The line is cut between fields, so the braces there disappear, while the opening brace of
    // the first field and the closing brace of the last one stay. Callers that compare or show
    // these two parts must reckon with that.
    ASSERT_EQ(split.size(), kFieldCount);
    EXPECT_EQ(split.front(), QStringLiteral("{日报"));
    EXPECT_EQ(split.back(), QStringLiteral("注释：}"));
    QStringList hand = editFields(line);
    EXPECT_EQ(hand.front(), QStringLiteral("日报"));
    // editFields takes off the opening brace of the first field but leaves the closing brace of
    // the last, which is why it is removed here before the comparison.
    hand.back().chop(1);
    EXPECT_EQ(hand, f);
    // A line with a mark and nothing else still gives 13 empty fields, so the editor can index
    // them without checking the size.
    EXPECT_EQ(editFields(QStringLiteral(" ")), QStringList(kFieldCount, QString()));
    EXPECT_EQ(joinInstruction(QLatin1Char(' '), {}).count(BEL), 12);
    // A directive has no separators and stays in one piece. The size is thus what tells it from a
    // complete instruction.
    EXPECT_EQ(splitFields(groupEndLine()).size(), 1);

    // The parts are joined in the order asked for: field 1 is "A1" and field 0 is "{日报", with the
    // brace splitFields leaves on it.
    EXPECT_EQ(sameKey(line, 1, 0), QStringLiteral("A1{日报"));
    // Field 7 is empty here, which is a valid key. A line without the fields gives nullopt
    // instead, so two incomplete lines are not mistaken for lines with equal parts.
    EXPECT_EQ(sameKey(line, 7, 7), QString());
    EXPECT_EQ(sameKey(groupEndLine(), 1, 0), std::nullopt);

    const OutputInstruction out = outputInstruction(line);
    EXPECT_EQ(out.mark, QStringLiteral("2"));
    EXPECT_EQ(out.fields, f);
    // A blank mark is handed to the output as an empty string, and unlike in editFields the braces
    // at both ends are gone.
    EXPECT_EQ(outputInstruction(instr(QStringLiteral(" "), f)).mark, QString());
}

TEST(RptcraftScriptFields, ColumnLetters)
{
    // Letters count in base 26 without a zero: 26 is Z, 27 starts again at AA, and 702 = 26 * 26 +
    // 26 is ZZ. Numbers outside 1 to 702 give an empty string.
    const std::pair<int, const char*> cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"},
                                                 {702, "ZZ"}, {0, ""}, {703, ""}};
    for (auto [n, s] : cases)
        EXPECT_EQ(columnLetters(n), QString::fromLatin1(s)) << n;
    EXPECT_EQ(cellAddress(28, 50), QStringLiteral("AB50"));
}

TEST(RptcraftScriptChecks, PageTitles)
{
    // The field that matters to this check is the sheet name; the cell is the same throughout.
    auto on = [](const char* mark, const char* sheet) {
        return instr(QString::fromUtf8(mark), {QString::fromUtf8(sheet), QStringLiteral("A1")});
    };
    // A digit as mark makes a line the title of its sheet. Void lines, notes and blank lines do
    // not count as content. In the fourth case 乙 has no title and still draws no warning, because
    // it comes after an end line, and that end line works even though it is voided. In the fifth,
    // 丙 is titled by its mark 3 while 乙 and 甲 are reported in line order.
    struct Case {
        QStringList lines;
        QString warnings;
    } cases[] = {
        {{on("1", "Sheet1"), on(" ", "Sheet1"), on(" ", "Sheet2")},
         QStringLiteral("工作表{Sheet2}无页标题，无法输出{Sheet2}的内容。\n")},
        {{on("1", "Sheet1"), on("2", "Sheet1")}, QStringLiteral("工作表{Sheet1}有2个页标题，将重复生成打印(预览)页。\n")},
        {{on("1", "Sheet1"), on("'", "Sheet2"), directiveLine(QStringLiteral("注释"), QStringLiteral("x")),
          QStringLiteral("  ")},
         QString()},
        {{on("1", "甲"), QStringLiteral("'") + endLine().mid(1), on(" ", "乙")}, QString()},
        {{on(" ", "乙"), on(" ", "甲"), on("3", "丙")},
         QStringLiteral("工作表{乙}无页标题，无法输出{乙}的内容。\n工作表{甲}无页标题，无法输出{甲}的内容。\n")},
        {{}, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkPageTitles(c.lines), c.warnings) << qPrintable(c.lines.join(QLatin1Char('|')));
}

TEST(RptcraftScriptChecks, MacroProtectionAndReferences)
{
    const QStringList lines = {
        instr(QStringLiteral("A"), {QStringLiteral("S")}),
        instr(QStringLiteral("B"), {QStringLiteral("S")}),
        instr(QStringLiteral("'"), {QStringLiteral("@B@")}),
        instr(QStringLiteral(" "), {QStringLiteral("@A@")}),
        instr(QStringLiteral("C"), {QStringLiteral("@C@")}),
        instr(QStringLiteral(" "), {QStringLiteral("S")}),
        QString(),
        QStringLiteral(" @@"),
    };
    EXPECT_FALSE(capChange(lines, 0));   // expanded on line 3
    EXPECT_TRUE(capChange(lines, 1));    // only a void line expands it
    EXPECT_FALSE(capChange(lines, 4));   // its own line counts
    EXPECT_TRUE(capChange(lines, 5));    // no mark
    // An empty line has no mark, so the name between the two signs is empty; the last line holds
    // exactly that text and blocks the change.
    EXPECT_FALSE(capChange(lines, 6));   // empty: looks for "@@"
    // The search goes on behind the closing sign. If it reused that sign as an opening one, the +
    // in "@A@+@B@" would be taken for a name as well.
    EXPECT_EQ(expandedNames(QStringLiteral("@A@+@B@")), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(expandedNames(QStringLiteral("@A@@B@")), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // A name is one character between two signs. "@b " does not close, and the first of the
    // doubled signs opens nothing, so c is what is left.
    EXPECT_EQ(expandedNames(QStringLiteral("a@b @@c@")), (QStringList{QStringLiteral("c")}));
}

TEST(RptcraftReportPassword, SettingWithTheFormerValueAsDefault)
{
    QTemporaryDir store;
    // The settings go to a temporary folder, so the test neither reads nor changes the ones of the
    // account it runs under. Nothing is stored there yet, which is what brings out the default.
    winui::settings::setStoreFolder(store.path());
    EXPECT_EQ(common::reportWorkbookPassword(), QStringLiteral("quivmelt"));
    ASSERT_TRUE(winui::settings::saveSetting(QStringLiteral("velkX"), QStringLiteral("passwords"),
                                             QStringLiteral("reportWorkbookPassword"), QStringLiteral("neu"))
                    .ok);
    // Read again without any restart: the stored value must win over the default at once.
    EXPECT_EQ(common::reportWorkbookPassword(), QStringLiteral("neu"));
    // The setting store is shared by the process and must not go on pointing at a folder that is
    // deleted when this test returns.
    winui::settings::setStoreFolder(QString());
}
