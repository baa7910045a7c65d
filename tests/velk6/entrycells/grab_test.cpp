// The edit bar of a loaded main window with its memory list filled, the
// list's drop-down, and entry cells judged wrong (red) or noted (yellow).
// With VELK_GRAB_DIR set, each is also written there as a PNG to look at.
#include "tests/velk6/shell/shellfixture.h"

#include "velk6/entrycells/controls.h"

#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrybarstate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace velk6::entrycells;

namespace {

// Saves nothing when the variable is unset or empty, so the tests' checks don't depend on it. The
// directory must already exist, and a failed save goes unnoticed.
void keep(QWidget* w, const QString& name)
{
    const QByteArray dir = qgetenv("VELK_GRAB_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}

class EntryGrab : public shelltest::ShellTest {};

TEST_F(EntryGrab, EditBarWithItsMemoryList)
{
    velk6::MDIForm1& form = loadedWindow();
    // Sized and shown before the list is filled, because the width of Text2 is read from the
    // laid-out window.
    form.resize(1024, 700);
    form.show();
    const QStringList entries{QStringLiteral("原油"), QStringLiteral("成品油"), QString(), QStringLiteral("-10#柴油"),
                              QStringLiteral("0#柴油"), QStringLiteral("0#柴油(国四)乙醇汽油调和组分油")};
    fillMemoryList(form.Combo1, entries, form.Text2->width());
    form.Text2->setPlainText(QStringLiteral("7.5-0.25"));
    // The index counts from 0 and includes the blank entry at 2, so 4 selects 0#柴油.
    form.Combo1->setCurrentIndex(4);
    QWidget* bar = form.Picture3[1];
    ASSERT_NE(bar, nullptr);
    keep(bar, QStringLiteral("editbar.png"));

    form.Combo1->showPopup();
    QAbstractItemView* view = form.Combo1->view();
    // The last entry is the longest, so its width alone is the least the view may have; the next
    // check caps it at the wider of the edit box and the list.
    EXPECT_GE(view->minimumWidth(), dropDownWidth({entries.last()}, form.Text2->width()));
    EXPECT_LE(view->minimumWidth(), std::max(form.Text2->width(), form.Combo1->width()));
    // The drop-down is a window of its own and would not appear in a picture of the bar, so the
    // view's window is taken.
    keep(view->window(), QStringLiteral("memorylist.png"));
    form.Combo1->hidePopup();
}

TEST_F(EntryGrab, CheckedCells)
{
    // No main window is loaded here, and a QWidget can't be made before the application exists.
    shelltest::ensureApplication();
    QWidget bar;
    bar.resize(520, 90);
    velk6::entrybar::EntryBarState state;
    state.resize(4);
    state.listingColumns = 4;
    velk6::entrybar::EntryBarItems items(&bar, state);
    items.place(velk6::entrybar::listingGeometry(10.5f, 1, 1, 1, 7800, 1, 4), 10.5f, true);
    const QStringList captions{QStringLiteral("罐号"), QStringLiteral("液位_m"), QStringLiteral("明水高_m"), QStringLiteral("品名")};
    const QStringList texts{QStringLiteral("T101"), QStringLiteral("125"), QStringLiteral("0.02"), QStringLiteral("柴油")};
    const CellColour colours[] = {CellColour::yellow, CellColour::red, CellColour::buttonFace, CellColour::windowBackground};
    // Items count from 1 and the arrays from 0: item 2 gets text 125 and red, from index 1.
    for (int i = 1; i <= 4; ++i) {
        ASSERT_NE(items.text(i), nullptr);
        items.label(i)->setText(captions[i - 1]);
        items.text(i)->setText(texts[i - 1]);
        applyCellColour(items.text(i), colours[i - 1]);
        EXPECT_EQ(cellColourOf(items.text(i)), colours[i - 1]);
    }
    // Checks the actual colour in the palette, since applyCellColour and cellColourOf could agree
    // with each other on a wrong one.
    EXPECT_EQ(items.text(2)->palette().color(QPalette::Base), QColor(255, 0, 0));
    bar.show();
    keep(&bar, QStringLiteral("checkedcells.png"));
}

} // namespace
