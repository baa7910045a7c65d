// The report type dialog: the 行距 box's reading, the line 确定 writes, the
// preset of an existing settings line, and 取消.
#include "tests/common/menuinput.h"
#include "rptcraft/reporttype.h"
#include "rptcraft/viewhelp.h"
#include "rptcraft/scripteditor/scriptlines.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "qtprint.h"
#include "qtstream.h"
#include "testapp.h"

using namespace rptcraft;

namespace {
} // namespace

// The box corrects its text as it changes: a minus sign is dropped, a fraction is cut off and not
// rounded (2.7 gives 2), and text without a number gives 0. Values above 32767 stop there, even
// one of twenty digits that would overflow an integer.
TEST(ReportTypeDialog, RowsBoxReading)
{
    // Has to run before the dialog is built, since Qt widgets need an application object.
    testApp();
    ReportTypeDialog d;
    struct Case { QString typed, shown; };
    const Case cases[] = {{"-3", "3"}, {"2.7", "2"}, {"abc", "0"}, {"007", "7"}, {"", "0"},
                          {"32767", "32767"}, {"40000", "32767"}, {"99999999999999999999", "32767"}};
    for (const Case& c : cases) {
        d.rowsBox()->setText(c.typed);
        EXPECT_EQ(d.rowsBox()->text(), c.shown) << c.typed;
        // The tip is built from the corrected number, not from what was typed.
        EXPECT_EQ(d.rowsBox()->toolTip(), "账表中每个复页占用的行数 = " + c.shown);
    }
}

// insertReportType or modifyCurrent prepares the current line and the presets; editReportType then
// builds the dialog from them, lets the function passed in work on it, and takes the returned code
// as the button pressed.
TEST(ReportTypeDialog, LinesWrittenAndPresets)
{
    testApp();
    ScriptLines lines;
    lines.setLines({"a", "b"});
    // 插入报表类型 on a script without a settings line, 确定 at once.
    ASSERT_EQ(lines.insertReportType(), ScriptLines::Modify::ReportTypeDialog);
    // Set by hand because the insertion has already changed the script; the false expected below
    // must come from writing the line.
    lines.scriptSaved = true;
    EXPECT_TRUE(editReportType(lines, nullptr, [](ReportTypeDialog& d) {
        // The dialog is never shown here, so isVisible would be false in any case. isVisibleTo
        // tells whether the group would appear together with the dialog.
        EXPECT_FALSE(d.ledgerGroup()->isVisibleTo(&d));
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(lines.line(0), " 【设置：类型=报告单;】");
    EXPECT_FALSE(lines.scriptSaved);

    // 流水账 with 3.
    lines.setCurrent(0);
    ASSERT_EQ(lines.modifyCurrent(), ScriptLines::Modify::ReportTypeDialog);
    editReportType(lines, nullptr, [](ReportTypeDialog& d) {
        EXPECT_TRUE(d.reportButton()->isChecked());
        EXPECT_EQ(d.rowsBox()->text(), "0");   // the line has no 行距 part
        EXPECT_EQ(uitest::clicked(d.ledgerButton()), QString());
        EXPECT_TRUE(d.ledgerGroup()->isVisibleTo(&d));
        EXPECT_EQ(uitest::clicked(d.rowsBox()), QString());
        // Selects the preset 0 first, so that the typed 3 replaces it and does not join it.
        QTest::keyClick(d.rowsBox(), Qt::Key_A, Qt::ControlModifier);
        uitest::type(d.rowsBox(), QStringLiteral("3"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(lines.line(0), " 【设置：类型=流水账;行距=3;】");

    // Reopened on it: 流水账 with 3; the same line again still clears scriptSaved.
    lines.scriptSaved = true;
    lines.setCurrent(0);
    ASSERT_EQ(lines.modifyCurrent(), ScriptLines::Modify::ReportTypeDialog);
    editReportType(lines, nullptr, [](ReportTypeDialog& d) {
        EXPECT_TRUE(d.ledgerButton()->isChecked());
        EXPECT_EQ(d.rowsBox()->text(), "3");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(lines.line(0), " 【设置：类型=流水账;行距=3;】");
    EXPECT_FALSE(lines.scriptSaved);

    // 取消 changes nothing.
    lines.scriptSaved = true;
    // The other button is clicked before the dialog is rejected, to show that a choice made inside
    // it reaches neither the line nor scriptSaved.
    EXPECT_FALSE(editReportType(lines, nullptr, [](ReportTypeDialog& d) {
        EXPECT_EQ(uitest::clicked(d.reportButton()), QString());
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(lines.line(0), " 【设置：类型=流水账;行距=3;】");
    EXPECT_TRUE(lines.scriptSaved);
}

// The empty line is put in before the dialog opens, and rejecting the dialog does not take it out
// again.
TEST(ReportTypeDialog, CancelAfterInsertLeavesTheEmptyLine)
{
    testApp();
    ScriptLines lines;
    lines.setLines({"x"});
    ASSERT_EQ(lines.insertReportType(), ScriptLines::Modify::ReportTypeDialog);
    editReportType(lines, nullptr, [](ReportTypeDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(lines.lines(), (QStringList{"", "x"}));
}

TEST(ViewCommands, FontToggleAndAboutText)
{
    testApp();
    QWidget list;
    QFont f = list.font();
    // 9 goes to 12 and 12 goes back to 9. A size that is neither, such as 10.5, goes to 9 and so
    // joins the cycle.
    for (const auto& [from, to] : {std::pair{9.0, 12.0}, {12.0, 9.0}, {10.5, 9.0}}) {
        f.setPointSizeF(from);
        list.setFont(f);
        toggleListFont(&list);
        EXPECT_EQ(list.font().pointSizeF(), to) << from;
    }
    // The text is split at line feeds and checked by line index. value gives an empty string for a
    // missing line, so a shorter text fails the comparison and does not abort the run.
    const QStringList about = aboutText(5, 0, 12).split(QChar(10));
    EXPECT_EQ(about.value(1), "　　版本：5.0.12");
    EXPECT_EQ(about.value(7), "　　报表指令格式为：");
    EXPECT_FALSE(openHelp());   // no help file in the program folder: nothing happens
}
