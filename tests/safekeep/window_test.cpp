// safekeep's window on scripted boxes: the start of either mode, the type
// and file ticks, the path box, the copy with its boxes, and the notice
// sent at closing.
#include "tests/common/filesizelimit.h"
#include "tests/common/menuinput.h"
#include "tests/common/replylistener.h"
#include "safekeep/form10.h"

#include "common/msgbox.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The limit of a wait for the window's work after its start (the listing
// behind the start box): it only bounds a failure, on any machine and under
// the sanitizers.
constexpr int kWaitMs = 60000;

using common::ScriptedAnswer;
using safekeep::Mode;

class Safekeep : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "safekeep_window_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        ASSERT_TRUE(root.isValid());
        program = root.filePath(QStringLiteral("program"));
        other = root.filePath(QStringLiteral("other"));
        QDir().mkpath(program);
        QDir().mkpath(other);
        // The dialog log goes beside the program folder, out of the lists.
        winui::setProgramFolder(root.path());
        common::setProfile(common::companionProfile(QStringLiteral("《数据备份》")));
        common::scriptAnswers({});
        listener = std::make_unique<testsupport::ReplyListener>();
        ASSERT_TRUE(listener->listening()) << listener->error().toStdString();
    }
    void TearDown() override
    {
        form.reset();
        listener.reset();
        common::clearScript();
        winui::setProgramFolder(QString());
    }
    static void put(const QString& folder, const QString& name, const QByteArray& bytes = "x")
    {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The window as velk6's start shows it; its first activation shows the
    // start box.
    void open(Mode mode)
    {
        form = std::make_unique<safekeep::Form10>(mode, program);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 3000));
        // The start box follows the window's first paint.
        ASSERT_TRUE(QTest::qWaitFor([] { return !common::shownBoxes().isEmpty(); }, kWaitMs));
        QApplication::processEvents();
    }
    // A path pasted over the path box's text, then the box left with Tab.
    void typePath(const QString& path)
    {
        EXPECT_EQ(uitest::clicked(form->Text1), QString());
        QTest::keyClick(form->Text1, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(path);
        if (path.isEmpty())
            QTest::keyClick(form->Text1, Qt::Key_Delete);
        else
            QTest::keyClick(form->Text1, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(form->Text1, Qt::Key_Tab);
        QApplication::processEvents();
    }
    static void tick(QWidget* box) { EXPECT_EQ(uitest::clicked(box), QString()) << box->objectName().toStdString(); }
    QStringList boxes() const
    {
        QStringList out;
        for (const common::ShownBox& b : common::shownBoxes())
            out << b.title + QLatin1Char('|') + b.text;
        return out;
    }

    QTemporaryDir root;
    QString program, other;
    std::unique_ptr<safekeep::Form10> form;
    // velk6's end of the channel, where the window's notice arrives.
    std::unique_ptr<testsupport::ReplyListener> listener;
    QStringList notices() const { return listener->texts(); }
};

TEST_F(Safekeep, ExportStartListsEveryCoveredFileTicked)
{
    for (const char* name : {"flist.dat", "doc.rcdf", "r.xlsx", "r.rdsl", "lone.xlsx", "3.tmp", "3.top", "usercdf.tmp",
                             "Options.dat", "s.cp", "tkdt6.tkb", "velk6", "d0.dll"})
        put(program, QString::fromUtf8(name));
    open(Mode::Export);
    EXPECT_EQ(form->windowTitle().left(6), QStringLiteral("数据导出 V"));
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("数据导出|请关闭正在使用中的数据文件，否则数据导出可能会失败。")});
    EXPECT_EQ(form->listedEntries(), (QStringList {"flist.dat", "doc.rcdf", "r.xlsx", "Options.dat", "s.cp", "3.tmp", "tkdt6.tkb"}));
    EXPECT_EQ(form->tickedEntries(), form->listedEntries());
    EXPECT_EQ(form->Check2->checkState(), Qt::Checked);
    EXPECT_EQ(form->Check3->checkState(), Qt::Checked);
    EXPECT_EQ(form->countText(), QStringLiteral("已选 7 个，  总共 7 个"));
    EXPECT_FALSE(form->Command1->isEnabled());
    EXPECT_TRUE(form->SSTab1->isHidden());
    EXPECT_TRUE(form->Label7->text().startsWith(QStringLiteral("请指定目标路径......")));
}

