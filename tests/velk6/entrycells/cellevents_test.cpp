// The handlers installed in the entry bar's router: an input-method
// composition in a cell stands for key 229, Enter in the edit box confirms
// without a line break, the memory list's keys and clicks, the edit bar's
// buttons, the memory-list groups and the bars' grips.
#include "fakehost.h"

#include "velk6/entrycells/cellevents.h"
#include "velk6/entrycells/memorylists.h"

#include "velk6/entrybar/entrycellrouter.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace velk6::entrycells;
using velk6::entrycells::test::FakeHost;
using velk6::entrycells::test::HostTest;

namespace {

// Records what the routed handlers ask for. The edit box insertions, the list text and the lock
// are plain members, so a test can set a situation and read the outcome without a real window.
struct RoutedHost : FakeHost {
    QList<int> functionEdits;
    QString listText;
    QStringList inserted;
    bool locked = false;
    // Item and key are packed into one number: item 1 with key 229 is logged as 1229.
    void myFunEdit(int item, int key) override { functionEdits << item * 1000 + key; }
    QString memoryListText() const override { return listText; }
    void insertIntoEditBox(const QString& t) override { inserted << t; }
    bool barLocked() const override { return locked; }
};

// The order of the members matters: events is built on h, and router, which is given a pointer to
// events, is destroyed before both.
class RoutedEvents : public HostTest {
protected:
    RoutedHost h;
    CellEvents events{h};
    velk6::entrybar::EntryCellRouter router;
};

// An input method sends several events for one character. Two preedit steps and the commit go to
// the same cell, yet the list must hold a single 1229; a second entry would mean that the function
// edit was restarted in mid-composition.
TEST_F(RoutedEvents, CompositionInACellStartsAFunctionEditOnce)
{
    h.setItems({{QStringLiteral("[1]"), QString()}});
    router.setEvents(&events);
    QLineEdit cell;
    router.wire(&cell, velk6::entrybar::EntryCellRouter::Control::Text1, 1);
    QInputMethodEvent first(QStringLiteral("y"), {});
    QInputMethodEvent more(QStringLiteral("yo"), {});
    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("油"));
    for (QInputMethodEvent* e : {&first, &more, &done})
        QCoreApplication::sendEvent(&cell, e);
    EXPECT_EQ(h.functionEdits, QList<int>{1229});

    // Ctrl+V leaves the pasted text unwritten; a click into a cell writes again.
    QTest::keyClick(&cell, Qt::Key_V, Qt::ControlModifier);
    // keyClick sends the press and the release, so the flag has to outlast the release and stay
    // set until the mouse click.
    EXPECT_TRUE(h.focusState.modifierKeyDown);
    QTest::mouseClick(&cell, Qt::LeftButton);
    EXPECT_FALSE(h.focusState.modifierKeyDown);
}

TEST_F(RoutedEvents, EnterInTheEditBoxConfirmsWithoutALineBreak)
{
    h.setItems({{QStringLiteral("罐号"), QStringLiteral("罐号")}});
    h.record = {{QStringLiteral("罐号"), QString()}};
    router.setEvents(&events);
    QPlainTextEdit box;
    router.wire(&box, velk6::entrybar::EntryCellRouter::Control::Text2);
    // Origin -2 says that typing goes to the edit box, and currentItem names the cell it is typed
    // for. Without both, Enter would have no item to commit to.
    h.focusState.editOrigin = -2;
    h.focusState.currentItem = 1;
    h.editBox = QStringLiteral("T1");
    // The text is set in the host and in the widget because each answers a different question: the
    // host logs the commit, and the widget shows whether Return added a line.
    box.setPlainText(QStringLiteral("T1"));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("T1"));
    EXPECT_EQ(h.commits, QStringList{QStringLiteral("罐号|T1|0")});
}

