// The line list's commands without windows: insert, delete, cut, copy,
// paste and move; directives; marks and macro protection; the same-part
// searches. Boxes are answered by script and checked by their texts.
#include "rptcraft/scripteditor/scriptlines.h"
#include "rptcraft/scripteditor/reportscript.h"

#include "common/msgbox.h"

#include <QApplication>

#include <gtest/gtest.h>

#include "qtprint.h"

using namespace rptcraft;
using common::ScriptedAnswer;
namespace rs = reportscript;

namespace {

const QChar BEL(7);

// Builds a full instruction whose source fields are fixed, so lines differ just in mark, sheet,
// cell and filter. The filter is the eighth field, index 7; the fields behind it are left to
// joinInstruction.
QString ins(const QString& mark, const QString& sheet, const QString& cell, const QString& filter = {})
{
    return rs::joinInstruction(mark.at(0), {sheet, cell, QStringLiteral("汇总"), QStringLiteral("日期"),
                                            QStringLiteral("*"), {}, {}, filter});
}

// Drives ScriptLines without a window: its clipboard is the string clip, and its boxes take their
// answers from a script and record what they would have shown.
class RptcraftLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application is made once and shared by the tests that follow. QApplication keeps a
        // reference to argc and uses argv as long as it lives, so both are static and the object
        // is not deleted here.
        if (!qApp) {
            static int argc = 1;
            static char name[] = "rptcraft_lines_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        common::setProfile(common::companionProfile(QStringLiteral("《报表设计》")));
        common::scriptAnswers({});
        // These stand in for the system clipboard, so tests do not disturb it or each other and
        // can set or read its text directly.
        m.readClipboard = [this] { return clip; };
        m.writeClipboard = [this](const QString& t) { clip = t; };
    }
    // The answer script is global, so it is removed before another fixture runs.
    void TearDown() override { common::clearScript(); }
    // Sets the lines, the selection and the current line independently of each other; current -1
    // means no current line. Ends with scriptSaved true and no recorded boxes, so what a test sees
    // afterwards comes from the command it runs.
    void load(const QStringList& lines, const QList<int>& selected, int current)
    {
        m.setLines(lines);
        m.clearSelection();
        for (int i : selected)
            m.setSelected(i, true);
        if (current >= 0) {
            m.setCurrent(current);
            // Making a line current also selects it. That is undone when the test wants a current
            // line outside the selection.
            if (!selected.contains(current))
                m.setSelected(current, false);
        } else {
            m.clearCurrent();
        }
        // Comes after the steps above so that they cannot affect the flag the test starts with.
        m.scriptSaved = true;
        common::scriptAnswers({});
    }
    // Each answer is the number of the button to press and, for an input box, the text to enter.
    // Setting answers also starts a new record of boxes, so it belongs after load and before the
    // command.
    static void answers(const QList<ScriptedAnswer>& a) { common::scriptAnswers(a); }
    // Gives "title|text" for message boxes. Input boxes are left out, so the expected lists hold
    // just the messages; tests that need an input box look at shownBoxes.
    static QStringList boxTexts()
    {
        QStringList t;
        for (const auto& b : common::shownBoxes())
            if (!b.isInput)
                t.append(b.title + QLatin1Char('|') + b.text);
        return t;
    }
    ScriptLines m;
    QString clip;
};

QStringList five()
{
    return {QStringLiteral(" a"), QStringLiteral(" b"), QStringLiteral(" c"), QStringLiteral(" d"), QStringLiteral(" e")};
}

} // namespace

// The new line takes index 2 and the selection with it, while the old line moves to 3 and is no
// longer selected.
TEST_F(RptcraftLines, InsertRowMovesTheLineDownAndSelectsTheNewOne)
{
    load(five(), {2}, 2);
    m.insertEmpty();
    EXPECT_EQ(m.count(), 6);
    EXPECT_EQ(m.line(2), QString());
    EXPECT_EQ(m.current(), 2);
    EXPECT_TRUE(m.isSelected(2));
    EXPECT_EQ(m.line(3), QStringLiteral(" c"));
    EXPECT_FALSE(m.isSelected(3));
    EXPECT_FALSE(m.scriptSaved);
    // Labels count lines from 1, indexes from 0: index 2 is 第3行.
    EXPECT_EQ(m.lineLabel(), QStringLiteral("第3行"));
    EXPECT_EQ(m.selectionLabel(), QStringLiteral("选定1/6"));
}

