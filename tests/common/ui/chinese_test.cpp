// The standard dialogs in Chinese: Qt's own translations loaded as every
// program loads them, the common input boxes' buttons, the file dialog's
// filters, and texts with control characters as a box shows them. Run under
// the offscreen platform and, by a second ctest entry, under X11 (Xvfb).
#include "common/filefilters.h"
#include "common/fontfamilies.h"
#include "common/fittext.h"
#include "common/msgbox.h"
#include "common/qttranslations.h"
#include "common/showntext.h"
#include "platform/winui/programfolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "velk6";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        common::loadQtTranslations(*a);
        return a;
    }();
    return *app;
}

// Runs look(dialog) on the first top-level dialog of type D that shows up
// while show() runs, then closes it.
template <class D>
void whileShown(const std::function<void()>& show, const std::function<void(D&)>& look, bool* seen)
{
    *seen = false;
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
                timer->stop();
                *seen = true;
                look(*d);
                d->reject();
                return;
            }
    });
    timer->start();
    show();
    timer->stop();
    timer->deleteLater();
}

QStringList buttonTexts(QWidget& dialog)
{
    QStringList texts;
    if (auto* box = dialog.findChild<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            texts << b->text().remove(u'&');
    texts.sort();
    return texts;
}

class Chinese : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        ASSERT_TRUE(dir.isValid());
        winui::setProgramFolder(dir.path());
        common::setProfile(common::velk6Profile([] { return std::optional<QString>(QString()); }));
        common::clearScript();
    }
    void TearDown() override { winui::setProgramFolder({}); }
    QTemporaryDir dir;
};

