// The progress bar as long operations drive it, a value a record: the bar
// shows the latest value within a moment, goes back and reaches the end at
// once, and value() always gives the latest.
#include "shellfixture.h"
#include "common/progressdisplay.h"

#include <QApplication>
#include <QProgressBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ProgressDisplay, TheBarFollowsARunOfValuesAndShowsEachPassEndAndNewStartAtOnce)
{
    shelltest::ensureApplication();
    QWidget window;
    auto* bar = new QProgressBar(&window);
    bar->setRange(0, 100);
    common::ProgressDisplay& p = common::ProgressDisplay::of(bar);
    EXPECT_EQ(&common::ProgressDisplay::of(bar), &p);

    // Hidden: every value goes to the bar at once.
    p.setValue(7);
    EXPECT_EQ(bar->value(), 7);

    window.show();
    p.setVisible(true);
    QList<int> shown;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { shown << v; });
    for (int pass = 0; pass < 2; ++pass) {
        for (int v = 1; v <= 100; ++v) {
            p.setValue(v);
            EXPECT_EQ(p.value(), v);
            if (v == 1 || v == 100) {
                EXPECT_EQ(bar->value(), v) << pass;   // a pass's start and end at once
            }
            if (v == 50) {
                // The operation yields meanwhile: the bar takes the latest value.
                EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 50; }, 20000)) << bar->value();
            }
        }
    }
    // Never more values than were set, always rising within a pass.
    EXPECT_LE(shown.size(), 200);
    const qsizetype secondPass = shown.indexOf(1, 1);
    ASSERT_GT(secondPass, 0);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.begin() + secondPass));
    EXPECT_TRUE(std::is_sorted(shown.begin() + secondPass, shown.end()));

    // A value waiting when the bar hides is on it afterwards.
    p.setValue(1);
    p.setValue(2);
    p.setVisible(false);
    EXPECT_EQ(bar->value(), 2);
}

} // namespace