TEST_F(RptcraftLines, DirectivesInsertedAtTheCurrentLine)
{
    // The commands are held as member pointers so that one loop can load the same five lines and
    // run each of them at index 1.
    struct Case {
        void (ScriptLines::*command)();
        QList<ScriptedAnswer> answers;
        QString line;   // empty: nothing inserted
    } cases[] = {
        {&ScriptLines::insertPause, {}, rs::pauseLine()},
        {&ScriptLines::insertGroupEnd, {}, rs::groupEndLine()},
        {&ScriptLines::insertEnd, {}, rs::endLine()},
        {&ScriptLines::insertNote, {{1, QStringLiteral("看】这里")}}, QStringLiteral(" 【注释：看】这里】")},
        {&ScriptLines::insertNote, {{1, std::nullopt}}, QString()},
        {&ScriptLines::insertCondition, {{1, QStringLiteral("@A@>0")}}, QStringLiteral(" 【条件：@A@>0】")},
        {&ScriptLines::insertCondition, {{1, QString()}}, QString()},
    };
    for (const Case& c : cases) {
        load(five(), {1}, 1);
        answers(c.answers);
        (m.*c.command)();
        // An input box closed without text must leave both the lines and scriptSaved untouched;
        // otherwise the new line stands at index 1 and the former one follows it.
        if (c.line.isEmpty()) {
            EXPECT_EQ(m.lines(), five());
            EXPECT_TRUE(m.scriptSaved);
        } else {
            EXPECT_EQ(m.line(1), c.line);
            EXPECT_EQ(m.line(2), QStringLiteral(" b"));
        }
    }
    // The last case inserted nothing, yet its box was shown; this is the box that took the empty
    // answer.
    EXPECT_EQ(common::shownBoxes().back().title, QStringLiteral("插入条件"));
}

TEST_F(RptcraftLines, DescriptionAndReportTypeGoToTheTopOnce)
{
    load(five(), {3}, 3);
    // The command puts an empty line at the top, makes it current and asks the caller to open the
    // dialog. The line gets its text when the dialog writes it.
    EXPECT_EQ(m.insertReportType(), ScriptLines::Modify::ReportTypeDialog);
    EXPECT_EQ(m.current(), 0);
    m.setLine(0, rs::reportTypeLine(true, 5));   // what the dialog writes
    answers({{1, QStringLiteral("日报")}});
    // The description goes above the settings line, which moves to index 1.
    m.insertDescription();
    EXPECT_EQ(m.line(0), QStringLiteral(" 【说明：日报】"));
    EXPECT_EQ(m.line(1), QStringLiteral(" 【设置：类型=流水账;行距=5;】"));

    // the second time edits the existing line with its text as default
    m.setCurrent(4);
    answers({{1, QStringLiteral("月报")}});
    m.insertDescription();
    EXPECT_EQ(m.count(), 7);
    EXPECT_EQ(m.line(0), QStringLiteral(" 【说明：月报】"));
    const auto& shown = common::shownBoxes().back();
    EXPECT_EQ(shown.title, QStringLiteral("说明"));
    EXPECT_EQ(shown.defaultInput, QStringLiteral("日报"));

    // and the type command presets the dialog from the existing line
    EXPECT_EQ(m.insertReportType(), ScriptLines::Modify::ReportTypeDialog);
    // The command moves the current line to the directive it found, so that the dialog writes back
    // to that line and not to the one the user was on.
    EXPECT_EQ(m.current(), 1);
    EXPECT_TRUE(m.presetLedger);
    EXPECT_EQ(m.presetRows, QStringLiteral("5"));
}

