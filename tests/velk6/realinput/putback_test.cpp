// Values put back by the entry cells' checks, through velk6 as its main puts
// it together and driven by clicks and keys on its own widgets: a time that
// does not read, answered 取消, leaves the record's time exactly as it is
// stored, in the stored form its neighbours hold.
#include "tests/velk6/app/deskfixture.h"

#include "common/msgbox.h"
#include "velk6/documents/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <sqlite3.h>

using namespace desktest;

namespace {

class PutBack : public Desk {
protected:
    // The bytes the working copy holds for a detail's time, read and written
    // past the record-set layer.
    QString rawTime(const QString& key)
    {
        QString out = u8("<none>");
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(slot(1).workPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, u8("select 时间 from 罐明细 where 明细号 = ?").toUtf8().constData(), -1, &st, nullptr)
                == SQLITE_OK) {
                const QByteArray k = key.toUtf8();
                sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW)
                    out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
    void setRawTime(const QString& key, const QString& time)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(slot(1).workPath.toUtf8().constData(), &db), SQLITE_OK);
        const QString sql = u8("update 罐明细 set 时间 = '") + time + u8("' where 明细号 = '") + key + u8("'");
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // The entry cell bound to a field.
    QLineEdit* cellOf(const QString& field)
    {
        const QStringList& fields = app->listing.itemFields;
        for (int i = 1; i < fields.size(); ++i)
            if (fields[i] == field)
                return form().findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(i));
        return nullptr;
    }
    // The cell clicked, its text replaced by typing.
    void typeInto(QLineEdit* cell, const QString& text)
    {
        QApplication::setActiveWindow(&form());
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        QApplication::processEvents();
        ASSERT_TRUE(cell->hasFocus()) << cell->objectName().toStdString() << " visible " << cell->isVisible();
        QTest::keyClick(cell, Qt::Key_End);
        QTest::keyClick(cell, Qt::Key_Home, Qt::ShiftModifier);
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(cell, c.toLatin1());
            } else {   // typed through the input method, one character a key
                QTest::sendKeyEvent(QTest::Press, cell, Qt::Key_unknown, QString(c), {});
                QTest::sendKeyEvent(QTest::Release, cell, Qt::Key_unknown, QString(c), {});
            }
        }
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(PutBack, AnUnreadableTimeAnsweredCancelLeavesTheStoredTimeAsStored)
{
    startAt({1024, 768});
    const QString first = batch + u8("-0001"), second = batch + u8("-0002");
    tablewindow::Form12* w = tankDocument({{first, u8("首次"), u8("2008-5-3 8:32:00"), u8("25.3")},
                                           {second, u8("末次"), u8("2008-5-3 8:59:00"), u8("25.1")}});
    ASSERT_TRUE(w);
    // The times in the form a document made elsewhere stores them.
    setRawTime(first, u8("2008-5-3 8:32:00"));
    setRawTime(second, u8("2008-5-3 8:59:00"));
    ASSERT_EQ(w->requeryTable(), 0);
    ASSERT_EQ(rawTime(second), u8("2008-5-3 8:59:00"));
    clickCell(w, rowOf(w, second), u8("液位_m"));
    QLineEdit* time = cellOf(u8("时间"));
    QLineEdit* tank = cellOf(u8("罐号"));
    ASSERT_TRUE(time && tank);

    for (const char* typed : {"明天", "2008-5-33 8:59"}) {
        SCOPED_TRACE(typed);
        common::scriptAnswers({});   // the time box answered 取消
        typeInto(time, u8(typed));
        typeInto(tank, u8("2#罐"));   // leaving the time cell brings the box
        ASSERT_FALSE(common::shownBoxes().isEmpty());
        EXPECT_TRUE(common::shownBoxes().first().text.contains(u8("注意时间格式")));
        EXPECT_TRUE(time->text().startsWith(u8("2008-5-3 8:59"))) << time->text().toStdString();
        // Leaving the tank cell writes the record: the time stays as stored.
        common::scriptAnswers({});
        QTest::mouseClick(time, Qt::LeftButton, {}, time->rect().center());
        QApplication::processEvents();
        for (const common::ShownBox& box : common::shownBoxes())
            EXPECT_FALSE(box.text.contains(u8("时间"))) << box.text.toStdString();
        EXPECT_EQ(stored(u8("罐明细"), second, u8("罐号")), u8("2#罐"));
        EXPECT_EQ(rawTime(second), u8("2008-5-3 8:59:00"));
        EXPECT_EQ(rawTime(first), u8("2008-5-3 8:32:00"));
    }
}
