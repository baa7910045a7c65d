#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrybarstate.h"
#include "velk6/entrybar/entrycellrouter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace velk6::entrybar;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

TEST(ListingGeometry, DesignedQuantities)
{
    // 10.5 points on a 1024 x 768 screen, 14 columns in a 15360-twip window.
    const ListingGeometry g = listingGeometry(10.5f, 1, 1, 1, 15360, 2, 14);
    EXPECT_EQ(g.rowHeight, 630);
    EXPECT_EQ(g.boxHeight, 285);
    EXPECT_EQ(g.columnWidth, 1074);
    EXPECT_EQ(g.boxDown, 285);
    EXPECT_EQ(g.barHeight, 1275);
    EXPECT_EQ(g.captionRect(16, 1), QRectF(195 + 1074, 15 + 630 - 10, 2148, 630));
    EXPECT_EQ(g.boxRect(16, 1).width(), 1074 * 2 - 60);
    const ListingGeometry two = listingGeometry(10.5f, 2, 1, 1, 15360, 1, 14);
    EXPECT_EQ(two.rowHeight, 315);
    EXPECT_EQ(two.boxRight, 537);
    EXPECT_EQ(itemMaxLength(u("结束时间"), 0), 19);
    EXPECT_EQ(itemMaxLength(u("油温_℃"), 10), 10);
    EXPECT_EQ(itemMaxLength(u("备注"), 0), 65535);
    EXPECT_EQ(itemMaxLength(u("备注"), 536870910), 65535);
    EXPECT_EQ(itemMaxLength(QString(), 0), 65535);
}

TEST(EntryBarItems, CopiesOfTheTemplatesPlacedLastToFirst)
{
    int argc = 0;
    QApplication app(argc, nullptr);
    QWidget window;
    window.resize(1024, 120);
    auto* bar = new QWidget(&window);
    bar->setObjectName(u("Picture3(2)"));
    bar->setGeometry(0, 0, 1024, 100);
    bar->setAutoFillBackground(true);

    EntryBarState state;
    state.listingColumns = 4;
    state.resize(8);
    state.itemFields = QStringList{QString(), u("罐号"), u("品名"), QString(), u("油温_℃"),
                                   u("时间"), u("液位_m"), QString(), QString()};
    state.itemSpans[2] = 1;
    EntryBarItems items(bar, state);
    struct ChangeLog : EntryCellEvents {
        QList<int> changed;
        void Text1_Change(int index) override { changed << index; }
    } log;
    EntryCellRouter router;
    router.setEvents(&log);
    items.setRouter(&router);
    QList<int>& changed = log.changed;

    const ListingGeometry g = listingGeometry(10.5f, 1, 1, 1, 15360, 2, 4);
    state.listingRebuilding = true;
    items.place(g, 10.5f, true);
    ASSERT_EQ(items.loadedCount(), 8);
    for (int i = 1; i <= 8; ++i) {
        items.label(i)->setText(state.itemFields[i]);
        items.text(i)->setText(state.itemFields[i].isEmpty() ? QString() : u("值%1").arg(i));
    }
    state.listingRebuilding = false;
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(bar->findChild<QLabel*>(u("Label1(0)"))->isHidden());
    // The template box, set up as it is first looked at, and the boxes made
    // from it carry the items' face.
    EXPECT_EQ(items.text(0)->font(), EntryBarItems::templateFont());
    EXPECT_EQ(items.text(3)->font().families(), EntryBarItems::templateFont().families());
    EXPECT_EQ(bar->findChild<QLineEdit*>(u("Text1(3)")), items.text(3));
    EXPECT_EQ(items.text(4)->maxLength(), 65535);   // a field's size is counted in bytes, by the box itself
    EXPECT_EQ(items.text(5)->maxLength(), 19);
    EXPECT_EQ(items.text(3)->maxLength(), 65535);

    // Item 2 spans item 3 and lies above it.
    const QPoint inThree = items.label(3)->geometry().center();
    QWidget* top = bar->childAt(inThree);
    EXPECT_TRUE(top == items.label(2) || top == items.text(2));

    // Programmatic changes run the change handling.
    items.text(6)->setText(u("2.5"));
    EXPECT_EQ(changed, QList<int>{6});

    // Fewer items unload the rest.
    state.resize(4);
    items.place(g, 12, false);
    EXPECT_EQ(items.loadedCount(), 4);
    EXPECT_EQ(bar->findChild<QLabel*>(u("Label1(5)")), nullptr);
    EXPECT_EQ(items.label(2)->text(), u("品名"));   // kept without clearing

    state.resize(8);
    items.place(g, 10.5f, false);
    for (int i = 1; i <= 8; ++i)
        items.label(i)->setText(state.itemFields[i]);
    window.show();
    // The picture goes to VELK_GRAB_DIR when it is set, else to a folder of its own.
    QTemporaryDir own;
    const QString folder = qEnvironmentVariableIsSet("VELK_GRAB_DIR") ? qEnvironmentVariable("VELK_GRAB_DIR") : own.path();
    EXPECT_TRUE(window.grab().save(QDir(folder).filePath(u("entrybar_items.png"))));
}