TEST_F(RptcraftLines, ModifyCurrentLine)
{
    // Holds a 】 inside its text. The default offered for editing drops it and reads 旧文, so the new
    // note is built from text without it.
    const QString noted = QStringLiteral("'【注释：旧】文】");
    load({noted, rs::groupEndLine(), ins(QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("B2")), QString()},
         {0}, 0);
    answers({{1, QStringLiteral("新")}});
    EXPECT_EQ(m.modifyCurrent(), ScriptLines::Modify::Changed);
    EXPECT_EQ(common::shownBoxes().back().defaultInput, QStringLiteral("旧文"));
    EXPECT_EQ(m.line(0), QStringLiteral(" 【注释：新】"));   // the void mark is gone

    m.setCurrent(1);
    m.scriptSaved = true;
    // A group end has no content to edit. Nothing is the result that tells the caller to open no
    // editor, and the script stays marked as saved.
    EXPECT_EQ(m.modifyCurrent(), ScriptLines::Modify::Nothing);
    EXPECT_TRUE(m.scriptSaved);

    // an instruction with two lines selected: warned, then handed over
    m.setCurrent(2);
    common::scriptAnswers({});
    EXPECT_EQ(m.modifyCurrent(), ScriptLines::Modify::InstructionEditor);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("修改|只能修改第3行内容！")});
    // The index counts from 0 while the box names the same line as 第3行. The mark and the fields
    // are kept apart from the list for the editor to pick up.
    EXPECT_EQ(m.editLineIndex, 2);
    EXPECT_EQ(m.editLineMark, QStringLiteral("A"));
    EXPECT_EQ(m.lineFields.value(1), QStringLiteral("B2"));
    EXPECT_EQ(m.lineFields.size(), 13);

    m.clearSelection();
    m.setCurrent(3);
    EXPECT_EQ(m.modifyCurrent(), ScriptLines::Modify::InstructionEditor);
    // An empty line is handed over like a new instruction: a blank mark and 13 empty fields.
    EXPECT_EQ(m.editLineMark, QStringLiteral(" "));
    EXPECT_EQ(m.lineFields, QStringList(13, QString()));
}

TEST_F(RptcraftLines, CopyCutAndDeleteKeepExpandedMacros)
{
    const QStringList lines = {QStringLiteral("A{x}"), QStringLiteral(" {y}"), QStringLiteral(" {@A@}"),
                               QStringLiteral("B{z}")};
    load(lines, {0, 1}, 0);
    m.copyClip();
    // The mark is left off each copied line and CR ends it, the last one included. A pasted line
    // can therefore not bring a second definition of A along.
    EXPECT_EQ(clip, QStringLiteral("{x}\r{y}\r"));
    EXPECT_EQ(m.clipboardLabel(), QStringLiteral("剪贴板2行"));

    // Of the two selected lines just the second one goes. The protected line is kept and named in
    // a box, and the cut carries on with the rest.
    m.cut();
    EXPECT_EQ(m.lines(), (QStringList{QStringLiteral("A{x}"), QStringLiteral(" {@A@}"), QStringLiteral("B{z}")}));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("展开检查|第1行做为宏已被其它行展开，必须保留。\n若一定要删除该行，请先取消宏定义。")});
    EXPECT_EQ(m.current(), -1);

    load(lines, {3}, 3);
    // Button 2 declines the question, so the list must stay as it was.
    answers({{2, std::nullopt}});
    m.deleteSelected();
    EXPECT_EQ(m.lines(), lines);
    EXPECT_EQ(common::shownBoxes().back().text, QStringLiteral("删除这1行吗？"));

    load(lines, {0, 1, 2, 3}, 0);
    answers({{1, std::nullopt}});
    m.deleteSelected();   // A stays: the walk removes line 2 first, then A is free
    m.selectAll();
    answers({{1, std::nullopt}});
    m.deleteSelected();
    // With everything deleted, one empty line is left and is current, so the list still has a line
    // to insert at.
    EXPECT_EQ(m.lines(), QStringList{QString()});
    EXPECT_EQ(m.current(), 0);
}

