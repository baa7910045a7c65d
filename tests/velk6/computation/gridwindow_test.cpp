// The computation inside velk6 as the program starts it: the real
// computation host and the real grid window, a document made from the
// template with a 罐明细 record of the demo tank database shown in the grid.
#include "tests/velk6/tablewindow/gridfixture.h"
#include "tests/velk6/computation/tankrecord.h"
#include "velk6/computation/computationhost.h"
#include "velk6/documents/docslot.h"
#include "velk6/editing/recordediting.h"
#include "velk6/shell/velk6app.h"
#include "platform/db/connection.h"

#include <QFile>

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

const QString batch = s("B20240601000001");
const QString key = batch + s("-0002");

class ComputationInTheGridWindow : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : {"d0.dll", "d1.dll", "d2.dll", "d3.dll", "d4.dll", "d5.dll", "d6.dll", "tkdt6.tkb"}) {
            QFile::remove(programFile(QLatin1String(name)));
            ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QLatin1String(name), programFile(QLatin1String(name))));
        }
        // As velk6's main() builds the application.
        app = std::make_unique<velk6::Velk6App>();
        app->services.computation = std::make_unique<computation::ComputationHost>(*app);
        tablewindow::installGridWindow(*app);
        editing::installRecordEditing(*app);
        ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
        app->setCapacityTableLibrary(std::make_unique<tanktest::DemoTables>(programFile(QStringLiteral("tkdt6.tkb"))));

        tanktest::useDemoScheme(app->options);
    }

    // A measurement of 1#罐 written into the working copy.
    void insertRecord(const QString& k, const QString& mark, const QString& time)
    {
        const tanktest::TankRecord r = tanktest::tankRecord(k, mark, time, s("25.3"));
        insert(1, s("罐明细"), r.names, r.values);
    }

    // The record as another connection reads it.
    QString column(const char* name)
    {
        db::Connection other;
        EXPECT_TRUE(other.open(slot(1).workPath, db::Connection::Mode::ReadOnly).ok());
        return other.scalar(QStringLiteral("select %1 from 罐明细 where 明细号 = ?").arg(s(name)), {key}).value().toString();
    }
};

} // namespace

TEST_F(ComputationInTheGridWindow, F5OnTheShownRecordReachesAnotherConnectionAtOnce)
{
    tablewindow::Form12* w = newDocument();
    ASSERT_NE(w, nullptr);
    insertRecord(batch + s("-0001"), s("首次"), s("2024-6-1 6:00:00"));
    insertRecord(key, s("末次"), s("2024-6-1 8:00:00"));
    grids().查看表(-1);
    ASSERT_EQ(slot(1).currentTable, -1);
    const QStringList keys = shownKeys(w);
    ASSERT_TRUE(keys.contains(key)) << keys.join(u' ').toStdString();
    ASSERT_TRUE(w->DataGrid1->setBookmark(keys.indexOf(key) + 1));
    ASSERT_EQ(w->currentKey(), key);
    EXPECT_EQ(column("标准体积_m3"), s(""));

    app->services.computation->computeRecord(s("当前方案"), 0);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    // The values the engine gives this record on a bare record set.
    EXPECT_EQ(column("毛油量_t"), s("2451.945"));
    EXPECT_EQ(column("收付毛量_t"), s("2451.945"));
    EXPECT_FALSE(column("表载体积_m3").isEmpty());
    EXPECT_FALSE(column("标准体积_m3").isEmpty());
    EXPECT_EQ(app->docTable.current().mainBatch, batch);
}
