/*
 * Checks that text typed into a locked record reaches the document's working copy and leaves its
 * other fields and records alone. The fixture unpacks the template into a temporary folder, adds
 * records through a second connection, peer, and loads a listing into state. target() hands those
 * field bindings to the lock, and row() reads back through peer what writeThrough() stored. A
 * separate test compares the field slots stored in the template's header with slots worked out
 * from its layout and item texts.
 */
#include "velk6/program/entrybarlock.h"
#include "velk6/entrybar/entrybarstate.h"

#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "velk6/entrybar/listingstrings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace velk6::entrybar;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// A document made from the template with two 罐明细 records, and a second
// connection on it that sees what the lock writes.
class LockedDocument : public ::testing::Test {
protected:
    // The order matters: peer opens the file just unpacked, and columns() needs peer open because
    // it reads the table definition through it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        work = dir.filePath(u("1.tmp"));
        ASSERT_TRUE(db::extractContainer(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/rcdf.modl"), work));
        ASSERT_TRUE(peer.open(work));
        for (const char* key : {"202401010001-0001", "202401010001-0002"})
            ASSERT_TRUE(peer.execute(u("insert into 罐明细 (明细号, 罐号, 油温_℃, 时间) values (?, 'T1', '20', '2024-1-1 8:0:0')"),
                                     {u(key)}));
        // Each item takes three characters: "**0" leaves item 1 without a field, while "031" and
        // "100" bind items 2 and 3.
        loadListing(state, u("1x3y2z0"), u("**0031100"), QString(), 5, columns());
    }
    QStringList columns() const
    {
        QStringList names;
        const auto table = peer.table(u("罐明细"));
        for (const auto& c : table->columns)
            names << c.name;
        return names;
    }
    QVariantList row(const QString& key)
    {
        // A value that cannot be read becomes "?" in its column instead of ending the test.
        QVariantList out;
        for (const QString& c : columns())
            out << peer.scalar(u("select [") + c + u("] from 罐明细 where 明细号 = ?"), {key}).valueOr(u("?"));
        return out;
    }
    EntryBarLock::Target target()
    {
        return {3, 1, u("罐明细"), u("202401010001-0001"), work, state.itemFields, u("1x3y2z0")};
    }

    // Members are destroyed in reverse order, so lock and peer go before dir removes the folder
    // with the working copy.
    QTemporaryDir dir;
    QString work;
    db::Connection peer;
    EntryBarState state;
    EntryBarLock lock;
};

TEST_F(LockedDocument, TypedTextReachesOnlyTheLockedField)
{
    ASSERT_EQ(state.itemFields[2], u("罐号"));
    ASSERT_EQ(state.itemFields[3], u("油温_℃"));
    ASSERT_TRUE(lock.lock(target()));
    // The head has a fixed width of 17 characters: "update 罐明细 set " has 15, so two more spaces
    // follow.
    EXPECT_EQ(lock.lockSqlHead(), u("update 罐明细 set   ").left(17));
    // The condition is padded too: its 32 characters are filled up to 40.
    EXPECT_EQ(lock.lockSqlWhere(), u(" where 明细号 = '202401010001-0001'").leftJustified(40));
    EXPECT_EQ(lock.lockMarkStyle(), 2);
    EXPECT_TRUE(lock.isLockedRecord(u("罐明细"), u("202401010001-0001")));
    EXPECT_FALSE(lock.isLockedRecord(u("罐明细"), u("202401010001-0002")));

    QVariantList locked = row(u("202401010001-0001"));
    const QVariantList other = row(u("202401010001-0002"));
    // Another document activated: the model binds other fields, the lock keeps its own.
    state.itemFields[3] = u("液位_m");
    // The quote in the text would end an SQL string literal early, so reading it back unchanged
    // shows that it was stored as data.
    EXPECT_EQ(lock.writeThrough(3, u("1'2#3")), EntryBarLock::Write::Written);
    locked[columns().indexOf(u("油温_℃"))] = u("1'2#3");
    EXPECT_EQ(row(u("202401010001-0001")), locked);
    EXPECT_EQ(row(u("202401010001-0002")), other);

    // Refusals change nothing.
    EXPECT_EQ(lock.writeThrough(3, u("123456789")), EntryBarLock::Write::TooLong);
    // Item 1 has no field in the listing, so there is no column to write to.
    EXPECT_EQ(lock.writeThrough(1, u("x")), EntryBarLock::Write::NotBound);
    EXPECT_EQ(row(u("202401010001-0001")), locked);

    lock.documentClosing(2);
    EXPECT_TRUE(lock.isLocked());
    lock.documentClosing(3);
    EXPECT_FALSE(lock.isLocked());
    // A released lock keeps the head's width, as 17 spaces rather than an empty text.
    EXPECT_EQ(lock.lockSqlHead(), QString(17, u' '));
    EXPECT_EQ(lock.writeThrough(3, u("7")), EntryBarLock::Write::NotLocked);
}

TEST_F(LockedDocument, FieldsTheTableLacksAndFixedTexts)
{
    EntryBarLock::Target t = target();
    t.itemFields = QStringList{QString(), u("无此列")};
    ASSERT_TRUE(lock.lock(t));
    // Item 1 is bound here, but to a name the table lacks, which is answered differently from an
    // item without a field.
    EXPECT_EQ(lock.writeThrough(1, u("1")), EntryBarLock::Write::NoSuchColumn);

    t.tableName = u("流量计明细");
    ASSERT_TRUE(lock.lock(t));
    EXPECT_EQ(lock.lockSqlHead(), u("update 流量计明细 set "));
    // Five characters of table name fill the 17 exactly, leaving no padding; the two of 汇总 need
    // three extra spaces.
    EXPECT_EQ(lock.lockSqlHead().size(), 17);
    t.tableName = u("汇总");
    t.currentTable = 0;
    t.key = u("202401010001");
    t.listingLayout = u("42");
    ASSERT_TRUE(lock.lock(t));
    EXPECT_EQ(lock.lockSqlHead(), u("update 汇总 set    "));
    EXPECT_TRUE(lock.lockSqlWhere().startsWith(u(" where 汇总号 = '202401010001'   ")));
    EXPECT_EQ(lock.lockMarkStyle(), 1);

    // A working copy that is gone: locked, but nothing is written.
    t.workPath = dir.filePath(u("gone/1.tmp"));
    // A false result does not mean unlocked, so isLocked() has to be asked separately.
    EXPECT_FALSE(lock.lock(t));
    EXPECT_TRUE(lock.isLocked());
    EXPECT_EQ(lock.writeThrough(1, u("1")), EntryBarLock::Write::NotLocked);
}

} // namespace

