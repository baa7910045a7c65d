// The programs' application object: a run-time error that an event handler
// lets through, typed, posted or raised inside a modal dialog's own loop,
// shows the runtime error box and ends nothing; the window takes the next
// input as before.
#include "common/application.h"
#include "common/msgbox.h"

#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"
#include "platform/winui/programfolder.h"

#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// An error raised in a handler unwinds through Qt's own frames (the line
// edit's key handling, the event dispatch) up to the application's notify;
// Qt is built without cleanups for exceptions, so what those frames held
// stays allocated. That is the price of the last resort this test exercises,
// not a leak of the programs: the leak checker is told not to count it.
struct QtFramesUnwound {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler disabled;
#endif
};

TEST(Application, ARuntimeErrorInAHandlerShowsItsBoxAndEndsNothing)
{
    int argc = 1;
    char name[] = "application_test";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    common::Application app(argc, argv);
    [[maybe_unused]] const QtFramesUnwound unwound;
    QTemporaryDir dir;
    winui::setProgramFolder(dir.path());
    common::setProfile(common::companionProfile(QStringLiteral("《测试》")));
    common::scriptAnswers({});

    QWidget window;
    window.setWindowTitle(QStringLiteral("罐表数据维护"));
    auto* box = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(box);
    QString lastRead;
    // A handler as the programs had them: Val of the whole text on every change.
    QObject::connect(box, &QLineEdit::textChanged, &window,
                     [&](const QString& t) { lastRead = text::numberText(text::val(t)); });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();

    const QString overlong(320, QLatin1Char('9'));
    QTest::keyClicks(box, overlong.left(300));
    EXPECT_TRUE(common::shownBoxes().isEmpty()) << "300 digits are still a number";
    QTest::keyClicks(box, overlong.mid(300));
    ASSERT_FALSE(common::shownBoxes().isEmpty());
    const common::ShownBox first = common::shownBoxes().front();
    EXPECT_EQ(first.title, QStringLiteral("罐表数据维护"));
    EXPECT_TRUE(first.text.startsWith(QStringLiteral("错误号：6\n错误信息：\n") + text::errorDescription(6)))
        << first.text.toStdString();
    EXPECT_EQ(first.style & 16, 16);

    // The window goes on taking input.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("12.5"));
    EXPECT_EQ(lastRead, QStringLiteral("12.5"));

    // Raised by a posted call, and inside the loop of a modal dialog, which
    // stays up until it is closed.
    common::scriptAnswers({});
    QMetaObject::invokeMethod(&window, [] { (void)text::cint(40000); }, Qt::QueuedConnection);
    QDialog dialog(&window);
    bool upAfterError = false;
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, &dialog, [&] {
            upAfterError = dialog.isVisible();
            dialog.accept();
        });
        (void)text::val(QStringLiteral("1E999"));
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(upAfterError);
    EXPECT_EQ(common::shownBoxes().size(), 2);
    common::clearScript();
    winui::setProgramFolder(QString());
}

} // namespace
