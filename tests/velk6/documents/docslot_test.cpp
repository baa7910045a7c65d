/*
 * Tests the table of open documents through the life of a slot. takeSlot picks the lowest free
 * number from 1 on and holds it while the document loads; setCurrentSlot and markInUse complete an
 * opening, releaseSlot gives up one that was refused, and freeSlot ends one that succeeded. Slot 0
 * is the blank one that is current while nothing is open.
 */
#include "velk6/program/docslot.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <utility>

using namespace documents;

namespace {

// Takes a slot and activates its window, as a successful opening does.
int open(DocTable& t, const QString& path)
{
    const int k = t.takeSlot();
    t.slot(k).fullPath = path;
    t.setCurrentSlot(k);
    t.markInUse(k);
    return k;
}

TEST(DocTable, StartsEmptyWithFourteenFlags)
{
    DocTable t;
    EXPECT_EQ(t.slotCount(), 0);
    EXPECT_EQ(t.currentSlot(), 0);
    EXPECT_EQ(t.stateFlagCount(), 14);
    EXPECT_TRUE(t.current().fullPath.isEmpty());
}

TEST(DocTable, ClosedSlotIsReusedAndTableKeepsItsSize)
{
    DocTable t;
    EXPECT_EQ(open(t, "A"), 1);
    EXPECT_EQ(open(t, "B"), 2);
    EXPECT_EQ(open(t, "C"), 3);
    // Three slots make 16 flags against 14 for an empty table, so the count is not simply 14 plus
    // the number of slots.
    EXPECT_EQ(t.stateFlagCount(), 16);
    t.freeSlot(2);
    EXPECT_EQ(open(t, "D"), 2);
    EXPECT_EQ(t.slotCount(), 3);
    EXPECT_EQ(t.slot(1).fullPath, QStringLiteral("A"));
    EXPECT_EQ(t.slot(3).fullPath, QStringLiteral("C"));
}

// A slot asked for outside the table is a fault of the caller. A build with
// its checks on stops there, naming it; any other build names it in the log
// once and hands out a blank slot that keeps nothing.
#ifndef NDEBUG
TEST(DocTableDeathTest, ASlotOutsideTheTableStopsACheckedBuild)
{
    // This style runs the test binary anew for each death check, which keeps threads of the parent
    // out of the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DocTable t;
    EXPECT_EQ(open(t, "A"), 1);
    // Below the table, just past its only slot, and far outside.
    for (const int k : {-1, 2, 99})
        EXPECT_DEATH((void)t.slot(k), "document slot -?[0-9]+ asked for outside the table") << k;
    const DocTable& constant = t;
    EXPECT_DEATH((void)constant.slot(2), "outside the table");
    EXPECT_EQ(t.slot(1).fullPath, QStringLiteral("A"));
}
#else
// Qt takes the message handler as a plain function pointer, which cannot capture, so the texts are
// collected here.
QStringList criticals;

void keepCriticals(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg)
        criticals << text;
}

TEST(DocTable, ASlotOutsideTheTableIsLoggedOnceAndKeepsNothing)
{
    criticals.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepCriticals);
    DocTable t;
    EXPECT_EQ(open(t, "A"), 1);
    for (const int k : {-1, 2, 99}) {
        // The write goes to a blank slot that must be blank again at the next call, or one stray
        // access would leak into another.
        t.slot(k).fullPath = QStringLiteral("stray");
        EXPECT_TRUE(t.slot(k).fullPath.isEmpty()) << k;
    }
    EXPECT_EQ(t.slot(1).fullPath, QStringLiteral("A"));
    EXPECT_TRUE(t.slot(0).fullPath.isEmpty());
    // Copied before the second table logs its own fault. Six accesses outside the first table have
    // left a single message, the one for -1.
    const QStringList once = criticals;
    // Another table names its own first fault.
    DocTable other;
    (void)std::as_const(other).slot(3);
    qInstallMessageHandler(before);
    EXPECT_EQ(once, QStringList {QStringLiteral("velk6: document slot -1 asked for outside the table (slots 0 to 1)")});
    EXPECT_EQ(criticals.size(), 2);
}
#endif