// Pasting fills the selected lines from the top. The text is split at CR, and a CR at its end adds
// no further line: "{a}\r{b}\r" is two lines, "1\r2\r3" three. An LF stays inside its line.
TEST_F(RptcraftLines, PasteTable)
{
    // Empty target lines are filled without a question and get a blank mark. Three pieces for two
    // selected lines cancel the paste before anything is changed. A marked line keeps its mark
    // when its content is replaced, and each such line adds its own warning; button 1 goes on,
    // button 2 gives up.
    struct Case {
        QStringList lines;
        QList<int> selected;
        QString clipboard;
        QList<ScriptedAnswer> answers;
        QStringList after;
        QStringList boxes;
        bool saved;
    } cases[] = {
        {{QString(), QString(), QString()}, {0, 1, 2}, QStringLiteral("{a}\r{b}\r"), {},
         {QStringLiteral(" {a}"), QStringLiteral(" {b}"), QString()}, {}, false},
        {{QStringLiteral(" x"), QStringLiteral(" y")}, {0, 1}, QStringLiteral("1\r2\r3"), {},
         {QStringLiteral(" x"), QStringLiteral(" y")},
         {QStringLiteral("粘贴|现有内容将被替换\n选择区域不足，粘贴被取消\n")}, true},
        {{QStringLiteral("1{t}")}, {0}, QStringLiteral("{new\nline}"), {{1, std::nullopt}},
         {QStringLiteral("1{new\nline}")},
         {QStringLiteral("粘贴|现有内容将被替换\n粘贴后可能影响宏内容\n继续粘贴？")}, false},
        {{QStringLiteral("1{t}"), QStringLiteral("A{u}")}, {0, 1}, QStringLiteral("p\rq\r"), {{2, std::nullopt}},
         {QStringLiteral("1{t}"), QStringLiteral("A{u}")},
         {QStringLiteral("粘贴|现有内容将被替换\n粘贴后可能影响宏内容\n粘贴后可能影响宏内容\n继续粘贴？")}, true},
    };
    for (const Case& c : cases) {
        load(c.lines, c.selected, c.selected.front());
        clip = c.clipboard;
        // Has to follow load, which sets an empty answer script.
        answers(c.answers);
        m.paste();
        EXPECT_EQ(m.lines(), c.after) << qPrintable(c.clipboard);
        EXPECT_EQ(boxTexts(), c.boxes) << qPrintable(c.clipboard);
        EXPECT_EQ(m.scriptSaved, c.saved) << qPrintable(c.clipboard);
    }
}

TEST_F(RptcraftLines, MoveOnlyTheCurrentLineWithoutClickHandling)
{
    int clicks = 0;
    // Moving a line changes the current line several times over. The handler may run just once the
    // move is complete, with the suppression lifted again.
    m.onListClick = [&] {
        ++clicks;
        EXPECT_FALSE(m.suppressListClick);
    };
    load(five(), {0, 1}, 1);
    // Loading sets the current line and can reach the handler as well, so the count starts here.
    clicks = 0;
    m.doUpDown(2);
    EXPECT_EQ(m.lines(), (QStringList{QStringLiteral(" a"), QStringLiteral(" c"), QStringLiteral(" b"),
                                      QStringLiteral(" d"), QStringLiteral(" e")}));
    EXPECT_EQ(m.current(), 2);
    EXPECT_FALSE(m.isSelected(1));
    EXPECT_TRUE(m.isSelected(2));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(m.lineLabel(), QStringLiteral("第3行"));

    load(five(), {0}, 0);
    m.doUpDown(1);
    load(five(), {4}, 4);
    // The last line has nowhere to go, so neither the order nor scriptSaved may change.
    m.doUpDown(2);
    EXPECT_EQ(m.lines(), five());
    EXPECT_TRUE(m.scriptSaved);
}

