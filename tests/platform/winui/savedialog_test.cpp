// The save dialogs' file name: a name typed without an extension takes the
// chosen filter's, by keys typed into the dialog as a clerk types them.
#include "platform/winui/widgets/onscreen.h"
#include "platform/winui/widgets/savedialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "winui_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Runs `answer` on the file dialog once it is up, then the dialog's own
// keys; the path the routine returned.
QString saveWith(const QStringList& filters, const QString& start, const std::function<void(QFileDialog&)>& answer)
{
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        answer(*dialog);
    });
    return winui::getSaveFileName(nullptr, QStringLiteral("另存为"), start, filters, nullptr,
                                  QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
}

void typeName(QFileDialog& dialog, const QString& name)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

TEST(SaveDialogTest, TheFilterGivesTheExtensionOfANameTypedWithoutOne)
{
    struct Case {
        const char* filter;
        const char* suffix;
    } const cases[] = {
        {"记录文档 (*.rcdf)", "rcdf"},
        {"模板 (rcdf.modl) (*.modl)", "modl"},
        {"Excel文档 (*.xlsx *.xls)", "xlsx"},
        {"报表文件 (*.xlsx;*.rdsl)", "xlsx"},
        {"*.pdf", "pdf"},
        {"所有文件 (*)", ""},
        {"所有文件 (*.*)", ""},
        {"工作簿 (*.xl?)", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(winui::filterSuffix(QString::fromUtf8(c.filter)), QString::fromUtf8(c.suffix)) << c.filter;
}

TEST(SaveDialogTest, ANameTypedWithoutAnExtensionIsSavedWithTheChosenFiltersOne)
{
    ensureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList filters{QStringLiteral("记录文档 (*.rcdf)"), QStringLiteral("Excel文档 (*.xlsx)"),
                              QStringLiteral("所有文件 (*)")};
    // The first filter's.
    EXPECT_EQ(saveWith(filters, dir.path(), [](QFileDialog& d) { typeName(d, QStringLiteral("receipt")); }),
              dir.filePath(QStringLiteral("receipt.rcdf")));
    // A name with an extension keeps it, whatever the filter.
    EXPECT_EQ(saveWith(filters, dir.path(), [](QFileDialog& d) { typeName(d, QStringLiteral("receipt.v2")); }),
              dir.filePath(QStringLiteral("receipt.v2")));
    // Another filter chosen in the dialog: its extension.
    EXPECT_EQ(saveWith(filters, dir.path(),
                       [](QFileDialog& d) {
                           auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                           ASSERT_NE(types, nullptr);
                           types->setFocus();
                           QTest::keyClick(types, Qt::Key_Down);
                           typeName(d, QStringLiteral("book"));
                       }),
              dir.filePath(QStringLiteral("book.xlsx")));
    // A filter of any file adds nothing.
    EXPECT_EQ(saveWith({QStringLiteral("所有文件 (*)")}, dir.path(), [](QFileDialog& d) { typeName(d, QStringLiteral("plain")); }),
              dir.filePath(QStringLiteral("plain")));
    // A proposed name in the start folder: the dialog opens on it.
    EXPECT_EQ(saveWith(filters, dir.filePath(QStringLiteral("Book1.rcdf")),
                       [](QFileDialog& d) {
                           auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                           ASSERT_NE(edit, nullptr);
                           EXPECT_EQ(edit->text(), QStringLiteral("Book1.rcdf"));
                           QTest::keyClick(edit, Qt::Key_Return);
                       }),
              dir.filePath(QStringLiteral("Book1.rcdf")));
    // Cancelled: nothing.
    EXPECT_EQ(saveWith(filters, dir.path(), [](QFileDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }), QString());
}

TEST(OnScreenTest, AFrameIsMovedInsideTheRoomTopLeftFirst)
{
    const QRect room(0, 0, 1024, 768);
    EXPECT_EQ(winui::frameInside(QRect(100, 100, 300, 200), room), QRect(100, 100, 300, 200));
    EXPECT_EQ(winui::frameInside(QRect(-10, -25, 300, 200), room), QRect(0, 0, 300, 200));
    EXPECT_EQ(winui::frameInside(QRect(900, 700, 300, 200), room), QRect(724, 568, 300, 200));
    EXPECT_EQ(winui::frameInside(QRect(50, 40, 900, 808), room), QRect(50, 0, 900, 768));
    EXPECT_EQ(winui::frameInside(QRect(50, 40, 1100, 900), room), QRect(0, 0, 1024, 768));
}

// A window no frame ever comes round (a window manager that frames nothing;
// here a frameless window), shown again and again and kept on the screen at
// each show as the preview and the boxes are, holds one watch for its frame,
// not one a show.
TEST(OnScreenTest, AWindowShownAgainKeepsOneWatchForItsFrame)
{
    ensureApplication();
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(300, 200);
    const auto watches = [&] { return window.children().size(); };
    window.show();
    winui::keepOnScreen(&window);
    QApplication::processEvents();
    const qsizetype once = watches();
    for (int i = 0; i < 20; ++i) {
        window.hide();
        window.show();
        winui::keepOnScreen(&window);
        QApplication::processEvents();
    }
    EXPECT_EQ(watches(), once);
}
