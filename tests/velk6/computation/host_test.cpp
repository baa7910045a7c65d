// The computation inside velk6: the computation host on the application
// object, a grid whose record set is bound to a working copy made from the
// template, the demo tank database behind the real capacity-table object.
#include "velk6/program/standins.h"
#include "tests/velk6/computation/plainhosts.h"
#include "tests/velk6/computation/tankrecord.h"
#include "tests/velk6/shell/shellfixture.h"
#include "velk6/computation/computationhost.h"
#include "velk6/shell/calculationshellimpl.h"
#include "velk6/shell/mdiform1.h"
#include "platform/text/vbconv.h"
#include "platform/db/container.h"
#include "platform/db/recordset.h"
#include "platform/db/recordtables.h"

#include <QFile>
#include <QListWidget>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace shelltest;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

const QString key = s("B20240601000001-0002");

// The grid window's binding: a record set over the working copy.
class RecordGrid : public velk6::GridStandIn {
public:
    db::Connection conn;
    std::unique_ptr<db::Recordset> rs = std::make_unique<db::Recordset>();
    QListWidget list;
    int commits = 0;

    // A closed record set is reported as null, so a caller gets an open set or nothing.
    db::Recordset* recordSet(int) const override { return rs->isOpen() ? rs.get() : nullptr; }
    QListWidget* messageList(int) const override { return const_cast<QListWidget*>(&list); }
    // Counts the call before writing, so a failed update still shows up as a commit attempt. The
    // result tells the caller whether the pending edit was written.
    bool commitRecord(int) override
    {
        ++commits;
        return rs->update().ok();
    }
};

// Gives each test a working copy holding two measurements of one batch, an application served by
// the real computation host and the grid above, and one document slot that points at the same
// copy. The grid stands on the second measurement, the one under key.
class ComputationInVelk6 : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const char* name : {"d0.dll", "d1.dll", "d2.dll", "d3.dll", "d4.dll", "d5.dll", "d6.dll", "tkdt6.tkb"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QLatin1String(name), programFile(QLatin1String(name))));
        // The template has to exist before a working copy can be extracted from it. 1.tmp is the
        // database file that both the grid and the checking connections open.
        ASSERT_TRUE(db::writeTemplate(programFile(QStringLiteral("rcdf.modl"))).ok());
        workPath = programFile(QStringLiteral("1.tmp"));
        ASSERT_TRUE(db::extractContainer(programFile(QStringLiteral("rcdf.modl")), workPath).ok());

        app->setCapacityTableLibrary(std::make_unique<tanktest::DemoTables>(programFile(QStringLiteral("tkdt6.tkb"))));
        // The plain pointer is taken before ownership moves into the services, so it is valid only
        // while they hold this host. The grid below is handled the same way.
        auto host = std::make_unique<computation::ComputationHost>(std::make_unique<velk6::ShellCalculation>(*app));
        computation = host.get();
        app->services.computation = std::move(host);
        auto g = std::make_unique<RecordGrid>();
        grid = g.get();
        app->services.grid = std::move(g);
        ASSERT_TRUE(grid->conn.open(workPath).ok());
        // Limits the wait on a lock. In the lock test the other process lets go only after
        // computeRecord has returned, so an unlimited wait would never end.
        grid->conn.setBusyTimeout(300);

        // Both keys share the part before the hyphen, which makes them one batch; the earlier row
        // is the first measurement that the later one is set against.
        insert(s("B20240601000001-0001"), s("首次"), s("2024-6-1 6:00:00"), s("25.3"));
        insert(key, s("末次"), s("2024-6-1 8:00:00"), s("25.3"));
        ASSERT_TRUE(grid->rs->open(grid->conn, s("select * from 罐明细 order by 明细号")).ok());
        // Moves off the first row, which the ordering puts on top, so that the computation works
        // on the record that column() reads back.
        ASSERT_TRUE(grid->rs->find(s("明细号 = '") + key + s("'")).ok());

        // The same index k is used in the document table and in the fake world; the two would
        // otherwise speak of different documents.
        const int k = app->docTable.takeSlot();
        app->docTable.markInUse(k);
        app->docTable.setCurrentSlot(k);
        documents::DocSlot& slot = app->docTable.slot(k);
        slot.tableName = s("罐明细");
        slot.currentTable = -1;
        slot.rangeLastRow = -1;
        slot.workPath = workPath;
        world.open(k);

        tanktest::useDemoScheme(app->options);
    }

    // The grid belongs to the application's services and is only borrowed here, so its record set
    // is closed before the base class tears down.
    void TearDown() override
    {
        grid->rs->close();
        ShellTest::TearDown();
    }

    // Column names go into the SQL text and values are bound, one question mark per name: three
    // names give "?,?,?". Names and values must therefore agree in number and order.
    void insert(const QString& k, const QString& mark, const QString& time, const QString& oilTemp)
    {
        const tanktest::TankRecord r = tanktest::tankRecord(k, mark, time, oilTemp);
        QStringList marks(r.names.size(), QStringLiteral("?"));
        ASSERT_TRUE(grid->conn.execute(QStringLiteral("insert into 罐明细 (%1) values (%2)").arg(r.names.join(u','), marks.join(u',')), r.values).ok());
    }

    // The record as another connection reads it.
    QString column(const char* name)
    {
        // A fresh read-only connection sees just what has been committed to the file, not an edit
        // still pending in the grid's record set. The column name is pasted in because SQL cannot
        // bind identifiers. A column without a value reads as an empty string, which the failure
        // tests rely on.
        db::Connection other;
        EXPECT_TRUE(other.open(workPath, db::Connection::Mode::ReadOnly).ok());
        return other.scalar(QStringLiteral("select %1 from 罐明细 where 明细号 = ?").arg(s(name)), {key}).value().toString();
    }

    QString workPath;
    RecordGrid* grid = nullptr;
    computation::ComputationHost* computation = nullptr;
};

} // namespace