TEST_F(RoutedEvents, MemoryListKeysAndClicks)
{
    h.setItems({{QStringLiteral("管线号"), QStringLiteral("管线号")}});
    h.focusState.editOrigin = 2;
    h.focusState.currentItem = 1;
    h.listText = QStringLiteral("G1");
    EntryCells& c = events.cells();
    // The arrow key makes the handler ignore the one click that follows it. The first Combo1_Click
    // uses that up, so the second one commits G1.
    c.Combo1_KeyDown(40, 0);   // Down moves without committing
    c.Combo1_Click();
    EXPECT_TRUE(h.commits.isEmpty());
    c.Combo1_Click();
    EXPECT_EQ(h.commits, QStringList{QStringLiteral("管线号|G1|0")});
    // This line is a heading inside the list, not a value, so Enter on it must leave the commit
    // count at 1.
    h.listText = QStringLiteral("【以下通用】:");
    c.Combo1_KeyDown(13, 0);
    EXPECT_EQ(h.commits.size(), 1);

    h.focusState.editOrigin = -2;   // the edit box: inserted at its caret
    h.listText = QStringLiteral("G2");
    c.Combo1_KeyDown(13, 0);
    EXPECT_EQ(h.inserted, QStringList{QStringLiteral("G2")});

    h.focusState.editOrigin = 2;
    // With the bar locked, Enter commits nothing and shows one message. Just its first line is
    // compared, so text after a line break does not matter here.
    h.locked = true;
    c.Combo1_KeyDown(13, 0);
    EXPECT_EQ(h.commits.size(), 1);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text.section(u'\n', 0, 0), QStringLiteral("录入栏已被锁定，不能输入录入栏！"));
}

// ---- the edit bar's buttons, the groups and the grips ---------------------------

// Records what the handlers ask of the main window.
struct BarHost : FakeHost {
    bool active = true;
    std::array<QString, kGroups> names{QStringLiteral("原油"), QStringLiteral("柴油"), QStringLiteral("汽油"),
                                       QStringLiteral("A组"), QStringLiteral("B组")};
    // Filled with kGroups null strings so that setGroupName can assign by index; a null entry also
    // shows that a caption was not set.
    QStringList captions = QStringList(kGroups, QString());
    // One shared log for the fill, menu, dock and sound requests, so the tests can check their
    // order as well as their presence.
    QStringList calls;                      // in order
    QMap<int, QString> options;
    bool autoGroupOn = false;
    int memoryGroup = -1;
    // Starts at -2 because -1 is a real answer, the one that clears the hover frame; a handler
    // that did nothing stays distinguishable.
    int border = -2;
    bool changed = false;
    bool buttonsEnabled = true;
    QList<int> functionEdits;

    bool slotActive() const override { return active; }
    QString recordProduct() const override { return recordProduct_; }
    QString recordProduct_;
    void setMemoryGroup(int g) override { memoryGroup = g; }
    void combo1AddMemItem(const QString& c, int column) override
    {
        calls << QStringLiteral("fill %1|%2").arg(c).arg(column);
    }
    void clearMemoryList() override { calls << QStringLiteral("clear"); }
    // The grid answers with a fixed caption and column, which is why a refill from the grid is
    // logged as "fill 管线号|7".
    QString gridColumnCaption() const override { return QStringLiteral("管线号"); }
    int currentColumn() const override { return 7; }
    QString groupName(int g) const override { return names.at(std::size_t(g)); }
    void setGroupName(int g, const QString& n, const QString& caption) override
    {
        names[std::size_t(g)] = n;
        captions[g] = caption;
    }
    // Runs the real matching on the fake's names, so the automatic group test covers it too. The
    // qualification is needed: the plain name would find this member, which takes one argument.
    int memoryGroupOf(const QString& product) const override { return velk6::entrycells::memoryGroupOf(names, product); }
    bool autoGroup() const override { return autoGroupOn; }
    void setAutoGroup(bool on) override { autoGroupOn = on; }
    // Only logged; the group held by the host does not change, so a test that expects a selection
    // has to look in calls.
    void selectGroup(int g) override { calls << QStringLiteral("select %1").arg(g); }
    bool optionFlag(int i) const override { return flags.value(i); }
    void setOptionFlag(int i, bool on) override { flags[i] = on; }
    QString optionText(int i) const override { return options.value(i); }
    void setOptionText(int i, const QString& t) override { options[i] = t; }
    void setOptionsChanged() override { changed = true; }
    void setMenuChecked(const QString& n, bool on) override { calls << n + (on ? QStringLiteral(" ✓") : QStringLiteral(" ✗")); }
    void setMenuCaption(const QString& n, const QString& c) override { calls << n + u'=' + c; }
    void setMenuVisible(const QString& n, bool on) override { calls << (on ? QStringLiteral("show ") : QStringLiteral("hide ")) + n; }
    void popupMenu(const QString& n, const QString& d) override { calls << QStringLiteral("popup %1 %2").arg(n, d); }
    void playSound(int kind) override { calls << QStringLiteral("sound %1").arg(kind); }
    void setEditButtonBorder(int i) override { border = i; }
    void dockBar(int bar, int alignment) override { calls << QStringLiteral("dock %1 %2").arg(bar).arg(alignment); }
    void setEditButtonsEnabled(bool on) override { buttonsEnabled = on; }
    void myFunEdit(int item, int key) override { functionEdits << item * 1000 + key; }
};

