/*
 * Checks four shell services by their visible results: the width of list lines, the wave chosen
 * for a sound, the scrolling done by the mouse wheel, and the open and save dialogs. Nobody has to
 * listen or click, since played sounds are recorded, dialogs get scripted answers and the wheel
 * drives a fake grid that logs its calls. Within a test the state carries over from step to step,
 * so the recorded lists are cleared or compared before later steps add to them.
 */
#include "shellfixture.h"

#include "tests/common/filedialogs.h"

#include "velk6/shell/windowservices.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/widgets/sound.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QPointer>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace shelltest {
namespace {

TEST(ListTextWidth, MeasuresWithTheListsFont)
{
    ensureApplication();
    QWidget form;
    auto* list = new QListWidget(&form);
    QFont f = list->font();
    f.setPointSize(17);
    f.setBold(true);
    list->setFont(f);
    // With no lines the width is 0, without the 8 pixels that even an empty line gets below.
    EXPECT_EQ(velk6::listTextWidth(list, -1), 0);
    list->addItem(QString());
    EXPECT_EQ(velk6::listTextWidth(list, 0), 8);
    list->addItem(QStringLiteral("罐明细 12.5"));
    list->addItem(QStringLiteral("短"));
    const int wide = QFontMetrics(f).horizontalAdvance(QStringLiteral("罐明细 12.5")) + 8;
    EXPECT_EQ(velk6::listTextWidth(list, -1), wide);
    EXPECT_EQ(velk6::listTextWidth(list, 1), wide);
    // The test sets the font on the list alone, so the form can match only because measuring gave
    // it the list's font.
    EXPECT_EQ(form.font(), list->font());
    // A line measured before is measured again when its text or the list's
    // font changed: the widest line is what the font gives for the texts now.
    auto plainWidest = [list] {
        // Works out the expected width afresh on each call, so it cannot share a stale measurement
        // with the function under test.
        const QFontMetrics m(list->font());
        int w = 0;
        for (int i = 0; i < list->count(); ++i)
            w = std::max(w, m.horizontalAdvance(list->item(i)->text()) + 8);
        return w;
    };
    list->item(2)->setText(QStringLiteral("流量计明细 1234567.5"));
    EXPECT_EQ(velk6::listTextWidth(list, -1), plainWidest());
    // Going from 17 to 9 points makes every line narrower, which would expose a maximum that is
    // only ever raised.
    f.setPointSize(9);
    list->setFont(f);
    EXPECT_EQ(velk6::listTextWidth(list, -1), plainWidest());
    EXPECT_EQ(velk6::listTextWidth(list, 1), QFontMetrics(f).horizontalAdvance(QStringLiteral("罐明细 12.5")) + 8);
}

class PlaySound : public ShellTest {};

TEST_F(PlaySound, KindsAndTheSoundSwitch)
{
    for (const char* wave : {"surf.wav", "popo0.wav", "popo1.wav", "di.wav", "Button.wav", "toolbar.wav", "click.wav"})
        writeFile(QString::fromLatin1(wave), "RIFF");
    winui::sound::setRecording(true);
    // Kind 4 sounds even with the switch at 0, while kind 5 is silent at 0 and plays at -1. Both
    // -1 and 1 count as on, and kinds 8 and 0 stay silent even then.
    struct Case {
        int kind, enabled;
        const char* file;   // "" = nothing played
    } cases[] = {{4, 0, "di.wav"}, {5, 0, ""}, {5, -1, "Button.wav"}, {8, -1, ""}, {0, -1, ""}, {6, 1, "toolbar.wav"}};
    for (const Case& c : cases) {
        winui::sound::clearPlayed();
        velk6::playSound(c.kind, c.enabled);
        const QStringList played = winui::sound::played();
        if (*c.file == 0) {
            EXPECT_TRUE(played.isEmpty()) << c.kind;
        } else {
            ASSERT_EQ(played.size(), 1) << c.kind;
            // The leading slash makes the whole file name match, not just its ending.
            EXPECT_TRUE(played[0].endsWith(QLatin1Char('/') + QString::fromLatin1(c.file))) << played[0].toStdString();
        }
    }
    winui::sound::setRecording(false);
}

class FakeGridTarget : public velk6::WheelTarget {
public:
    // Covers x 10 to 209 and y 10 to 109, so (50, 50) lies inside and (250, 150) outside, though
    // still within the 300 by 200 window.
    QRect gridRect() const override { return QRect(10, 10, 200, 100); }
    int visibleRows() const override { return rows; }
    void scroll(int c, int r) override { scrolls << QPoint(c, r); }
    bool rangeFrame() const override { return frame; }
    void reDrawRange() override { ++redraws; }
    int rows = 2;
    bool frame = false;
    int redraws = 0;
    QList<QPoint> scrolls;
};

TEST(WheelHook, ScrollsTheGridOnly)
{
    ensureApplication();
    // Fixes the lines per notch, so the result does not depend on the desktop's setting. Three is
    // above the fake's two visible rows, which brings the cap into play.
    QApplication::setWheelScrollLines(3);
    QWidget window;
    window.resize(300, 200);
    FakeGridTarget grid;
    velk6::hookWheel(&window, &grid);
    auto wheel = [&](QPoint at, int delta, Qt::MouseButtons buttons) {
        QWheelEvent e(at, window.mapToGlobal(at), QPoint(), QPoint(0, delta), buttons, Qt::NoModifier, Qt::NoScrollPhase, false);
        return QApplication::sendEvent(&window, &e);
    };
    EXPECT_TRUE(wheel(QPoint(50, 50), 120, Qt::NoButton));     // 3 lines, capped by 2 visible rows
    EXPECT_TRUE(wheel(QPoint(50, 50), -120, Qt::NoButton));
    EXPECT_TRUE(wheel(QPoint(50, 50), 0, Qt::NoButton));       // 0 turns toward the user
    EXPECT_TRUE(wheel(QPoint(50, 50), 120, Qt::MiddleButton)); // middle button: a column
    EXPECT_TRUE(wheel(QPoint(250, 150), 120, Qt::NoButton));   // outside the grid: swallowed, no scroll
    // Five events leave four entries, each a column and row step. A delta of 120 gives -2 rows,
    // -120 and 0 both give +2, and the middle button turns 120 into -1 column.
    EXPECT_EQ(grid.scrolls, (QList<QPoint> {{0, -2}, {0, 2}, {0, 2}, {-1, 0}}));
    EXPECT_EQ(grid.redraws, 0);
    grid.frame = true;
    wheel(QPoint(50, 50), 120, Qt::NoButton);
    EXPECT_EQ(grid.redraws, 1);

    // Giving the window back removes the hook alone, never the window's other children.
    auto* child = new QObject(&window);
    // A QPointer becomes null when its object is destroyed, so it shows whether unhooking deleted
    // this child.
    QPointer<QObject> watch(child);
    velk6::unhookWheel(&window);
    EXPECT_FALSE(watch.isNull());
    grid.scrolls.clear();
    wheel(QPoint(50, 50), 120, Qt::NoButton);
    EXPECT_TRUE(grid.scrolls.isEmpty());
}

// The file dialogs show the caller's title and filters in the folder asked
// for (the program folder when none is); the path chosen comes back, an
// empty text when the clerk cancels, and a name typed without an extension
// is saved under the filter's.
TEST(FileDialogs, ShowTheCallersFiltersInTheFolderAndGiveThePathChosen)
{
    ensureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).absolutePath();
    QFile existing(folder + QStringLiteral("/甲.rcdf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // As velk6 writes its filters: the description names the pattern.
    const QString filter = QStringLiteral("记录文档 (*.rcdf)") + QChar(0) + QStringLiteral("*.rcdf") + QChar(0);
    // Neither a path nor empty, so the first comparison fails if the dialog call never assigns its
    // result.
    QString chosen = QStringLiteral("unset");
    auto shown = testsupport::answeringFileDialogs(
        {existing.fileName()}, [&] { chosen = velk6::openFileDialog(nullptr, filter, QStringLiteral("打开"), folder); });
    EXPECT_EQ(chosen, existing.fileName());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("打开"));
    // The description and its pattern arrive separated by null characters. The dialog shows the
    // pattern in brackets after the description, hence twice here.
    EXPECT_EQ(shown[0].filters, QStringList {QStringLiteral("记录文档 (*.rcdf) (*.rcdf)")});
    EXPECT_EQ(shown[0].folder, folder);
    EXPECT_FALSE(shown[0].save);

    // No scripted answer stands for cancelling, and leaving out the folder argument selects the
    // program folder.
    shown = testsupport::answeringFileDialogs({}, [&] { chosen = velk6::openFileDialog(nullptr, filter, QStringLiteral("打开")); });
    EXPECT_EQ(chosen, QString());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].folder, QDir(winui::programFolder()).absolutePath());

    shown = testsupport::answeringFileDialogs({folder + QStringLiteral("/乙")}, [&] {
        chosen = velk6::saveFileDialog(nullptr, filter, QStringLiteral("另存为"), folder);
    });
    EXPECT_EQ(chosen, folder + QStringLiteral("/乙.rcdf"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("另存为"));
    EXPECT_EQ(shown[0].folder, folder);
    EXPECT_TRUE(shown[0].save);
}

} // namespace
} // namespace shelltest