TEST_F(ComputationInVelk6, AnotherConnectionSeesTheComputedRecordAtOnce)
{
    // A level typed into the grid and not yet written is committed before loading.
    ASSERT_TRUE(grid->rs->setValue(s("液位_m"), s("8.5")).ok());
    app->services.computation->computeRecord(s("当前方案"), 0);
    EXPECT_EQ(grid->commits, 1);
    EXPECT_EQ(column("毛油量_t"), s("2451.945"));
    EXPECT_EQ(column("收付毛量_t"), s("2451.945"));   // against a first measurement without masses
    // The batch is the key up to the hyphen: B20240601000001-0002 gives B20240601000001. In the
    // list of unsummarised batches it is followed by a blank.
    EXPECT_EQ(app->docTable.current().mainBatch, s("B20240601000001"));
    EXPECT_EQ(app->docTable.current().unsummarisedBatches, s("B20240601000001 "));
    EXPECT_TRUE(world.slotTable[world.current].modified);
    // The finishing message is the last but one in the list. Only its beginning is compared, since
    // more text follows the opening bracket; the panel shows the same sentence without that
    // bracket.
    EXPECT_TRUE(grid->list.item(grid->list.count() - 2)->text().startsWith(
        s("执行了当前方案，罐明细") + key + s("记录计算完毕，汇总未更新。(")));
    EXPECT_EQ(app->mainWindow().panelText(4), s("执行了当前方案，罐明细") + key + s("记录计算完毕，汇总未更新。"));
}

TEST_F(ComputationInVelk6, TheFailureReportLeavesTheRecordUnchanged)
{
    // 1E999 lies beyond the range of a double, about 1.8E308, so turning the stored text into a
    // number overflows.
    ASSERT_TRUE(grid->conn.execute(s("update 罐明细 set 油温_℃ = '1E999' where 明细号 = ?"), {key}).ok());
    // The update went past the open record set, which would still hold the old temperature. It is
    // read again, and the record is then looked up anew.
    ASSERT_TRUE(grid->rs->requery().ok());
    ASSERT_TRUE(grid->rs->find(s("明细号 = '") + key + s("'")).ok());
    // The answer is queued beforehand because the box comes up while computeRecord is still
    // running.
    common::scriptAnswers({{2, std::nullopt}});
    app->services.computation->computeRecord(s("当前方案"), 0);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].style, 17);
    EXPECT_TRUE(common::shownBoxes()[0].text.contains(s("错误类型：溢出")));
    EXPECT_EQ(common::shownBoxes()[0].captions.value(0), s("打开"));
    // Read from the file, so a partly written result would show here.
    EXPECT_EQ(column("毛油量_t"), s(""));
    EXPECT_EQ(column("io"), s(""));
}