// Title numbers and macro names obey different rules. A title number is one digit from 1 to 9,
// used once, and a sheet has one title. A macro is one letter or Chinese character, and a name
// already in use is reported but accepted.
TEST_F(RptcraftLines, MarkTable)
{
    // The three lines differ in the sheet alone, which is what the rule of one title for each
    // sheet goes by.
    const QString s1 = ins(QStringLiteral(" "), QStringLiteral("日报"), QStringLiteral("A1"));
    const QString s2 = ins(QStringLiteral(" "), QStringLiteral("月报"), QStringLiteral("A1"));
    const QString s3 = ins(QStringLiteral(" "), QStringLiteral("年报"), QStringLiteral("A1"));
    // Replaces the first character, so the expected line differs from the given one in its mark
    // and nothing else.
    auto marked = [](const QString& mark, const QString& l) { return mark + l.mid(1); };
    // A void mark is replaced directly, while a letter has to be removed before a new mark is set.
    // "12" is refused as a title number, but for "AB" as a macro the first character is taken
    // after a notice. In the second case 3 is answered although 年报 holds it, so the line stays
    // unmarked.
    struct Case {
        const char* name;
        QStringList lines;
        int current;
        void (ScriptLines::*command)();
        QList<ScriptedAnswer> answers;
        QString lineAfter;
        QStringList boxes;
    } cases[] = {
        {"void line becomes page title", {QStringLiteral("'") + s1.mid(1)}, 0, &ScriptLines::markPageTitle,
         {{1, QStringLiteral("1")}}, marked(QStringLiteral("1"), s1), {}},
        {"proposes the smallest free number",
         {marked(QStringLiteral("1"), s2), marked(QStringLiteral("3"), s3), s1}, 2, &ScriptLines::markPageTitle,
         {{1, QStringLiteral("3")}}, s1, {QStringLiteral("标题|标题号“3”已设定过，不可重复设定。")}},
        {"second title of a sheet", {marked(QStringLiteral("2"), s1), s1}, 1, &ScriptLines::markPageTitle, {},
         s1,
         {QStringLiteral("标题|{日报} 的页标题已设定，标题号为 “2”。\n要想重新设定，请先取消已有页标题。")}},
        {"not a digit", {s1}, 0, &ScriptLines::markPageTitle, {{1, QStringLiteral("12")}}, s1,
         {QStringLiteral("标题|只允许输入一个1到9的数字。\n标题设定无效！")}},
        {"empty line", {QString()}, 0, &ScriptLines::markMacro, {}, QString(),
         {QStringLiteral("宏|空行不可设为宏。")}},
        {"note line", {QStringLiteral(" 【注释：x】")}, 0, &ScriptLines::markMacro, {},
         QStringLiteral(" 【注释：x】"), {QStringLiteral("宏|注释行不可设为宏。")}},
        {"two characters, first taken", {s1}, 0, &ScriptLines::markMacro,
         {{1, QStringLiteral("AB")}, {1, std::nullopt}}, marked(QStringLiteral("A"), s1),
         {QStringLiteral("宏|只接受第1个字符“A”")}},
        {"digit refused as macro", {s1}, 0, &ScriptLines::markMacro, {{1, QStringLiteral("5")}}, s1,
         {QStringLiteral("宏|宏“5”不合法！\n宏名只允许输入一个字母或汉字；1到9的数字用于设定标题。")}},
        {"duplicate warned, accepted", {marked(QStringLiteral("喆"), s2), s1}, 1, &ScriptLines::markMacro,
         {{1, QStringLiteral("喆")}}, marked(QStringLiteral("喆"), s1),
         {QStringLiteral("宏|宏“喆”重复定义，特此提示。")}},
        {"already marked", {marked(QStringLiteral("A"), s1)}, 0, &ScriptLines::markMacro, {},
         marked(QStringLiteral("A"), s1),
         {QStringLiteral("宏|本行已被标记为“A”，请先取消标记。\n(提示：页标题可直接作为宏展开)")}},
    };
    for (const Case& c : cases) {
        load(c.lines, {c.current}, c.current);
        answers(c.answers);
        (m.*c.command)();
        EXPECT_EQ(m.line(c.current), c.lineAfter) << c.name;
        EXPECT_EQ(boxTexts(), c.boxes) << c.name;
    }
}

TEST_F(RptcraftLines, UnmarkAndVoidAskForExpandedMacros)
{
    const QStringList lines = {QStringLiteral("A{x}"), QStringLiteral("1{y}"), QStringLiteral(" {@A@}"),
                               QString(), QStringLiteral(" 【注释：n】")};
    load(lines, {0, 1, 3, 4}, 0);
    // Answers are used up in the order of the boxes, and these come in line order.
    answers({{7, std::nullopt}, {6, std::nullopt}});   // A: keep it; the page title: give it up
    m.markVoid();
    EXPECT_EQ(m.lines(), (QStringList{QStringLiteral("A{x}"), QStringLiteral("'{y}"), QStringLiteral(" {@A@}"),
                                      QString(), QStringLiteral("'【注释：n】")}));
    // Two questions for four selected lines: the note is voided without asking, and the empty line
    // is passed over and stays empty.
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_EQ(common::shownBoxes().at(0).text, QStringLiteral("警告：\nA已被展开，若取消该标记会因找不到定义而出错。\n是否真的取消？"));
    EXPECT_EQ(common::shownBoxes().at(1).text, QStringLiteral("是否取消页标题？"));
}

