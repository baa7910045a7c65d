// SIGTERM in a companion: a box that is up when it arrives closes, later
// boxes are not shown, the window closes as the user would close it, and
// the program ends, also when the signal came before its event loop ran.
#include "common/ddeclient.h"
#include "common/msgbox.h"

#include "platform/text/gbk.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>

namespace {

class Window : public QWidget {
public:
    int closes = 0;
protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++closes;
        // A close handler that asks: answered as closed, not shown.
        asked = common::myMsgBox(this, QStringLiteral("保存吗？"), QStringLiteral("关闭"), 3);
        e->accept();
    }
public:
    QString asked;
};

TEST(Terminate, ASignalDuringAStartUpBoxClosesItAndEndsTheProgram)
{
    int argc = 1;
    char name[] = "terminate_test";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    winui::setProgramFolder(dir.path());
    common::setProfile(common::companionProfile(QStringLiteral("《测试》")));

    Window window;
    common::closeOnTerminate(&window);
    window.show();
    // A start-up box, up before the program's event loop runs; the signal
    // comes while it waits for an answer.
    bool upWhenSignalled = false;
    QTimer::singleShot(200, [&] {
        upWhenSignalled = QApplication::activeModalWidget() != nullptr;
        ::raise(SIGTERM);
    });
    EXPECT_EQ(common::myMsgBox(&window, QStringLiteral("启动时的提示"), QStringLiteral("启动"), 1), QStringLiteral("2"));
    EXPECT_TRUE(upWhenSignalled);
    EXPECT_EQ(window.closes, 1);
    EXPECT_EQ(window.asked, QStringLiteral("2"));   // Yes, No, Cancel: closed is Cancel
    // The rest of the start-up shows nothing.
    EXPECT_EQ(common::myMsgBox(nullptr, QStringLiteral("下一个提示"), QStringLiteral("启动"), 64), QStringLiteral("1"));
    EXPECT_EQ(common::plainMsgBox(nullptr, QStringLiteral("无记录的提示"), QStringLiteral("启动"), 4), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The event loop, once it runs, ends at once (the guard would end it with 1).
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);

    // The dialog log keeps every box, with how it was answered.
    QFile log(common::dialogLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = text::fromGbk(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("启动时的提示")));
    EXPECT_TRUE(logged.contains(QStringLiteral("保存吗？")));
    EXPECT_TRUE(logged.contains(QStringLiteral("下一个提示")));
    common::setEnding(false);
    winui::setProgramFolder({});
}

} // namespace
