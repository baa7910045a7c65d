// The leave checks on a record of a document made from the template: the
// sizes are the template's, the commit reaches the working copy, a time that
// is no date is refused by the field and an emptied time is stored as Null.
#include "fakehost.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordset.h"
#include "platform/text/clock.h"
#include "platform/text/vbdate.h"

using namespace velk6::entrycells;

namespace {

// The host's record is the first row of 罐明细 in the working copy.
struct DocumentHost : test::FakeHost {
    db::Recordset rs;
    std::optional<QString> field(const QString& c) const override
    {
        // The override is const, but reading goes through rs as a non-const object, hence the cast
        // on the host itself.
        auto* self = const_cast<DocumentHost*>(this);
        const QVariant v = self->rs.field(c).value();
        // Null comes back as nullopt, so it stays distinct from an empty text.
        if (v.isNull())
            return std::nullopt;
        return self->rs.field(c).value().toString();
    }
    bool setField(const QString& c, const QVariant& v) override { return rs.field(c).setValue(v).ok(); }
    int definedSize(const QString& c) const override
    {
        auto* self = const_cast<DocumentHost*>(this);
        // Columns with 时间 in their name and 备注 report 0 here; the others report the size the
        // recordset gives, such as 20 for 罐号.
        return c.contains(QStringLiteral("时间")) || c == QStringLiteral("备注") ? 0 : self->rs.field(c).definedSize();
    }
    bool updateRecord() override { return rs.update().ok(); }
};

class DocumentLeave : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApp();
        ASSERT_TRUE(dir.isValid());
        winui::setProgramFolder(dir.path());
        work = dir.filePath(QStringLiteral("1.tmp"));
        ASSERT_TRUE(db::extractContainer(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/rcdf.modl"), work));
        ASSERT_TRUE(peer.open(work));
        // The row has to exist before host.rs is opened, because the host works on the recordset's
        // current row.
        ASSERT_TRUE(peer.execute(QStringLiteral("insert into 罐明细 (明细号, 罐号, 时间) values "
                                                "('261214093000123-0001', 'T1', '2026-3-1 8:0:0')")));
        ASSERT_TRUE(host.rs.open(peer, QStringLiteral("select * from 罐明细")));
        host.folder = dir.path();
        host.cells = &cells;
        host.focusState.editOrigin = 2;
        host.setItems({{QStringLiteral("罐号"), QStringLiteral("罐号")}, {QStringLiteral("时间"), QStringLiteral("时间")}});
        common::scriptAnswers({});
    }
    void TearDown() override
    {
        // The scripted answers and the program folder outlive the fixture, so both are reset for
        // the next test.
        common::clearScript();
        winui::setProgramFolder(QString());
    }
    QVariant stored(const QString& column)
    {
        // Asks the table with a query of its own instead of reading host.rs, so a value shows up
        // only after the update has reached the working copy. "?" stands for a failed query and
        // cannot be mistaken for Null.
        return peer.scalar(QStringLiteral("select [") + column + QStringLiteral("] from 罐明细")).valueOr(QStringLiteral("?"));
    }
    void typeAndLeave(int item, const QString& text)
    {
        // The item is made current before its text changes, and the leave handler runs last, on
        // the finished text.
        host.focusState.keyItem = item;
        host.focusState.currentItem = item;
        host.setCellText(item, text);
        cells.Text1_LostFocus(item);
    }

    QTemporaryDir dir;
    QString work;
    db::Connection peer;
    DocumentHost host;
    // Declared after host because the constructor takes it; host.cells is then set in SetUp to
    // close the circle.
    EntryCells cells{host};
};

TEST_F(DocumentLeave, TankNumberBytesAgainstTheTemplateSize)
{
    // Eleven Chinese characters take 22 bytes in GBK, two over the limit. The ten typed further
    // down take exactly 20 and are stored, so the limit itself is allowed.
    typeAndLeave(1, QStringLiteral("一二三四五六七八九十百"));
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes()[0].text.contains(QStringLiteral("不许超过 20 个字符")));
    EXPECT_TRUE(common::shownBoxes()[0].text.contains(QStringLiteral("占用了22个字符")));
    EXPECT_EQ(stored(QStringLiteral("罐号")).toString(), QStringLiteral("T1"));
    EXPECT_EQ(host.status, QStringLiteral("..."));

    typeAndLeave(1, QStringLiteral("一二三四五六七八九十"));
    EXPECT_EQ(stored(QStringLiteral("罐号")).toString(), QStringLiteral("一二三四五六七八九十"));
    EXPECT_TRUE(host.modified);
}

TEST_F(DocumentLeave, TimesThatAreNoDateAndEmptiedTimes)
{
    host.items[2].text = QStringLiteral("2026-3-1 8:00:00");
    typeAndLeave(2, QStringLiteral("明天"));
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("编辑"));
    // After the refusal the cell shows the field's value again, not the typed word.
    EXPECT_EQ(host.items[2].text, host.field(QStringLiteral("时间")).value_or(QString()));
    EXPECT_TRUE(host.items[2].text.startsWith(QStringLiteral("2026-3-1 8:")));

    typeAndLeave(2, QStringLiteral("3-15 7.25"));   // this year's 3-15 7:25
    EXPECT_EQ(common::shownBoxes().size(), 1);
    ASSERT_TRUE(host.updateRecord());
    // The stored text is parsed and printed again, so the comparison does not depend on how the
    // database writes a date.
    EXPECT_EQ(text::plainDateTimeText(*text::parseDate(stored(QStringLiteral("时间")).toString())),
              QStringLiteral("%1-3-15 7:25:0").arg(text::clock::now().date().year()));

    typeAndLeave(2, QString());
    EXPECT_EQ(host.nullMarks, QList<int>{2});
    ASSERT_TRUE(host.updateRecord());
    EXPECT_TRUE(stored(QStringLiteral("时间")).isNull());
}

} // namespace