TEST_F(ComputationInVelk6, AWorkingCopyLockedByAnotherProcessGivesTheFailureBox)
{
    // One pipe for each direction: the child reports on the first that it holds the lock, and the
    // parent tells it on the second to let go.
    int locked[2];
    int release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    // Converted before the fork, so the child needs nothing but SQLite and system calls.
    const QByteArray path = workPath.toUtf8();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        char c = 0;
        // BEGIN IMMEDIATE takes the write lock without changing anything. Other connections can
        // still read, so the record loads and the failure comes at the update. The byte stays 0 if
        // either call fails and is sent regardless, so the parent is not left waiting.
        if (sqlite3_open(path.constData(), &db) == SQLITE_OK && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
            c = 1;
        (void)!write(locked[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // Leaves without running the exit handlers and static destructors inherited from the test
        // process; the end of the process also drops the lock.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried for the lock; without this the computation could run first
    // and succeed.
    ASSERT_EQ(read(locked[0], &c, 1), 1);
    ASSERT_EQ(c, 1);

    common::scriptAnswers({{2, std::nullopt}});
    app->services.computation->computeRecord(s("当前方案"), 0);
    (void)!write(release[1], &c, 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        close(fd);

    ASSERT_FALSE(common::shownBoxes().isEmpty());
    const common::ShownBox& box = common::shownBoxes().last();
    EXPECT_EQ(box.style, 17);
    EXPECT_TRUE(box.text.contains(s("记录集更新失败"))) << box.text.toStdString();
    EXPECT_EQ(column("毛油量_t"), s(""));
    EXPECT_FALSE(app->mainWindow().panelText(4).contains(s("计算完毕")));
}

// ---- custom functions in a computation ----------------------------------------------

namespace {

using velk6::OptionStore;

// The document answers its format version (custom functions need 3 or more).
class VersionedDocuments : public FakeDocuments {
public:
    using FakeDocuments::FakeDocuments;
    int formatVersion(int) const override { return 5; }
};

class CalculationInVelk6 : public ComputationInVelk6 {
protected:
    // A fatal failure in the base set-up returns from that function alone, so it is checked before
    // the slot is used.
    void SetUp() override
    {
        ComputationInVelk6::SetUp();
        if (HasFatalFailure())
            return;
        app->services.documents = std::make_unique<VersionedDocuments>(world);
        FakeSlot& fake = world.slotTable[world.current];
        fake.tableName = s("罐明细");
        fake.currentTable = -1;
        app->docTable.current().formatVersion = 5;
    }

    OptionStore& o() { return app->options; }
    // Returns a reference into the option store, so assigning to it switches the method for that
    // scheme.
    bool& method(int row, int scheme) { return o().schemeMethods[std::size_t(OptionStore::element(row, scheme))]; }
};

} // namespace

// The function route of the barrels: 桶吨系数 from a function of the entry bar
// named in the scheme, and from an expression in braces.
TEST_F(CalculationInVelk6, BarrelFactorFromACustomFunctionReachesTheRecord)
{
    calctest::PlainItems items(8);
    computation->useEntryBarItems(items);
    // Text 62 holds the functions of detail table 1. The 04 before the name is the entry bar item
    // that receives the result, the item the first case reads.
    o().optionTexts[62] = s("{04[桶吨]=1/('标准密度_g／cm3'*0.159)}");
    method(14, 0) = false;
    method(15, 0) = false;
    const QChar F(4);
    struct Case {
        const char* function;
        int item;
    };
    for (const Case& c : {Case{"[桶吨]", 4}, Case{"{1/('标准密度_g／cm3'*0.159)}", 0}}) {
        SCOPED_TRACE(c.function);
        // Seven fields parted by character 4, with the function in the third: two separators
        // before it and four after.
        o().optionTexts[21] = QString(F) + F + s(c.function) + F + F + F + F;
        app->services.computation->computeRecord(s("当前方案"), 0);
        const double factor = text::val(column("桶／吨系数"));
        // A density of 0.8, for instance, gives 1 / (0.8 * 0.159), about 7.8616; the tolerance
        // leaves room for the rounding of the stored texts.
        EXPECT_NEAR(factor, 1 / (text::val(column("标准密度_g／cm3")) * 0.159), 1e-4);
        EXPECT_EQ(column("桶／吨系数"), items.at(c.item).text.left(10));   // cut to the column's width
        EXPECT_NEAR(text::val(column("净桶")), factor * text::val(column("净油量_t")), 0.01);
        // Without this, zero barrels from a zero oil mass would satisfy the product check above.
        EXPECT_GT(text::val(column("净桶")), 0);
    }
}