// A caption too long for its line even at the smallest size breaks into
// lines whose text area ends where the value box begins: the room its size
// was measured for (the frame's line is no part of the contents margins
// once the caption is fitted).
TEST(EntryBarItems, WrappedCaptionEndsAtItsBox)
{
    int argc = 0;
    QApplication app(argc, nullptr);
    QWidget window;
    window.resize(1024, 120);
    auto* bar = new QWidget(&window);
    bar->setGeometry(0, 0, 1024, 100);

    EntryBarState state;
    state.listingColumns = 14;
    state.resize(2);
    state.itemFields = QStringList{QString(), u("罐号"), u("品名")};
    EntryBarItems items(bar, state);
    const QString caption = u("这是一个很长很长的计量项目名称，一行放不下，要分成几行来显示才能看全");
    // One-line cells: the box takes the right half of the caption's line.
    items.place(listingGeometry(10.5f, 2, 1, 1, 15360, 2, 14), 10.5f, true);
    items.label(1)->setText(caption);
    items.fitTexts();
    QLabel* label = items.label(1);
    ASSERT_TRUE(label->wordWrap());
    ASSERT_EQ(label->frameWidth(), 1);
    EXPECT_EQ(label->x() + label->contentsRect().right() + 1, items.text(1)->x());
    // Two-line cells: the box lies under the caption, which keeps the cell's
    // width (not the box's few pixels of left margin, a thin bar on screen).
    items.place(listingGeometry(10.5f, 1, 1, 1, 15360, 2, 14), 10.5f, false);
    items.fitTexts();
    EXPECT_GE(label->contentsRect().width(), label->width() - 2 * label->frameWidth());
    EXPECT_LT(label->x() + label->contentsRect().left(), items.text(1)->x() + items.text(1)->width() / 2);
}

// The cells' font names only the families this machine has, and draws with
// the very face (and size) the whole list of Windows names and stand-ins
// gives, for Chinese and for Latin text alike.
TEST(EntryBarItems, TemplateFontIsTheFaceTheFullListChooses)
{
    int argc = 0;
    QApplication app(argc, nullptr);
    QFont full;
    full.setFamilies({u("宋体"), u("SimSun"), u("Noto Serif CJK SC")});
    full.setPointSizeF(10.5);
    const QFont font = EntryBarItems::templateFont();
    EXPECT_EQ(QFontInfo(font).family(), QFontInfo(full).family());
    EXPECT_EQ(font.pointSizeF(), 10.5);
    for (QFontDatabase::WritingSystem w : {QFontDatabase::SimplifiedChinese, QFontDatabase::Latin})
        EXPECT_EQ(QRawFont::fromFont(font, w).familyName(), QRawFont::fromFont(full, w).familyName()) << int(w);
    for (const QString& text : {u("罐号 长江19号"), u("0#柴油 12.5")})
        EXPECT_EQ(QFontMetrics(font).horizontalAdvance(text), QFontMetrics(full).horizontalAdvance(text)) << text.toStdString();
}

} // namespace
