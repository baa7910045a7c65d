// The start check of velk6: as assembleVelk6 puts it together nothing is
// missing; with any one service put back to its stand-in, or any one hook a
// subsystem fills for another left empty, the check names exactly that.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "velk6/app/assemble.h"
#include "gaugetab/tankdb.h"
#include "platform/db/connection.h"
#include "velk6/computation/computationhost.h"
#include "velk6/editing/recordediting.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/program/standins.h"
#include "velk6/shell/velk6app.h"

#include <functional>
#include <memory>

namespace {

// Leaves one thing empty; what it returns puts it back.
using Undo = std::function<void()>;
using Leave = std::function<Undo(velk6::Velk6App&)>;

// Swaps the service for a new StandIn and returns the call that puts the real one back. StandIn is
// named by the caller, and Service is deduced from the slot passed in.
template <class StandIn, class Service>
Undo standIn(std::unique_ptr<Service>& service)
{
    // Undo is a std::function, which needs a copyable callable, and a lambda holding a unique_ptr
    // is not copyable. The shared_ptr around it makes the lambda copyable while the service keeps
    // a single owner.
    auto kept = std::make_shared<std::unique_ptr<Service>>(std::move(service));
    service = std::make_unique<StandIn>();
    // The slot is captured by reference, so the application must outlive the Undo. Run it once
    // only: the first call moves the service out of kept, and a second would leave the slot null.
    return [&service, kept] { service = std::move(*kept); };
}

// Does for a hook what standIn does for a service, with an empty hook in place of a substitute
// object.
template <class Hook>
Undo emptied(Hook& hook)
{
    auto kept = std::make_shared<Hook>(std::move(hook));
    // Moving from a std::function leaves it in an unspecified state, so the hook is emptied
    // explicitly rather than relying on the move.
    hook = nullptr;
    return [&hook, kept] { hook = std::move(*kept); };
}

// The cast to a reference throws std::bad_cast when the slot holds something other than an
// EntryBar, so this works only while the assembled service is in place. The same goes for calc
// below.
velk6::entrybar::EntryBar& bar(velk6::Velk6App& a) { return dynamic_cast<velk6::entrybar::EntryBar&>(*a.services.entryBar); }
computation::ComputationHost& calc(velk6::Velk6App& a)
{
    return dynamic_cast<computation::ComputationHost&>(*a.services.computation);
}

struct Leftover {
    // The names the check must give for this case. It is a list because one omission can be felt
    // in two places: without installed.computation, both EditingHost and EntryBarHost are named.
    QStringList faults;
    Leave leave;
};

// One installed object of the application left out of the hosts.
template <class T>
Undo notInstalled(T*& installed)
{
    // Only the pointer is cleared and the object itself is not destroyed, so a plain copy is
    // enough to restore it.
    T* kept = installed;
    installed = nullptr;
    return [&installed, kept] { installed = kept; };
}

using StartCheck = gridtest::GridTest;

TEST_F(StartCheck, NamesEveryServiceOrHookLeftEmpty)
{
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    // The starting point must be empty, since each case below compares the whole list and a name
    // already there would spoil them all.
    ASSERT_EQ(app->services.missingHooks(), QStringList {});
    // The service cases capture this reference and ignore their argument; the hook and
    // installed-object cases reach their target through the argument.
    velk6::Services& s = app->services;
    const Leftover cases[] = {
        {{QStringLiteral("DocumentServices")}, [&](auto&) { return standIn<velk6::DocumentStandIn>(s.documents); }},
        {{QStringLiteral("GridServices")}, [&](auto&) { return standIn<velk6::GridStandIn>(s.grid); }},
        {{QStringLiteral("ComputationServices")}, [&](auto&) { return standIn<velk6::ComputationStandIn>(s.computation); }},
        {{QStringLiteral("EntryBarServices")}, [&](auto&) { return standIn<velk6::EntryBarStandIn>(s.entryBar); }},
        {{QStringLiteral("DialogServices")}, [&](auto&) { return standIn<velk6::DialogStandIn>(s.dialogs); }},
        {{QStringLiteral("EditingServices")}, [&](auto&) { return standIn<velk6::EditingStandIn>(s.editing); }},
        {{QStringLiteral("ReportServices")}, [&](auto&) { return standIn<velk6::ReportStandIn>(s.reports); }},
        {{QStringLiteral("BulkEditServices")}, [&](auto&) { return standIn<velk6::BulkEditStandIn>(s.bulkEdit); }},
        {{QStringLiteral("PrinterServices")}, [&](auto&) { return standIn<velk6::PrinterStandIn>(s.printer); }},
        {{QStringLiteral("EntryBar::memoryListFill")}, [](auto& a) { return emptied(bar(a).memoryListFill); }},
        {{QStringLiteral("EntryBar::memoryListSave")}, [](auto& a) { return emptied(bar(a).memoryListSave); }},
        {{QStringLiteral("EntryBar::itemBorder")}, [](auto& a) { return emptied(bar(a).itemBorder); }},
        {{QStringLiteral("EntryBar::functionOperand")}, [](auto& a) { return emptied(bar(a).functionOperand); }},
        {{QStringLiteral("ComputationHost::seams.myFunRefresh")}, [](auto& a) { return emptied(calc(a).seams.myFunRefresh); }},
        {{QStringLiteral("ComputationHost::seams.cellText")}, [](auto& a) { return emptied(calc(a).seams.cellText); }},
        {{QStringLiteral("ComputationHost::seams.fieldSlot")}, [](auto& a) { return emptied(calc(a).seams.fieldSlot); }},
        {{QStringLiteral("ComputationHost::seams.leaveEntryCell")}, [](auto& a) { return emptied(calc(a).seams.leaveEntryCell); }},
        {{QStringLiteral("ComputationHost::seams.setEntryWriteSuspended")},
         [](auto& a) { return emptied(calc(a).seams.setEntryWriteSuspended); }},
        {{QStringLiteral("ComputationHost::seams.vesselCellChanged")}, [](auto& a) { return emptied(calc(a).seams.vesselCellChanged); }},
        {{QStringLiteral("EditingHost::gridWindows")}, [](auto& a) { return notInstalled(a.installed.grids); }},
        {{QStringLiteral("EditingHost::computation"), QStringLiteral("EntryBarHost::computation")},
         [](auto& a) { return notInstalled(a.installed.computation); }},
    };
    for (const Leftover& c : cases) {
        const Undo undo = c.leave(*app);
        QStringList named = app->services.missingHooks();
        // Both lists are sorted, so the order in which the check reports names does not matter.
        named.sort();
        QStringList expected = c.faults;
        expected.sort();
        EXPECT_EQ(named, expected);
        undo();
        // Shows that the undo really restored the application; otherwise one case's omission would
        // show up in the next.
        EXPECT_EQ(app->services.missingHooks(), QStringList {}) << c.faults.join(u',').toStdString();
    }
}

// A fake built on a stand-in counts as the stand-in: its members that it
// does not fill do nothing.
TEST_F(StartCheck, AServiceBuiltOnAStandInIsNamed)
{
    class HalfGrid : public velk6::GridStandIn {
    public:
        int requeryTable() override { return 7; }
    };
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    // HalfGrid overrides one member, yet the name expected is the same as for a bare GridStandIn.
    const Undo undo = standIn<HalfGrid>(app->services.grid);
    EXPECT_EQ(app->services.missingHooks(), QStringList {QStringLiteral("GridServices")});
    undo();
}

// A stored tank name that the tank list cannot carry (a comma parts it into
// pieces that name no tank; an empty name) is named once as velk6 starts,
// and velk6 goes on.
TEST_F(StartCheck, StoredTankNamesTheListCannotCarryAreNamedOnce)
{
    {
        // Any tank database already there is removed, so the table holds just the rows inserted
        // below.
        QFile::remove(programFile(QStringLiteral("tkdt6.tkb")));
        db::Connection tanks;
        ASSERT_TRUE(tanks.open(programFile(QStringLiteral("tkdt6.tkb")), db::Connection::Mode::Create).ok());
        ASSERT_TRUE(gaugetab::createTankTable(tanks).ok());
        // Five rows give three names in the message: T2 can be listed, and the repeated T'1,A must
        // appear once. The names are bound as parameters, so the apostrophe needs no escaping.
        for (const char* name : {"T'1,A", "T2", "T'1,A", "", "B,C"})
            ASSERT_TRUE(tanks.execute(QStringLiteral("insert into tk (tkname, enable) values (?, true)"),
                                      {QString::fromUtf8(name)}).ok());
    }
    start();
    ASSERT_TRUE(app->mainWindow().loaded()) << "velk6 goes on";
    QStringList named;
    for (const QString& b : boxes())
        if (b.startsWith(QStringLiteral("罐号列表|")))
            named << b;
    // One box carries all the names, rather than one box for each.
    ASSERT_EQ(named.size(), 1) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(named.first(),
              QStringLiteral("罐号列表|罐容表数据库中以下罐号含有英文逗号“,”（或为空），罐号列表无法列出它们，录入时无法选用：\n"
                             "    “T'1,A”\n    “”\n    “B,C”\n\n"
                             "请在菜单“工具 - 数据维护 - 编辑”的“罐容积”页打开这些罐表，把罐号中的英文逗号改为其它字符。"));

    // A database whose names all travel: nothing is said.
    app.reset();
    {
        db::Connection tanks;
        ASSERT_TRUE(tanks.open(programFile(QStringLiteral("tkdt6.tkb"))).ok());
        // This also deletes the row with the empty name, leaving T2 alone.
        ASSERT_TRUE(tanks.execute(QStringLiteral("delete from tk where tkname <> 'T2'")).ok());
    }
    common::scriptAnswers({});
    start();
    for (const QString& b : boxes())
        EXPECT_FALSE(b.startsWith(QStringLiteral("罐号列表|"))) << b.toStdString();
}

} // namespace