TEST_F(RptcraftLines, ReferenceReports)
{
    const QStringList lines = {QStringLiteral(" {@B@}"), QStringLiteral("A{x}"), QStringLiteral("B{y}"),
                               QStringLiteral(" {@A@@B@}"), QStringLiteral("'{@B@}")};
    bool stopped = false;
    m.stopCapture = [&] { stopped = true; };
    load(lines, {3}, 3);
    m.do显示引用关系(1);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(m.selectedRows(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("引用关系|第4行共有效展开了2个宏")});

    load(lines, {2}, 2);
    m.do显示引用关系(0);
    EXPECT_EQ(m.selectedRows(), (QList<int>{0, 2, 3, 4}));
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_TRUE(common::shownBoxes().at(0).text.startsWith(QStringLiteral("共有1行非法展开宏B\n\n注意：")));
    EXPECT_EQ(common::shownBoxes().at(1).text, QStringLiteral("从第4行起，共有2行有效展开了宏B"));
}

TEST_F(RptcraftLines, SamePartSearches)
{
    // The lines differ from the first in one respect at a time: void mark, sheet, letter case of
    // the cell, or filter.
    const QStringList lines = {
        ins(QStringLiteral(" "), QStringLiteral("S"), QStringLiteral("A1"), QStringLiteral("x")),
        ins(QStringLiteral("'"), QStringLiteral("S"), QStringLiteral("A1")),
        ins(QStringLiteral(" "), QStringLiteral("T"), QStringLiteral("A1")),
        ins(QStringLiteral(" "), QStringLiteral("S"), QStringLiteral("a1")),
        ins(QStringLiteral(" "), QStringLiteral("S"), QStringLiteral("A1")),
        rs::groupEndLine(),
        ins(QStringLiteral(" "), QStringLiteral("T"), QStringLiteral("A1"), QStringLiteral("x")),
    };
    load(lines, {0}, 0);
    m.sameTarget();
    EXPECT_EQ(m.selectedRows(), (QList<int>{0, 1, 4}));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("相同目标|另有2个相同目标")});

    load(lines, {1}, 1);
    m.sameFilter();
    EXPECT_EQ(m.selectedRows(), (QList<int>{1, 2, 3, 4}));

    load(lines, {5}, 5);
    m.sameTarget();
    // A directive has no fields to compare. The search says so first and then still reports its
    // result, which is 0.
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("相同部分|语句不完整，找不到相同部分。"),
                                       QStringLiteral("相同目标|另有0个相同目标")}));

    load(lines, {}, -1);
    m.allDuplicateTargets();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("所有重复的目标|所有重复的目标查找完毕，共有2个目标重复")});
    EXPECT_EQ(m.current(), 3);
}

// Builds a script with the commands a user would run and reads it by the rule of the report
// output, so a directive written in a form the output does not know would show up as another kind.
TEST_F(RptcraftLines, ScriptBuiltByCommandsReadsBackThroughTheOutputRule)
{
    load({QString()}, {0}, 0);
    m.insertReportType();
    m.setLine(0, rs::reportTypeLine(false, 0));
    m.setCurrent(1);
    answers({{1, QStringLiteral("@A@ > 0")}});
    m.insertCondition();
    m.insertGroupEnd();
    m.setCurrent(3);
    m.setLine(3, rs::joinInstruction(QLatin1Char(' '), {QStringLiteral("日报"), QStringLiteral("B2")}));
    answers({{1, QStringLiteral("A")}});
    m.markMacro();
    m.insertPause();
    answers({{1, QStringLiteral("说明")}});
    m.insertNote();
    // Adds an empty line at the end and makes it current, so the end line goes in front of it and
    // the last kind is Skipped.
    m.insertRow(QString(), m.count());
    m.insertEnd();
    using K = rs::OutputKind;
    QList<K> kinds;
    for (const QString& l : m.lines())
        kinds.append(rs::outputKind(l));
    EXPECT_EQ(kinds, (QList<K>{K::ReportType, K::GroupEnd, K::Condition, K::Ignored, K::Pause, K::Instruction,
                               K::End, K::Skipped}));
    const auto out = rs::outputInstruction(m.line(5));
    EXPECT_EQ(m.line(5).left(1), QStringLiteral("A"));
    EXPECT_EQ(out.mark, QStringLiteral("A"));
    // Two fields were given when the line was made; the output still receives 13.
    EXPECT_EQ(out.fields.size(), 13);
    EXPECT_EQ(out.fields.value(1), QStringLiteral("B2"));
}