class BarEvents : public HostTest {
protected:
    BarHost h;
    CellEvents events{h};
};

// The buttons are told apart by index: 0 is ×, 1 is √ and 2 is ＝. The first two end the edit and
// disable the buttons, while ＝ opens a function edit and enables them. The steps share one host,
// so each sets the origin and flags it depends on again.
TEST_F(BarEvents, ButtonsConfirmCancelAndEditAFunction)
{
    h.setItems({{QStringLiteral("罐号"), QStringLiteral("罐号"), QStringLiteral("T0")}, {QStringLiteral("[1]"), QString()}});
    h.record = {{QStringLiteral("罐号"), QStringLiteral("T0")}};
    h.focusState.currentItem = 1;
    h.focusState.editOrigin = 2;
    events.Text1_GotFocus(1);            // the text to give back on ×

    h.focusState.editOrigin = -2;        // √ commits the box as Enter does
    h.editBox = QStringLiteral("T1");
    events.Label4_Click(1);
    EXPECT_EQ(h.commits, QStringList{QStringLiteral("罐号|T1|0")});
    EXPECT_FALSE(h.buttonsEnabled);

    h.focusState.editOrigin = -2;        // × gives the cell its text back and writes nothing
    h.buttonsEnabled = true;
    // T9 stands for half-typed text. The cell gets T0 back, the text it had at Text1_GotFocus,
    // although T1 was committed in between.
    h.items[1].text = QStringLiteral("T9");
    events.Label4_Click(0);
    EXPECT_EQ(h.items[1].text, QStringLiteral("T0"));
    EXPECT_EQ(h.commits.size(), 1);
    EXPECT_FALSE(h.buttonsEnabled);

    h.focusState.currentItem = 2;        // ＝ edits the function of the focused item
    h.focusState.editOrigin = 2;
    events.Label4_Click(2);
    // Item 2 with key 187, packed as item * 1000 + key.
    EXPECT_EQ(h.functionEdits, QList<int>{2187});
    EXPECT_TRUE(h.buttonsEnabled);

    h.active = false;                    // no document window: the buttons do nothing
    events.Label4_Click(2);
    EXPECT_EQ(h.functionEdits.size(), 1);

    // The hover frame follows the pointer; the handle's strip clears it.
    events.Label4_MouseMove(3, 0, 0, 0, 0);
    EXPECT_EQ(h.border, 3);
    events.Label2_MouseMove(0, 0, 0, 0, 0);
    EXPECT_EQ(h.border, -1);
}

TEST_F(BarEvents, AGroupClickKeepsTheGroupRefillsAndSounds)
{
    events.Option1_Click(2);
    EXPECT_EQ(h.memoryGroup, 2);
    EXPECT_EQ(h.calls, QStringList{QStringLiteral("fill 管线号|7")});
    // Flag 28 switches the click sound on; the first click ran without it and logged just the
    // fill.
    h.flags[28] = true;
    h.active = false;                    // no document: only the list is filled
    h.calls.clear();
    events.Option1_Click(4);
    // Still 2 after the click on group 4: the choice is stored with a document, and none is
    // active.
    EXPECT_EQ(h.memoryGroup, 2);
    EXPECT_EQ(h.calls, (QStringList{QStringLiteral("fill 管线号|7"), QStringLiteral("sound 5")}));
}

