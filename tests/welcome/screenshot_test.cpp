// welcome at 1280 x 1024 after its first tick (the grey gradient and page
// 1), against the reviewed reference picture.
#include "welcome/form1.h"

#include "tests/common/screenshot.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

TEST(WelcomeLook, FirstTickAt1280x1024)
{
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // and outlast the test body.
    static int argc = 1;
    static char name[] = "welcome_screenshot_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    QTemporaryDir folder;
    welcome::Form1 form(QSize(1280, 1024));
    // A fixed date and time, so that nothing drawn from the clock can differ between runs.
    form.Form_Load(folder.path(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // Stopped first, so the direct call below is the one tick before the picture is taken.
    form.Timer1->stop();
    form.Timer1_Timer();
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(1280, 1024));
    const auto m = testsupport::matchesReference(shot, QStringLiteral(VELK_TEST_DATA_DIR "/screens/welcome-1280x1024.png"));
    EXPECT_TRUE(m.matches) << m.why.toStdString();
}