// Counts the paint events a widget has had.
class PaintCount : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// The start box comes once the window has been painted: the window is up
// before the box is made, and a close that comes first sends the one notice
// and leaves no box to answer.
TEST_F(Safekeep, StartBoxFollowsTheWindowsFirstPaint)
{
    put(program, QStringLiteral("flist.dat"));
    PaintCount count;
    int paintsAtBox = -1;
    common::setBoxHook([&](const common::ShownBox&) {
        paintsAtBox = count.paints;
        return ScriptedAnswer {};
    });
    form = std::make_unique<safekeep::Form10>(Mode::Export, program);
    form->installEventFilter(&count);
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return paintsAtBox >= 0; }, kWaitMs));
    common::setBoxHook({});
    EXPECT_GT(paintsAtBox, 0);
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("数据导出|请关闭正在使用中的数据文件，否则数据导出可能会失败。")});
    EXPECT_EQ(form->listedEntries(), QStringList {QStringLiteral("flist.dat")});

    // Closed as soon as it is shown, before any event reached it.
    form = std::make_unique<safekeep::Form10>(Mode::Export, program);
    common::scriptAnswers({});
    form->show();
    form->close();
    QTest::qWait(50);
    EXPECT_EQ(notices(), QStringList {QString(QChar(4))});
    EXPECT_TRUE(common::shownBoxes().isEmpty());
}

// A path typed in the moment between the window's first paint and its
// start box is kept: once the box is answered, leaving the path box sets
// the folder over the list the start built.
TEST_F(Safekeep, PathTypedBeforeTheStartBoxIsKept)
{
    put(program, QStringLiteral("flist.dat"));
    form = std::make_unique<safekeep::Form10>(Mode::Export, program);
    form->show();
    QTest::keyClicks(form->Text1, other);
    ASSERT_TRUE(common::shownBoxes().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([] { return !common::shownBoxes().isEmpty(); }, kWaitMs));
    EXPECT_EQ(form->Text1->text(), other);
    QTest::keyClick(form->Text1, Qt::Key_Tab);
    EXPECT_TRUE(form->Command1->isEnabled());
    ASSERT_TRUE(form->SSTab1 && form->SSTab1->isVisible());
    EXPECT_EQ(form->tickedEntries(), QStringList {QStringLiteral("flist.dat")});
}