TEST_F(BarEvents, RenamingAGroup)
{
    struct Case {
        const char* answer;      // nullptr: the box is cancelled
        const char* name;
        const char* caption;
    };
    // An ASCII comma in the answer becomes the full-width one that parts a group's names. The
    // caption shows the first name and adds dots if more follow. An empty answer counts as a
    // cancel and changes nothing.
    const Case cases[] = {
        {"航煤,煤油", "航煤，煤油", "航煤..."},
        {"全部", "全部", "全部"},
        {"", "A组", nullptr},
        {nullptr, "A组", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh host per round, because a rename would otherwise carry over and the box would no
        // longer offer A组 as its default.
        BarHost host;
        CellEvents e(host);
        common::scriptAnswers({{1, c.answer ? std::optional<QString>(QString::fromUtf8(c.answer)) : std::nullopt}});
        e.View_列表分组_Click(3);
        const QString answer = QString::fromUtf8(c.answer ? c.answer : "(cancel)");
        EXPECT_EQ(host.names[3], QString::fromUtf8(c.name)) << answer.toStdString();
        EXPECT_EQ(host.captions[3], c.caption ? QString::fromUtf8(c.caption) : QString()) << answer.toStdString();
        EXPECT_EQ(host.changed, c.caption != nullptr) << answer.toStdString();
        // Option 37 holds the five names joined by character 1, so renaming one group rewrites the
        // whole list. After a refused rename the key must not even exist.
        if (c.caption)
            EXPECT_EQ(host.options.value(37), QStringList({QStringLiteral("原油"), QStringLiteral("柴油"), QStringLiteral("汽油"),
                                                          QString::fromUtf8(c.name), QStringLiteral("B组")})
                                                  .join(QChar(1)));
        else
            EXPECT_FALSE(host.options.contains(37));
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("列表分组命名"));
        EXPECT_EQ(common::shownBoxes()[0].defaultInput, QStringLiteral("A组"));
    }

    // The pop-up renames the right-clicked group, whichever is selected, and
    // the right click selects nothing.
    h.group = 1;
    events.Option1_MouseUp(4, 2, 0, 0, 0);
    // The left button must not replace the remembered group either: the rename below still has to
    // reach group 4, not group 2.
    events.Option1_MouseUp(2, 1, 0, 0, 0);   // the left button pops nothing up
    EXPECT_EQ(h.calls, QStringList{QStringLiteral("popup RK_分组右键 ")});
    EXPECT_EQ(h.group, 1);
    common::scriptAnswers({{1, QStringLiteral("航煤")}});
    events.RK_分组右键_命名_Click();
    EXPECT_EQ(h.names[4], QStringLiteral("航煤"));

    // Opening the submenu captions the rename items after the groups.
    h.calls.clear();
    // The captions are built when the submenu opens, so the last one already carries the new name
    // 航煤. The access key is the group's index.
    events.View_下拉列表设置_Click();
    EXPECT_EQ(h.calls.first(), QStringLiteral("View_列表分组(0)=原油记忆列表分组重命名(&0)"));
    EXPECT_EQ(h.calls.last(), QStringLiteral("View_列表分组(4)=航煤记忆列表分组重命名(&4)"));
}

TEST_F(BarEvents, AutomaticGroupFollowsTheProduct)
{
    h.names[1] = QStringLiteral("柴油");
    // Takes the place of B组, so that a product matching no other group has this one to land in.
    h.names[4] = QStringLiteral("全部");
    h.mainProd = QStringLiteral("-10#柴油");
    struct Case {
        const char* recordProduct;
        int group;
    };
    // The record's product first, else the batch's; no match picks 全部.
    const Case cases[] = {{"", 1}, {"90#汽油", 2}, {"航煤", 4}};
    // With no product in the record, the batch's -10#柴油 decides and contains 柴油, giving group 1.
    // 90#汽油 in the record overrides it and gives group 2.
    for (const Case& c : cases) {
        h.recordProduct_ = QString::fromUtf8(c.recordProduct);
        h.calls.clear();
        // The menu click toggles the flag, so it is put back to off; otherwise each second round
        // would switch the grouping off and select nothing.
        h.autoGroupOn = false;
        events.View_自动分组_Click();    // ticks Check1, whose click follows
        // Called by hand because the fake only stores the flag and has no check box that would
        // raise the click.
        events.Check1_Click();
        EXPECT_EQ(h.calls, (QStringList{QStringLiteral("View_自动分组 ✓"), QStringLiteral("select %1").arg(c.group)}))
            << c.recordProduct;
    }
    // The last round left the grouping on, so this menu click switches it off.
    h.calls.clear();
    events.View_自动分组_Click();        // cleared: the mark only
    events.Check1_Click();
    EXPECT_FALSE(h.autoGroupOn);
    EXPECT_EQ(h.calls, QStringList{QStringLiteral("View_自动分组 ✗")});
}

