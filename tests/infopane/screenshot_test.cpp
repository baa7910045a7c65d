// infopane at 1280 x 1024 after its first tick, without the capacity-table
// library and at a fixed moment, against the reviewed reference picture.
#include "infopane/formmsg.h"

#include "common/msgbox.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "tests/common/screenshot.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

// The version text, install path, screen size and moment are all fixed here, since a value taken
// from the machine or the clock would change the picture from run to run.
TEST(AboutBoxLook, FirstTickAt1280x1024)
{
    // QApplication keeps references to argc and argv, so both need static storage to outlive this
    // test.
    static int argc = 1;
    static char name[] = "infopane_screenshot_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    QTemporaryDir folder;
    winui::setProgramFolder(folder.path());
    winui::settings::setStoreFolder(folder.filePath(QStringLiteral("settings")));
    // Set before Form_Load, where the missing library raises a message box that would otherwise
    // wait for a user.
    common::scriptAnswers({});
    infopane::FormMsg form(QStringLiteral("6.0000.0"), QStringLiteral("/opt/velk"), QSize(1280, 1024));
    form.Form_Load(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // With the timer stopped, the tick called by hand is the one the picture shows.
    form.Timer1->stop();
    form.Timer1_Timer();
    const QImage shot = form.grab().toImage();
    common::clearScript();
    winui::settings::setStoreFolder(QString());
    winui::setProgramFolder(QString());
    EXPECT_EQ(shot.size(), QSize(1280, 1024));
    const auto m = testsupport::matchesReference(shot, QStringLiteral(VELK_TEST_DATA_DIR "/screens/infopane-1280x1024.png"));
    EXPECT_TRUE(m.matches) << m.why.toStdString();
}