TEST_F(Chinese, TranslationsAreInstalled)
{
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

// Every input box of the common module: the logged one of myMsgBox, the
// plain one and the secret one.
TEST_F(Chinese, InputBoxesShowChineseButtons)
{
    const QStringList expected {QStringLiteral("取消"), QStringLiteral("确定")};
    const std::function<void()> boxes[] = {
        [] { common::myMsgBox(nullptr, QStringLiteral("批次号："), QStringLiteral("输入"), -1); },
        [] { common::plainInputBox(nullptr, QStringLiteral("名称："), QStringLiteral("改名")); },
        [] { common::secretInputBox(nullptr, QStringLiteral("口令："), QStringLiteral("口令")); },
    };
    for (const auto& show : boxes) {
        bool seen = false;
        QStringList texts;
        whileShown<QInputDialog>(show, [&](QInputDialog& d) { texts = buttonTexts(d); }, &seen);
        ASSERT_TRUE(seen);
        EXPECT_EQ(texts, expected);
    }
}

// A file dialog with the filters of a Windows dialog shows each description
// once, as written, opens in the folder given, and speaks Chinese.
TEST_F(Chinese, FileDialogShowsEachFilterOnceInChinese)
{
    const QChar nul(0);
    const QString filter = QStringLiteral("Excel文档 (*.xlsx)") + nul + QStringLiteral("*.xlsx") + nul
                           + QStringLiteral("记录文档(*.rcdf)") + nul + QStringLiteral("*.rcdf") + nul
                           + QStringLiteral("所有文件(*.*)") + nul + QStringLiteral("*.*") + nul + nul;
    const QStringList filters = common::qtNameFilters(filter);
    ASSERT_EQ(filters.size(), 3);
    bool seen = false;
    QStringList shown, buttons, labels;
    QString folder;
    whileShown<QFileDialog>(
        [&] {
            QFileDialog::getOpenFileName(nullptr, QStringLiteral("打开"), dir.path(), filters.join(QStringLiteral(";;")),
                                         nullptr, common::kFilterOptions);
        },
        [&](QFileDialog& d) {
            if (auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                for (int i = 0; i < types->count(); ++i)
                    shown << types->itemText(i);
            buttons = buttonTexts(d);
            for (QLabel* l : d.findChildren<QLabel*>())
                if (l->isVisible())
                    labels << l->text().remove(u'&');
            folder = d.directory().absolutePath();
        },
        &seen);
    ASSERT_TRUE(seen);
    EXPECT_EQ(shown, (QStringList {QStringLiteral("Excel文档 (*.xlsx)"), QStringLiteral("记录文档(*.rcdf)"),
                                   QStringLiteral("所有文件(*.*)")}));
    EXPECT_EQ(buttons, (QStringList {QStringLiteral("取消"), QStringLiteral("打开(O)")}));
    for (const QString& l : labels)
        for (const char* english : {"Look in", "File name", "Files of type"})
            EXPECT_FALSE(l.contains(QLatin1String(english))) << l.toStdString();
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
}

TEST(ShownText, ControlCharactersShowAsNothing)
{
    const QString note = QStringLiteral("张三") + QChar(1) + QStringLiteral("2026-3-4");
    EXPECT_EQ(common::shownText(note), QStringLiteral("张三2026-3-4"));
    EXPECT_EQ(common::shownText(QStringLiteral("甲\n乙\r\n丙")), QStringLiteral("甲\n乙\r\n丙"));
    EXPECT_EQ(common::shownLine(QStringLiteral(" 非主线 \n无汇总记录！")), QStringLiteral(" 非主线  无汇总记录！"));
    EXPECT_EQ(common::shownLine(QStringLiteral("a\r\nb\rc") + QChar(7)), QStringLiteral("a b c"));
    // In place: the same length, so that a selection in the shown text is one in the text.
    const QString line = QStringLiteral("{表1}") + QChar(7) + QStringLiteral("{A1}");
    const QString inPlace = common::shownInPlace(line);
    EXPECT_EQ(inPlace.size(), line.size());
    EXPECT_EQ(inPlace.indexOf(QStringLiteral("{A1}")), line.indexOf(QStringLiteral("{A1}")));
    EXPECT_FALSE(inPlace.contains(QChar(7)));
}

// The box shows a control character as nothing and never reads its text as markup.
// A family list without the families this machine lacks chooses the font
// the whole list chooses; a list of missing families alone stays as it is.
TEST_F(Chinese, FamilyListsKeepTheFontTheyChoose)
{
    // An installed family other than the default, named without a foundry.
    QString installed;
    for (const QString& f : QFontDatabase::families())
        if (installed.isEmpty() && !f.contains(u'[') && f != QFontInfo(QFont()).family())
            installed = f;
    ASSERT_FALSE(installed.isEmpty());
    const QStringList lists[] = {
        {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("没有这种字体"), installed},
        {installed, QStringLiteral("没有这种字体")},
    };
    for (const QStringList& list : lists) {
        QFont whole, kept;
        whole.setFamilies(list);
        kept.setFamilies(common::installedFamilies(list));
        EXPECT_EQ(QFontInfo(kept).family(), QFontInfo(whole).family()) << list.join(u',').toStdString();
        EXPECT_FALSE(common::installedFamilies(list).contains(QStringLiteral("没有这种字体")));
    }
    const QStringList missing = {QStringLiteral("没有这种字体"), QStringLiteral("也没有")};
    EXPECT_EQ(common::installedFamilies(missing), missing);
}

TEST_F(Chinese, MessageBoxShowsItsTextPlain)
{
    const QString text = QStringLiteral("文档被<b>张三</b>") + QChar(1) + QStringLiteral("独占");
    bool seen = false;
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    whileShown<QMessageBox>([&] { common::myMsgBox(nullptr, text, QStringLiteral("文档信息"), common::Information); },
                            [&](QMessageBox& b) {
                                shown = b.text();
                                format = b.textFormat();
                            },
                            &seen);
    ASSERT_TRUE(seen);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("文档被<b>张三</b>独占"))) << shown.toStdString();
}

} // namespace

namespace {

// The width a title takes in a title bar: its text in bold, the window icon
// and the close button.
int titleNeeds(const QWidget& box)
{
    QFont bold = box.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 60;
}

} // namespace