TEST_F(BarEvents, SortingSwitchRefillsByWhereTypingGoes)
{
    h.setItems({{QStringLiteral("品名"), QStringLiteral("品名")}});
    h.focusState.currentItem = 1;
    struct Case {
        int origin;
        const char* fill;        // nullptr: the list stays empty
    };
    // Origins 1 and -1 refill by the grid's column with no caption, 2 and -2 by the focused item's
    // caption with column -1. With 0 there is nothing to fill for, and the list is just cleared.
    const Case cases[] = {{1, "fill |7"}, {-1, "fill |7"}, {2, "fill 品名|-1"}, {-2, "fill 品名|-1"}, {0, nullptr}};
    bool sorted = false;
    for (const Case& c : cases) {
        h.focusState.editOrigin = c.origin;
        h.calls.clear();
        h.changed = false;
        events.View_列表排序_Click();
        // Not reset between rounds, so the five cases alternate between sorting on and off and
        // cover both menu marks.
        sorted = !sorted;
        EXPECT_EQ(h.optionFlag(0), sorted);
        QStringList expected{QStringLiteral("View_列表排序") + (sorted ? QStringLiteral(" ✓") : QStringLiteral(" ✗")),
                             QStringLiteral("clear")};
        if (c.fill)
            expected << QString::fromUtf8(c.fill);
        // The clear has to come before the fill, or the newly filled list would be emptied again.
        EXPECT_EQ(h.calls, expected) << c.origin;
        EXPECT_TRUE(h.changed);
    }
}

TEST_F(BarEvents, GripsDockTheirBarsAndOfferTheBars)
{
    h.options[17] = QStringLiteral("01_0");
    h.options[19] = QStringLiteral("11_2400");
    // The last argument is the height of the pointer. The first move with the button held stores
    // it, and the next one compares: 420 after 300 is downwards, alignment 2; 100 after 200 is
    // upwards, alignment 1.
    events.Label3_MouseMove(5, 0, 0, 0, 300);   // no button held: nothing
    events.Label3_MouseMove(5, 1, 0, 0, 300);   // recorded
    events.Label3_MouseMove(5, 1, 0, 0, 420);   // downwards: the entry bar to the bottom
    events.Label3_MouseMove(0, 1, 0, 0, 200);
    events.Label3_MouseMove(0, 1, 0, 0, 100);   // upwards: the toolbar to the top
    EXPECT_EQ(h.calls, (QStringList{QStringLiteral("dock 2 2"), QStringLiteral("dock 0 1")}));
    // The second digit is the alignment, now 2 for the bottom. The part after the underscore is
    // kept.
    EXPECT_EQ(h.options[19], QStringLiteral("12_2400"));
    EXPECT_EQ(h.options[17], QStringLiteral("11_0"));
    EXPECT_TRUE(h.changed);
    // Zero means that no start is recorded. If the 420 of the first drag stayed, the toolbar's
    // first move to 200 would already count as upwards.
    EXPECT_EQ(h.entry().gripLastY, 0);

    h.calls.clear();
    events.Label3_MouseDown(3, 1, 0, 0, 0);     // the left button offers nothing
    events.Label3_MouseDown(3, 2, 0, 0, 0);
    // Eleven entries are hidden, the menu pops up, and eleven are shown again: 11 + 1 + 11 = 23.
    // Showing them afterwards matters because the menu is shared, and they would otherwise stay
    // hidden in its normal use. The assertion also guards the indexes below.
    ASSERT_EQ(h.calls.size(), 23);
    EXPECT_EQ(h.calls[0], QStringLiteral("hide View_分隔1"));
    EXPECT_EQ(h.calls[11], QStringLiteral("popup View_视图 View_编辑栏"));
    EXPECT_EQ(h.calls[17], QStringLiteral("show View_最大列宽"));
    EXPECT_TRUE(h.calls[10].startsWith(QStringLiteral("hide ")));
    EXPECT_TRUE(h.calls[22].startsWith(QStringLiteral("show ")));
}

} // namespace