TEST_F(Safekeep, TypeAndFileTicksKeepTheAllBoxesInStep)
{
    for (const char* name : {"flist.dat", "Options.dat", "a.cp", "b.cp", "name.dat"})
        put(program, QString::fromUtf8(name));
    open(Mode::Export);
    typePath(other);   // the ticks are on the tab control a target folder shows
    tick(form->Check1[4]);   // 选项.方案 cleared
    EXPECT_EQ(form->listedEntries(), (QStringList {"flist.dat", "name.dat"}));
    EXPECT_EQ(form->Check2->checkState(), Qt::PartiallyChecked);
    tick(form->Check1[4]);
    EXPECT_EQ(form->Check2->checkState(), Qt::Checked);
    EXPECT_EQ(form->listedEntries(), (QStringList {"flist.dat", "name.dat", "Options.dat", "a.cp", "b.cp"}));

    EXPECT_EQ(uitest::toggledTick(form->List1, 0), QString());
    EXPECT_EQ(form->Check3->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(form->countText(), QStringLiteral("已选 4 个，  总共 5 个"));
    tick(form->Check3);
    EXPECT_EQ(form->tickedEntries().size(), 5);
    tick(form->Check3);
    EXPECT_TRUE(form->tickedEntries().isEmpty());
    // A type ticked while the files are cleared adds its entries clear.
    tick(form->Check1[0]);
    tick(form->Check1[0]);
    EXPECT_TRUE(form->tickedEntries().isEmpty());

    tick(form->Check2);   // all types off
    EXPECT_TRUE(form->listedEntries().isEmpty());
    for (const auto* b : form->Check1)
        EXPECT_EQ(b->checkState(), Qt::Unchecked);
}

TEST_F(Safekeep, PathBoxChecksWhatIsTyped)
{
    open(Mode::Import);
    typePath(QStringLiteral("  "));
    EXPECT_EQ(form->Label7->text(), QStringLiteral("\n\n请指定路径！"));
    const QString missing = root.filePath(QStringLiteral("无此处"));
    typePath(missing);
    EXPECT_EQ(form->Label7->text(), QStringLiteral("\n\n没找到这个路径：   ") + missing);
    EXPECT_FALSE(QFileInfo::exists(missing)) << "an import never makes the folder";
    typePath(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    EXPECT_TRUE(form->Label7->text().startsWith(QStringLiteral("\n\n没找到这个路径：")));
    EXPECT_FALSE(form->Command1->isEnabled());

    // Blanks and line breaks around a real folder are cleaned off.
    put(other, QStringLiteral("flist.dat"));
    put(other, QStringLiteral("sqd.dat"));
    typePath(QStringLiteral(" \r\n") + other + QStringLiteral("\r\n "));
    EXPECT_EQ(form->Text1->text(), other);
    EXPECT_TRUE(form->Command1->isEnabled());
    EXPECT_FALSE(form->SSTab1->isHidden());
    EXPECT_EQ(form->listedEntries(), (QStringList {"flist.dat", "sqd.dat"}));
    EXPECT_EQ(form->File1->count(), 2);
    EXPECT_EQ(form->File1->toolTip(), QStringLiteral("包含2个文件"));
}

TEST_F(Safekeep, ExportOffersToMakeAMissingFolder)
{
    open(Mode::Export);
    const QString target = root.filePath(QStringLiteral("备份"));
    common::scriptAnswers({ScriptedAnswer {2}});
    typePath(target);
    EXPECT_EQ(boxes().last(), QStringLiteral("数据备份|建立目标文件夹 “ ") + target + QStringLiteral(" ” ？"));
    EXPECT_EQ(form->Label7->text(), QStringLiteral("\n\n没找到这个路径：   ") + target);
    common::scriptAnswers({ScriptedAnswer {1}});
    typePath(target);
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(form->Command1->isEnabled());
}

TEST_F(Safekeep, ImportCopiesAndTheNoticeAsksToReload)
{
    put(other, QStringLiteral("flist.dat"), "list");
    put(other, QStringLiteral("Options.dat"), "options");
    put(other, QStringLiteral("name.dat"), "names");
    open(Mode::Import);
    typePath(other);
    ASSERT_EQ(form->tickedEntries().size(), 3);

    // Cancel at any of the boxes copies nothing.
    for (int at = 0; at < 2; ++at) {
        QList<ScriptedAnswer> answers;
        for (int i = 0; i < at; ++i)
            answers << ScriptedAnswer {1};
        answers << ScriptedAnswer {2};
        common::scriptAnswers(answers);
        EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1")), QString());
        EXPECT_FALSE(QFile::exists(program + QStringLiteral("/name.dat"))) << at;
    }
    common::scriptAnswers({ScriptedAnswer {1}, ScriptedAnswer {1}, ScriptedAnswer {1}, ScriptedAnswer {1}});
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1")), QString());
    const QStringList shown = boxes().mid(boxes().size() - 4);
    EXPECT_EQ(shown[1], QStringLiteral("数据导入|导入3个数据文件后，同名数据将被替换。\n继续吗？"));
    EXPECT_EQ(shown[2], QStringLiteral("数据导入|强烈建议导入前做好现有数据备份。\n现在立即导入吗？"));
    EXPECT_EQ(shown[3], QStringLiteral("数据导入|数据导入完成3个"));
    EXPECT_EQ(form->reloadFlags(), 3);

    common::scriptAnswers({ScriptedAnswer {6}});
    form->close();
    EXPECT_EQ(boxes().last(), QStringLiteral("数据导入|导入了常用文档列表、选项设置，是否立即更新？"));
    EXPECT_EQ(notices(), QStringList {QString(QChar(4)) + QStringLiteral("18")});
}

TEST_F(Safekeep, SecondImportWithoutTheListResetsTheFlags)
{
    put(other, QStringLiteral("flist.dat"), "list");
    put(other, QStringLiteral("sqr.dat"), "owners");
    open(Mode::Import);
    typePath(other);
    common::scriptAnswers({ScriptedAnswer {1}, ScriptedAnswer {1}, ScriptedAnswer {1}, ScriptedAnswer {1}});
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1")), QString());
    EXPECT_EQ(form->reloadFlags(), 1);
    EXPECT_EQ(uitest::toggledTick(form->List1, 0), QString());
    common::scriptAnswers({ScriptedAnswer {1}, ScriptedAnswer {1}, ScriptedAnswer {1}, ScriptedAnswer {1}});
    EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1")), QString());
    EXPECT_EQ(form->reloadFlags(), 0);
    const qsizetype before = common::shownBoxes().size();
    form->close();
    EXPECT_EQ(common::shownBoxes().size(), before) << "nothing asked";
    EXPECT_EQ(notices(), QStringList {QString(QChar(4))});
}

TEST_F(Safekeep, FailureLineReplacesTheCompletionBox)
{
    // by.dat is too large for the room left on the disk.
    for (const char* name : {"sqr.dat", "sqd.dat", "name.dat", "gxdat.dat"})
        put(program, QString::fromLatin1(name), "new");
    put(program, QStringLiteral("by.dat"), QByteArray(64 << 10, 'b'));
    put(other, QStringLiteral("by.dat"), "old");
    open(Mode::Export);
    typePath(other);
    common::scriptAnswers({ScriptedAnswer {1}, ScriptedAnswer {1}, ScriptedAnswer {1}});
    {
        const testfiles::FileSizeLimit room(16 << 10);
        EXPECT_EQ(uitest::clicked(*form, QStringLiteral("Command1")), QString());
    }
    const common::ShownBox& last = common::shownBoxes().last();
    EXPECT_EQ(last.title, QStringLiteral("数据导出"));
    EXPECT_EQ(last.style, 64);
    EXPECT_TRUE(last.text.startsWith(QStringLiteral("“by.dat”导出失败，"))) << last.text.toStdString();
    EXPECT_FALSE(last.text.contains(QStringLiteral("完成")));
    QFile kept(other + QStringLiteral("/by.dat"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    form->close();
    EXPECT_EQ(notices(), QStringList {QString(QChar(4))}) << "an export asks nothing";
}

} // namespace

TEST_F(Safekeep, HoveringAnEntryShowsItsFileAndTheTabControlHidesIt)
{
    put(program, QStringLiteral("Options.dat"));
    open(Mode::Export);
    form->SSTab1->show();
    const auto move = [](QWidget* over, QPoint at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), over->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(over, &event);
    };
    ASSERT_GT(form->List1->count(), 0);
    const QRect first = form->List1->visualItemRect(form->List1->item(0));
    move(form->List1->viewport(), first.center());
    EXPECT_EQ(form->List1->toolTip(), QStringLiteral("1:Options.dat"));
    EXPECT_TRUE(form->LabelFile->text().startsWith(QStringLiteral("数据文件信息:")));
    EXPECT_FALSE(form->LabelFile->isHidden());
    // the page around the list, then the tabs themselves
    move(form->SSTab1->widget(0), QPoint(1, 1));
    EXPECT_TRUE(form->LabelFile->isHidden());
    move(form->List1->viewport(), first.center());
    EXPECT_FALSE(form->LabelFile->isHidden());
    move(form->SSTab1->tabBar(), QPoint(1, 1));
    EXPECT_TRUE(form->LabelFile->isHidden());
}

// 浏览 opens the folder browser at the folder in the path box (the program
// folder when the box names none), never at the process's working folder.
TEST_F(Safekeep, BrowseStartsAtThePathBoxFolder)
{
    open(Mode::Import);
    const struct {
        QString typed, start;
    } cases[] = {{other, other}, {QString(), program}, {root.filePath(QStringLiteral("没有")), program}};
    for (const auto& c : cases) {
        typePath(c.typed);
        QString seen;
        QTimer::singleShot(50, [&] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                seen = d->directory().absolutePath();
                d->reject();
            }
        });
        EXPECT_EQ(uitest::clicked(form->Command3), QString());
        EXPECT_EQ(seen, QDir(c.start).absolutePath()) << c.typed.toStdString();
    }
}

