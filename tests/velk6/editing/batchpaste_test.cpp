// Batch copy and batch paste between documents, and the conversion of
// early-format documents through them.
#include "tests/velk6/editing/bulkfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/text/clock.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/recorddocuments.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>

using namespace bulktest;
using tablewindow::Form12;

namespace {

// The order is also the one in which a paste fills the tables of a batch, after 汇总; the test of
// the failing insert shows it.
const QStringList kDetails {"罐明细", "管线明细", "流量计明细", "车船明细"};

class BatchTest : public BulkTest {
protected:
    // Slot 1: three batches, each with one row in every detail table, signed
    // by administrators B and C or unsigned; values with an apostrophe and
    // Nulls. The batches are batch-copied.
    Form12* copiedSource()
    {
        startBulk();
        Form12* w = newDocument();
        // Each sign is the tail of the detail keys of its batch: batch 1 has the key
        // 300501120000001 and its rows 300501120000001-B123. Batch 3 has digits only and so counts
        // as unsigned.
        const QStringList signs {"-B123", "-C456", "-1234"};
        for (int b = 1; b <= 3; ++b) {
            const QString key = QStringLiteral("3005") + QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0')) + QStringLiteral("120000001");
            addBatch(1, key, QStringLiteral("2030-5-%1 12:00:00").arg(b), QStringLiteral("O'Neil号"));
            for (const QString& t : kDetails)
                insert(1, t, {QStringLiteral("明细号"), QStringLiteral("★"), QStringLiteral("时间"), QStringLiteral("备注")},
                       {key + signs[b - 1], QVariant(), QStringLiteral("2030-5-%1 8:00:00").arg(b), QStringLiteral("it's")});
        }
        // The grid has to read the table again before rows are selected by number, so that the new
        // batches are among them.
        w->requeryTable();
        selectRows(w, QStringLiteral("2-4"));
        common::scriptAnswers({});
        EXPECT_TRUE(bulk().batchCopyPaste(true, 5)) << boxes().join(u'\n').toStdString();
        EXPECT_EQ(app->focus.batchCopyVersion, 5);
        EXPECT_EQ(bulk().batchSourceKeys.size(), 3);
        return w;
    }
    void makeCurrent(int k) { app->docTable.setCurrentSlot(k); }
    // Keys of table in slot k that a paste made.
    QStringList pasted(int k, const QString& table)
    {
        QStringList out;
        // A pasted key has 12 digits and three capitals, as in 310203040506AAB, while the keys
        // written by the tests have 15 digits and don't match. The pattern is open at its end, so
        // detail keys with their tails match too.
        for (const QString& key : keys(slot(k).workPath, table))
            if (QRegularExpression(QStringLiteral("^\\d{12}[A-Z]{3}")).match(key).hasMatch())
                out << key;
        return out;
    }
};

} // namespace

TEST_F(BatchTest, PastedBatchesGetAStampAndLetterCodesAndKeepTheirValues)
{
    copiedSource();
    newDocument();
    // The paste goes into the current document, which must be the new one and not the source.
    ASSERT_EQ(app->docTable.currentSlot(), 2);
    // Keeping the source leaves batchCopyVersion at 5, so the second paste needs no new copy.
    // Answering 7 to that one lets the source go and sets the version to 0.
    common::scriptAnswers({button(6)});   // 保留 &Y
    EXPECT_TRUE(bulk().batchCopyPaste(false, 5));
    EXPECT_EQ(app->focus.batchCopyVersion, 5);
    common::scriptAnswers({button(7)});   // 不保留 &N
    EXPECT_TRUE(bulk().batchCopyPaste(false, 5));
    EXPECT_EQ(app->focus.batchCopyVersion, 0);
    EXPECT_TRUE(slot(2).modified);

    const QStringList sums = pasted(2, QStringLiteral("汇总"));
    ASSERT_EQ(sums.size(), 6);
    // The first 12 digits are the stamp of a paste, the rest is the letter code of the batch. Both
    // pastes number their batches from AAA, so their keys stay apart only because the stamps
    // differ, even when the pastes follow each other at once.
    QStringList stamps, codes;
    for (const QString& k : sums) {
        if (!stamps.contains(k.left(12)))
            stamps << k.left(12);
        codes << k.mid(12);
    }
    EXPECT_EQ(stamps.size(), 2);
    codes.sort();
    EXPECT_EQ(codes, (QStringList {"AAA", "AAA", "AAB", "AAB", "AAC", "AAC"}));
    for (const QString& t : kDetails) {
        const QList<QVariantList> r = rows(slot(2).workPath, t);
        ASSERT_EQ(r.size(), 6) << t.toStdString();
        for (const QVariantList& row : r) {
            const QString key = row[0].toString();
            const QString code = key.mid(12, 3);
            // The tail with the signature moves to the new key unchanged: 300502120000001-C456
            // becomes a stamp followed by AAB-C456.
            EXPECT_EQ(key.mid(15), code == "AAA" ? "-B123" : code == "AAB" ? "-C456" : "-1234");
            EXPECT_TRUE(row[1].isNull());   // Null stays Null
            EXPECT_EQ(row[9].toString(), "it's");
        }
    }
    EXPECT_EQ(rows(slot(2).workPath, QStringLiteral("汇总")).last()[4].toString(), "O'Neil号");
    // the grid stands on the first imported batch
    EXPECT_TRUE(current()->currentKey().value_or(QString()).contains(QRegularExpression(QStringLiteral("AAA$"))));
}