// The template's bars are written with the bar's own field categories: the
// slot of each category names the item bound to a field of that category.
TEST(TemplateBars, FieldSlotsNameTheItemsOfTheirCategories)
{
    const auto header = db::readContainerHeader(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/rcdf.modl"));
    ASSERT_TRUE(header);
    // 23 switches, then NUL-closed texts: 6 to 14, two empty, 22 to 31, 45 to 65.
    const QStringList texts = header->headerText().mid(23).split(QChar(0));
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kind);
        const db::TableDef& table = db::recordTableDefs()[kind];
        QStringList columns;
        for (const db::ColumnDef& c : table.columns)
            columns << c.name;
        // The skipped texts put text 46 at index 22; for kind 2 the layout is at 28, its items at
        // 29 and its slots at 30.
        const int first = 9 + 2 + 10 + 1 + 3 * kind;   // text 46 + 3 * kind
        const ListingLayout layout = parseListingLayout(texts.value(first));
        ASSERT_GT(layout.itemCount(), 0);
        const ItemBinding items = decodeListingItems(texts.value(first + 1), layout.itemCount(), db::kTemplateVersion, columns);
        const QVector<int> slotValues = decodeFieldSlots(texts.value(first + 2));
        // Zero means that no item holds the category. The loop runs upwards, so of two items
        // sharing a category the later one is expected.
        QVector<int> expected(kFieldCategories, 0);
        for (int i = 1; i <= layout.itemCount(); ++i)
            if (const int category = fieldCategory(items.fields[i]); !items.fields[i].isEmpty() && category >= 0)
                expected[category] = i;
        EXPECT_EQ(slotValues, expected);
        EXPECT_EQ(encodeFieldSlots(expected), texts.value(first + 2));
    }
}