TEST(DocTable, ClosingEveryWindowEmptiesTheTable)
{
    DocTable t;
    open(t, "A");
    open(t, "B");
    // Freeing one of two slots leaves this flag alone; freeing the last one clears it and shrinks
    // the table back to its starting size.
    t.setStateFlag(WindowOpen, true);
    t.freeSlot(1);
    EXPECT_TRUE(t.stateFlag(WindowOpen));
    t.freeSlot(2);
    EXPECT_FALSE(t.stateFlag(WindowOpen));
    EXPECT_EQ(t.slotCount(), 0);
    EXPECT_EQ(t.currentSlot(), 0);
    EXPECT_EQ(t.stateFlagCount(), 14);
    EXPECT_EQ(open(t, "C"), 1);
    EXPECT_EQ(t.slotCount(), 1);
}

TEST(DocTable, SlotIsTakenTheMomentItIsChosen)
{
    DocTable t;
    const int first = t.takeSlot();   // still filling: its window has not been activated
    const int second = t.takeSlot();  // an opening handed over meanwhile
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    // Filling and in use are separate states, and either one keeps takeSlot from giving the number
    // out twice.
    EXPECT_TRUE(t.filling(1));
    EXPECT_FALSE(t.inUse(1));
    EXPECT_FALSE(t.stateFlag(documentFlag(1)));
}

TEST(DocTable, RefusedOpeningKeepsCurrentSlotAndLeavesGrownSlotFree)
{
    DocTable t;
    open(t, "A");
    const int before = t.currentSlot();
    const int k = t.takeSlot();
    t.slot(k).lockPath = QStringLiteral("B.ing");
    // The slot is blanked but stays in the table, so the count remains 2 and the next opening gets
    // the same number.
    t.releaseSlot(k);
    EXPECT_EQ(t.currentSlot(), before);
    EXPECT_EQ(t.slotCount(), 2);
    EXPECT_TRUE(t.slot(k).lockPath.isEmpty());
    EXPECT_EQ(t.takeSlot(), k);
}

TEST(DocTable, FreeingClearsDocumentFieldsAndKeepsTheRest)
{
    DocTable t;
    open(t, "A");
    const int k = open(t, "B");
    // The reference is still used after freeSlot. Slot 1 stays open, so the table is not emptied
    // and the slot remains in place.
    DocSlot& s = t.slot(k);
    s.modified = true;
    s.passwordField = QStringLiteral("12345678");
    s.currentTable = -2;
    s.rangeLastRow = 7;
    s.adminLetter = u'C';
    s.formatVersion = 5;
    s.clipboardBusy = 1;
    s.insulated = true;
    t.freeSlot(k);
    EXPECT_FALSE(t.inUse(k));
    EXPECT_TRUE(s.fullPath.isEmpty());
    EXPECT_TRUE(s.passwordField.isEmpty());
    EXPECT_FALSE(s.modified);
    EXPECT_EQ(s.currentTable, 0);
    EXPECT_EQ(s.rangeLastRow, 0);
    EXPECT_EQ(s.adminLetter, u' ');
    // These three fields outlive the document, so the next one opened in this slot starts with
    // their old values.
    EXPECT_EQ(s.formatVersion, 5);
    EXPECT_EQ(s.clipboardBusy, 1);
    EXPECT_TRUE(s.insulated);
}

TEST(DocTable, CurrentSlotFollowsActivation)
{
    DocTable t;
    open(t, "A");
    open(t, "B");
    t.setCurrentSlot(1);
    EXPECT_EQ(t.current().fullPath, QStringLiteral("A"));
    t.setCurrentSlot(9);   // no such slot
    EXPECT_EQ(t.currentSlot(), 1);
}

} // namespace