TEST_F(BatchTest, PastedIntoItsSourceTheBatchesAreDuplicated)
{
    // No second document is opened, so the source is also the target. Each detail table ends with
    // its three old rows and three new ones.
    copiedSource();
    common::scriptAnswers({button(7)});
    EXPECT_TRUE(bulk().batchCopyPaste(false, 5));
    EXPECT_EQ(pasted(1, QStringLiteral("汇总")).size(), 3);
    for (const QString& t : kDetails)
        EXPECT_EQ(keys(slot(1).workPath, t).size(), 6) << t.toStdString();
}

TEST_F(BatchTest, AFailingInsertStopsThePasteAndKeepsWhatCameBefore)
{
    copiedSource();
    newDocument();
    // The second batch's meter row meets a row of the same key under a
    // unique index: its insert fails.
    const QDateTime at(QDate(2031, 2, 3), QTime(4, 5, 6));
    // The fixed time makes the pasted keys known beforehand: 2031-02-03 04:05:06 gives the stamp
    // 310203040506, and the second batch's row gets 310203040506AAB-C456, the very key planted
    // below.
    text::clock::setFixed(at);
    // The destructor puts the clock back however the test is left, so the fixed time can't reach
    // the tests after it.
    struct ClockBack {
        ~ClockBack() { text::clock::clearFixed(); }
    } clockBack;
    exec(slot(2).workPath, QStringLiteral("create unique index once on 流量计明细(明细号)"));
    exec(slot(2).workPath, QStringLiteral("insert into 流量计明细 (明细号, 备注) values ('310203040506AAB-C456', 'there')"));
    common::scriptAnswers({});
    EXPECT_FALSE(bulk().batchCopyPaste(false, 5));
    const QString box = lastBox();
    EXPECT_TRUE(box.startsWith(QStringLiteral("批粘贴|批粘贴失败！原因是：\nErr"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("流量计明细之前内容已导入完毕。\n流量计明细表出现错误，导致其后的表未能导入。")))
        << box.toStdString();
    auto codes = [&](const QString& t) {
        QStringList out;
        for (const QString& k : pasted(2, t))
            out << k.mid(12, 3);
        return out;
    };
    // The paste goes batch by batch, through all tables of one before the next. AAA is complete.
    // AAB got as far as 管线明细 and stopped at 流量计明细, so 车船明细 lacks it, and AAC was never begun. What
    // was written before the error is not taken back.
    EXPECT_EQ(codes(QStringLiteral("汇总")), (QStringList {"AAA", "AAB"}));
    EXPECT_EQ(codes(QStringLiteral("罐明细")), (QStringList {"AAA", "AAB"}));
    EXPECT_EQ(codes(QStringLiteral("管线明细")), (QStringList {"AAA", "AAB"}));
    EXPECT_EQ(codes(QStringLiteral("流量计明细")), (QStringList {"AAA", "AAB"}));   // AAB: the row that was there
    EXPECT_EQ(codes(QStringLiteral("车船明细")), (QStringList {"AAA"}));
    EXPECT_EQ(app->focus.batchCopyVersion, 5);   // the source stays held
    EXPECT_TRUE(current()->DataGrid1->isEnabled());
}

TEST_F(BatchTest, ASourceThatIsGoneOrDamagedGivesTheFailureBox)
{
    // An empty dropTable goes with the removed source. Its empty named is contained in any text,
    // so for that case the check of the table's name holds by itself.
    struct Case {
        const char* name;
        bool removeSource;
        QString dropTable;
        QString named;
    } cases[] = {
        {"closed source", true, {}, {}},
        {"source missing a table", false, QStringLiteral("管线明细"), QStringLiteral("管线明细之前内容已导入完毕")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copiedSource();
        newDocument();
        const QString source = bulk().batchSourcePath;
        if (c.removeSource)
            ASSERT_TRUE(QFile::remove(source));
        else
            exec(source, QStringLiteral("drop table ") + c.dropTable);
        common::scriptAnswers({});
        EXPECT_FALSE(bulk().batchCopyPaste(false, 5));
        EXPECT_TRUE(lastBox().startsWith(QStringLiteral("批粘贴|批粘贴失败！原因是："))) << lastBox().toStdString();
        EXPECT_TRUE(lastBox().contains(c.named));
        // Opening a database can create a missing file; the paste must not leave an empty one
        // where the source was.
        EXPECT_EQ(QFile::exists(source), !c.removeSource);   // never created
        // 罐明细 comes before the dropped 管线明细, so the first batch's tank row may already be in when
        // the paste stops.
        EXPECT_LE(pasted(2, QStringLiteral("罐明细")).size(), 1);
        // Each case starts the program again, so that its source is slot 1 and its target slot 2.
        app.reset();
    }
}

// ---- early formats ------------------------------------------------------------------

namespace {

// A document of an early format: the template's database with detail tables
// that lack 首／末 and 保温 (流量计明细 lacks 首／末), one batch 入库第1票
// with a tank row 盘点库存第8票 and one batch 库存.
QString earlyDocument(BulkTest& t, int version)
{
    const QString image = t.m_dir.filePath(QStringLiteral("early%1.db").arg(version));
    QFile::remove(image);
    EXPECT_TRUE(db::extractContainer(t.programFile(QStringLiteral("rcdf.modl")), image));
    db::Connection conn;
    EXPECT_TRUE(conn.open(image));
    QStringList ddl;
    // The statements are put together while the connection can still describe the tables, and run
    // after it is closed, as exec opens the image by its path.
    for (const QString& table : kDetails) {
        const db::TableInfo info = *conn.table(table);
        QStringList columns;
        for (const db::ColumnInfo& c : info.columns) {
            // 保温 stays in 流量计明细 and is left out of the other three tables.
            if (c.storedName == QStringLiteral("首／末")
                || (c.storedName == QStringLiteral("保温") && table != QStringLiteral("流量计明细")))
                continue;
            // Names such as ★ are quoted; kind and size are carried over, so the columns that
            // remain are declared as in the template.
            columns << u'"' + c.storedName + QStringLiteral("\" ") + db::declaredType(c.kind, c.size);
        }
        ddl << QStringLiteral("drop table ") + table << QStringLiteral("create table ") + table + u'(' + columns.join(u',') + u')';
    }
    conn.close();
    for (const QString& sql : ddl)
        t.exec(image, sql);
    // The template's own batches go, so that the two below are all there is to convert.
    t.exec(image, QStringLiteral("delete from 汇总"));
    t.exec(image, QStringLiteral("insert into 汇总 (汇总号, ★, 结束时间) values ('080501120000001', '入库第1票', '2008-05-01 12:00:00'),"
                                 " ('080502120000001', '库存', '2008-05-02 12:00:00')"));
    // The first 15 digits of the key tie the row to the batch 080501120000001. It gets no more
    // than a key, a mark and a time, so whatever else it holds after the conversion was filled in
    // there.
    t.exec(image, QStringLiteral("insert into 罐明细 (明细号, ★, 时间) values ('080501120000001-1234', '盘点库存第8票', '2008-05-01 08:00:00')"));
    const auto read = db::readContainerHeader(t.programFile(QStringLiteral("rcdf.modl")));
    EXPECT_TRUE(read);
    // The header is the template's apart from the tag and the version, which are changed together
    // so that they name the same format.
    db::ContainerHeader header = *read;
    header.formatTag = db::tagForVersion(version);
    header.version = version;
    const QString doc = t.docs + QStringLiteral("/旧%1.rcdf").arg(version);
    EXPECT_TRUE(db::writeContainer(doc, header, image));
    return doc;
}

} // namespace

TEST_F(BatchTest, AutomaticConversionFillsANewDocumentWithTheEarlyBatches)
{
    for (int version : {2, 4}) {
        SCOPED_TRACE(version);
        startBulk();
        const QString doc = earlyDocument(*this, version);
        common::scriptAnswers({button(6)});   // 自动转换; every later box takes its default
        app->records().openRecordFile(doc, 1);
        // Work still queued by the opening gets its turn before the slots are counted.
        QApplication::processEvents();
        ASSERT_EQ(app->docTable.slotCount(), 2) << boxes().join(u'\n').toStdString();
        EXPECT_EQ(slot(1).formatVersion, version);
        EXPECT_EQ(app->docTable.currentSlot(), 2);
        EXPECT_TRUE(slot(2).modified);
        EXPECT_TRUE(QFileInfo(slot(2).fullPath).fileName().startsWith(QStringLiteral("new")));
        EXPECT_EQ(app->mainWindow().findChild<QMdiArea*>()->subWindowList().size(), 2);

        // From the mark of a batch to its movement. The early batches were written without one, so
        // 收 for 入库第1票 and 存 for 库存 come from the conversion.
        QMap<QString, QString> movement;
        for (const QVariantList& r : rows(slot(2).workPath, QStringLiteral("汇总")))
            movement[r[1].toString()] = r[8].toString();
        EXPECT_EQ(movement.value(QStringLiteral("入库第1票")), "收");
        EXPECT_EQ(movement.value(QStringLiteral("库存")), "存");
        const QList<QVariantList> tank = rows(slot(2).workPath, QStringLiteral("罐明细"));
        ASSERT_EQ(tank.size(), 1);
        EXPECT_EQ(tank[0][1].toString(), "盘点库存第8票");
        // 盘点 is in keeping with the mark 盘点库存第8票, which itself comes through unchanged.
        EXPECT_EQ(tank[0][7].toString(), "盘点");
        EXPECT_EQ(tank[0][8].toString(), "无");
        EXPECT_EQ(app->focus.batchCopyVersion, 0);   // an early source is always dropped
        app.reset();
    }
}

// An early document opened from its row of the 文件 menu's listed documents
// is converted as one opened through the open dialog: the conversion fills
// a new document with its batches.
TEST_F(BatchTest, AnEarlyDocumentOpenedFromTheListedRowsIsConvertedToo)
{
    // The document is made and listed before the program starts, so its row is there to be found
    // in the menu.
    const QString doc = earlyDocument(*this, 4);
    ASSERT_NE(documents::ensureListDatabase().state, documents::ListState::Damaged);
    ASSERT_TRUE(documents::addListedDocument(docs, QFileInfo(doc).fileName()));
    startBulk();
    QAction* row = listedDocumentRow(doc);
    ASSERT_TRUE(row);
    common::scriptAnswers({button(6)});   // 自动转换; every later box takes its default
    useItem(row);
    ASSERT_EQ(app->docTable.slotCount(), 2) << boxes().join(u'\n').toStdString();
    // The early document stays open in slot 1 and the batches go to a new one in slot 2, the same
    // outcome as through openRecordFile.
    EXPECT_EQ(slot(1).fullPath, doc);
    EXPECT_EQ(slot(1).formatVersion, 4);
    EXPECT_EQ(app->docTable.currentSlot(), 2);
    EXPECT_TRUE(slot(2).modified);
    QStringList marks;   // ★ of the new document's batches: the early ones pasted under new keys
    for (const QVariantList& r : rows(slot(2).workPath, QStringLiteral("汇总")))
        marks << r[1].toString();
    // The marks are compared and not the keys, because pasted batches get new keys.
    for (const QString& early : {QStringLiteral("入库第1票"), QStringLiteral("库存")})
        EXPECT_TRUE(marks.contains(early)) << early.toStdString() << ": " << marks.join(u' ').toStdString();
}
