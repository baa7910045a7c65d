/*
 * Checks the pure conversions and measurements behind the edit bar, with no main window or
 * document. Stored text and committed values are compared with literals, layouts are computed in
 * twips from screen and window sizes, and line counts feed the box heights. Only the line count
 * needs a Qt application object.
 */
#include "velk6/entrybar/committext.h"
#include "velk6/entrybar/editbar.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

using namespace velk6::entrybar;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

TEST(CommitText, StoredForms)
{
    // Tab becomes character 29 and the CR LF pair character 28; a lone LF or CR stays as it is.
    EXPECT_EQ(storedEditText(u("a\tb\r\nc\nd\re")), u("a") + QChar(29) + u("b") + QChar(28) + u("c\nd\re"));
    EXPECT_EQ(shownEditText(storedEditText(u("a\tb\r\nc"))), u("a\tb\r\nc"));

    struct Case {
        const char* caption;
        const char* text;
        const char* stored;   // nullptr: Null
    } cases[] = {
        {"结束时间", "2009-03-07 23:05", "2009-3-7 23:5:0"},
        {"时间", "45000", "2023-3-15 0:0:0"},
        {"时间", "2009-3-7 08:03", "2009-3-7 8:3:0"},
        {"开始时间", "abc", "abc"},
        {"结束时间", "", nullptr},
        {"备注", "", ""},
        {"液位_m", "45000", "45000"},
        {"时间", "(切换时间  ——可按 Ctrl+t)", "(切换时间  ——可按 Ctrl+t)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty text is Null under 结束时间 but an empty string under 备注, and 45000 turns into a
        // date only under a time caption.
        const QVariant v = committedValue(u(c.caption), u(c.text));
        if (c.stored) {
            EXPECT_FALSE(v.isNull());
            EXPECT_EQ(v.toString(), u(c.stored));
        } else {
            EXPECT_TRUE(v.isNull());
        }
    }
    EXPECT_TRUE(isVesselCaption(u("表号／舱号")));
    EXPECT_FALSE(isVesselCaption(u("液位_m")));
}

TEST(EditBar, DesignedLayoutScalesWithScreenAndWindow)
{
    EditBarInput full{1280, 1024, 1280 * 15.0, 1875, 0};
    const auto m = edittingFormatLayout(full);
    EXPECT_DOUBLE_EQ(m[u("Text2")].left, 1875);
    EXPECT_DOUBLE_EQ(m[u("Text2")].top, 480);
    EXPECT_DOUBLE_EQ(m[u("Text2")].height, 600);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(m[QStringLiteral("Option1(%1)").arg(i)].left, 9000 + 1625 * i);
    EXPECT_DOUBLE_EQ(m[u("Check1")].left, 13750 * 1.25);

    // 7680 twips is half of 1024 * 15, so a group button is 650 wide here against a step of 1625
    // at 1.25 times.
    EditBarInput half{1024, 768, 1024 * 7.5, 1500, 300};
    const auto h = edittingFormatLayout(half);
    EXPECT_DOUBLE_EQ(h[u("Option1(1)")].left, 4250);
    EXPECT_DOUBLE_EQ(h[u("Option1(1)")].width, 650);
    EXPECT_DOUBLE_EQ(h[u("Text2")].height, 750);
    EXPECT_DOUBLE_EQ(h[u("Picture3(1)")].height, 1150);
    EXPECT_DOUBLE_EQ(h[u("Label2(3)")].top, 1000);

    EXPECT_EQ(groupButtonCaption(u("柴油，0#柴油，-10#柴油")), u("柴油..."));
    EXPECT_EQ(groupButtonCaption(u("原油")), u("原油"));
}

TEST(EditBar, AutoSizeCountsWrappedLines)
{
    int argc = 0;
    // Font measurement needs a live QGuiApplication.
    QGuiApplication app(argc, nullptr);
    QFont font;
    font.setPixelSize(18);
    EXPECT_EQ(displayedLineCount(u("a\r\nb\r\nc\r\nd"), font, 400), 4);
    const int wrapped = displayedLineCount(QString(60, u'字'), font, 200);
    EXPECT_GT(wrapped, 3);
    EXPECT_EQ(neededEditBoxPixels(4, 18), 92);
    // 3 * 16 + 20 = 68 pixels, times 15 twips gives 1020.
    EXPECT_DOUBLE_EQ(neededEditBoxTwips(3, 16, 20000), 1020);
    EXPECT_DOUBLE_EQ(neededEditBoxTwips(300, 16, 9000), 6000);
}

} // namespace
