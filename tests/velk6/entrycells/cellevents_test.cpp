// The handlers installed in the entry bar's router: an input-method
// composition in a cell stands for key 229, Enter in the edit box confirms
// without a line break, and the memory list's keys and clicks.
#include "fakehost.h"

#include "velk6/entrycells/cellevents.h"

#include "velk6/entrybar/entrycellrouter.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace velk6::entrycells;
using velk6::entrycells::test::FakeHost;
using velk6::entrycells::test::HostTest;

namespace {

struct RoutedHost : FakeHost {
    QList<int> functionEdits;
    QString listText;
    QStringList inserted;
    bool locked = false;
    void myFunEdit(int item, int key) override { functionEdits << item * 1000 + key; }
    QString memoryListText() const override { return listText; }
    void insertIntoEditBox(const QString& t) override { inserted << t; }
    bool barLocked() const override { return locked; }
};

class RoutedEvents : public HostTest {
protected:
    RoutedHost h;
    CellEvents events{h};
    velk6::entrybar::EntryCellRouter router;
};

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
    h.focusState.editOrigin = -2;
    h.focusState.currentItem = 1;
    h.editBox = QStringLiteral("T1");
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
    c.Combo1_KeyDown(40, 0);   // Down moves without committing
    c.Combo1_Click();
    EXPECT_TRUE(h.commits.isEmpty());
    c.Combo1_Click();
    EXPECT_EQ(h.commits, QStringList{QStringLiteral("管线号|G1|0")});
    h.listText = QStringLiteral("【以下通用】:");
    c.Combo1_KeyDown(13, 0);
    EXPECT_EQ(h.commits.size(), 1);

    h.focusState.editOrigin = -2;   // the edit box: inserted at its caret
    h.listText = QStringLiteral("G2");
    c.Combo1_KeyDown(13, 0);
    EXPECT_EQ(h.inserted, QStringList{QStringLiteral("G2")});

    h.focusState.editOrigin = 2;
    h.locked = true;
    c.Combo1_KeyDown(13, 0);
    EXPECT_EQ(h.commits.size(), 1);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text.section(u'\n', 0, 0), QStringLiteral("录入栏已被锁定，不能输入录入栏！"));
}

} // namespace