// A title wider than the box's text: the box grows until the title shows
// whole; a title longer than the screen makes the box no wider than the screen.
TEST_F(Chinese, BoxesAreWideEnoughForTheirTitle)
{
    const QString longTitle = QStringLiteral("高级.任务删除：罐收发油单与批次汇总表的打印任务设定（高级）");
    const int screen = QGuiApplication::primaryScreen()->geometry().width();
    struct Seen {
        int width = 0, needs = 0;
        QString title;
    };
    auto messageBox = [&](const QString& title) {
        Seen s;
        bool seen = false;
        whileShown<QMessageBox>([&] { common::myMsgBox(nullptr, QStringLiteral("是"), title, common::Information); },
                                [&](QMessageBox& b) {
                                    // Under X the window manager's word on a newly mapped
                                    // window's size may come after the box has widened
                                    // itself: the width it settles at is the one seen.
                                    (void)QTest::qWaitFor([&] { return b.width() >= titleNeeds(b); }, 5000);
                                    s = {b.width(), titleNeeds(b), b.windowTitle()};
                                    if (const QString grabs = qEnvironmentVariable("VELK_GRAB_DIR"); !grabs.isEmpty())
                                        b.grab().save(grabs + QStringLiteral("/titled-box-%1.png").arg(b.width()));
                                },
                                &seen);
        EXPECT_TRUE(seen);
        return s;
    };
    const Seen wide = messageBox(longTitle);
    EXPECT_EQ(wide.title, longTitle);
    EXPECT_GE(wide.width, wide.needs);
    EXPECT_LE(wide.width, screen);

    const Seen huge = messageBox(longTitle.repeated(8));
    EXPECT_LE(huge.width, screen);
    EXPECT_GE(huge.width, screen * 9 / 10);

    // A short title leaves the box as its text makes it.
    const Seen small = messageBox(QStringLiteral("打印"));
    EXPECT_LT(small.width, wide.width);

    // The input boxes, logged (myMsgBox's) and unlogged, grow the same way.
    const std::function<void()> inputs[] = {
        [&] { common::plainInputBox(nullptr, QStringLiteral("名称："), longTitle); },
        [&] { common::myMsgBox(nullptr, QStringLiteral("批次号："), longTitle, -1); },
    };
    for (const auto& show : inputs) {
        bool seen = false;
        Seen input;
        whileShown<QInputDialog>(show,
                                 [&](QInputDialog& d) {
                                     input = {d.width(), titleNeeds(d), d.windowTitle()};
                                     if (const QString grabs = qEnvironmentVariable("VELK_GRAB_DIR"); !grabs.isEmpty())
                                         d.grab().save(grabs + QStringLiteral("/titled-input-%1.png").arg(d.labelText().size()));
                                 },
                                 &seen);
        ASSERT_TRUE(seen);
        EXPECT_EQ(input.title, longTitle);
        EXPECT_GE(input.width, input.needs);
    }
}

// A caption shrunk to its room gets the largest of the half-point sizes from
// its font's own down to the least that fits, as walking down one half point
// at a time finds it, and the least size when none fits.
TEST_F(Chinese, CaptionShrinksToTheLargestSizeThatFits)
{
    struct Case {
        const char* text;
        double points;
        double minPoints;
        double room;   // below 0: the width at -room points, less one pixel
    };
    const Case cases[] = {
        {"录入内容替换：", 9, 6, 60},   {"录入内容替换：", 9, 6, 1},    {"录入内容替换：", 9, 6, 1000},
        {"录入内容替换：", 9, 6, -7.5}, {"录入内容替换：", 9, 6, -8.5}, {"重新计算(&R)", 12, 6, 40},
        {"A&&B 总计", 10.5, 6.2, 35},   {"罐号", 5, 6, 2},              {"汽油罐区 1 号", 20, 8, -9},
        {"", 9, 6, 0},                  {"编号", 9, 6, -1},
    };
    QWidget probe;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QString shown = text;
        shown.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
        QFont base = probe.font();
        base.setPointSizeF(c.points);
        auto widthAt = [&](double points) {
            QFont f = base;
            f.setPointSizeF(points);
            return QFontMetrics(f).horizontalAdvance(shown);
        };
        const int room = c.room >= 0 ? int(c.room) : widthAt(-c.room) - 1;
        // The expected size, one half point at a time.
        double expected = c.points;
        while (expected > c.minPoints && widthAt(expected) > room)
            expected = std::max(c.minPoints, expected - 0.5);

        QLabel label;
        label.setFont(base);
        const bool fits = common::shrinkFontToFit(&label, text, room, c.minPoints);
        EXPECT_DOUBLE_EQ(label.font().pointSizeF(), expected) << c.text << " room " << room;
        EXPECT_EQ(fits, widthAt(expected) <= room) << c.text << " room " << room;
        EXPECT_EQ(label.font().family(), base.family());
    }
    EXPECT_FALSE(common::shrinkFontToFit(nullptr, QStringLiteral("x"), 10));
}