namespace {

// The other folder's page, a file clicked: its panel "文件信息" with the
// file's facts.
TEST_F(Safekeep, PictureOfTheOtherFoldersPage)
{
    put(other, QStringLiteral("flist.dat"), QByteArray(2048, 'x'));
    put(other, QStringLiteral("油库.rcdf"), QByteArray(4096, 'x'));
    open(Mode::Import);
    typePath(other);
    ASSERT_FALSE(form->SSTab1->isHidden());
    QTabBar* tabs = form->SSTab1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(form->SSTab1->currentIndex(), 1);
    ASSERT_GT(form->File1->count(), 0);
    EXPECT_EQ(uitest::clickedEntry(form->File1, 0), QString());
    EXPECT_TRUE(form->FrameInfo->text().startsWith(QStringLiteral("文件大小"))) << form->FrameInfo->text().toStdString();
    // The window has a fixed size: one picture serves every screen.
    const QImage image = form->grab().toImage();
    EXPECT_EQ(image.size(), form->size());
    if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty())
        image.save(out + QStringLiteral("/safekeep_other.png"));
}

// The window at its start (the instructions in place of the tab control)
// and with a target folder set (the types and files): the tab control is
// made only when the window first needs it, and the pictures are those of
// a window that had it from the start. Tab moves from 浏览 into the tab
// control and on to 确定, as in a window built in one go.
TEST_F(Safekeep, PicturesOfTheStartAndOfTheTypesPage)
{
    put(program, QStringLiteral("flist.dat"));
    put(program, QStringLiteral("油库.rcdf"));
    open(Mode::Export);
    ASSERT_TRUE(form->SSTab1 == nullptr || form->SSTab1->isHidden());
    const QImage start = form->grab().toImage();
    EXPECT_EQ(start.size(), form->size());
    typePath(other);
    ASSERT_FALSE(form->SSTab1->isHidden());
    const QImage types = form->grab().toImage();
    if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty()) {
        start.save(out + QStringLiteral("/safekeep_start.png"));
        types.save(out + QStringLiteral("/safekeep_types.png"));
    }
    QWidget* tabs = form->SSTab1;
    form->Command3->setFocus();
    QTest::keyClick(form->Command3, Qt::Key_Tab);
    EXPECT_TRUE(tabs->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == tabs)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    QWidget* last = QApplication::focusWidget();
    for (int i = 0; i < 40 && tabs->isAncestorOf(last); ++i) {
        QTest::keyClick(last, Qt::Key_Tab);
        last = QApplication::focusWidget();
    }
    EXPECT_EQ(last, form->Command1) << (last ? last->objectName().toStdString() : "none");
}

} // namespace
