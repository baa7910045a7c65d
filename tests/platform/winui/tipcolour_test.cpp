#include "platform/winui/widgets/tipcolour.h"

#include <QApplication>
#include <QPalette>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Button face on the pale tip background cannot be read: the tip's own text
// colour stands in; a readable colour (blue, red) stays as asked.
TEST(TipColour, AnUnreadableColourGivesWayToTheTipsOwn)
{
    static int argc = 1;
    static char name[] = "winui_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    const QColor own = QToolTip::palette().color(QPalette::ToolTipText);
    EXPECT_EQ(winui::readableTipTextColour(QColor(240, 240, 240)), own);
    EXPECT_EQ(winui::readableTipTextColour(QColor()), own);
    EXPECT_EQ(winui::readableTipTextColour(QColor(0, 0, 255)), QColor(0, 0, 255));
    EXPECT_EQ(winui::readableTipTextColour(QColor(255, 0, 0)), QColor(255, 0, 0));
}

} // namespace
