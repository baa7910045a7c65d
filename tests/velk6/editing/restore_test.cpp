// Restoring a cell or a record from the saved document.
#include "tests/velk6/editing/bulkfixture.h"

#include "common/msgbox.h"
#include "platform/winui/programfolder.h"
#include "velk6/program/docslot.h"

#include <QFile>
#include <QFileInfo>

using namespace bulktest;
using tablewindow::Form12;

namespace {

class RestoreTest : public BulkTest {
protected:
    // A saved document with batch 300501120000001 (ship 甲), reopened, the
    // batch edited since, its 船名 clicked.
    Form12* savedThenEdited(const QString& name = QStringLiteral("还原.rcdf"))
    {
        startBulk();
        newDocument();
        addBatch(1, QStringLiteral("300501120000001"), QStringLiteral("2030-5-1 12:00:00"), QStringLiteral("甲"));
        const QString doc = saveAsAndClose(name);
        Form12* w = open(doc);
        exec(slot(1).workPath, QStringLiteral("update 汇总 set 船名 = '乙', 货主 = '丙', ★ = '改' where 汇总号 = '300501120000001'"));
        w->requeryTable();
        if (!app->mainWindow().isVisible())
            showWindow();
        clickCell(w, shownKeys(w).indexOf(QStringLiteral("300501120000001")) + 1, QStringLiteral("船名"));
        EXPECT_EQ(app->focus.currentColumn, w->DataGrid1->columnIndex(QStringLiteral("船名")));
        return w;
    }
    QVariantList batch() const
    {
        for (const QVariantList& r : rows({}, QStringLiteral("汇总")))
            if (r[0] == QStringLiteral("300501120000001"))
                return r;
        return {};
    }
};

} // namespace

TEST_F(RestoreTest, ACellOrAWholeRowGetsItsSavedValuesBackAsAPendingEdit)
{
    Form12* w = savedThenEdited();
    ASSERT_FALSE(slot(1).modified);
    app->state.schemeChanged = true;
    common::scriptAnswers({});
    trigger("Edit_还原");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    // The current cell shows its saved value, pending like a typed one.
    db::Recordset* rs = w->recordset();
    EXPECT_EQ(rs->text(4), "甲");
    EXPECT_EQ(rs->text(7), "丙");        // the rest as edited
    EXPECT_EQ(batch()[4].toString(), "乙");
    EXPECT_EQ(slot(1).statusText, "...");
    EXPECT_TRUE(slot(1).modified);
    EXPECT_TRUE(app->state.schemeChanged);   // a cell leaves the scheme alone
    ASSERT_TRUE(rs->update().ok());
    EXPECT_EQ(batch()[4].toString(), "甲");

    // With the focus in an entry-bar item only the cell, even with a row selected.
    selectRows(w, QString::number(w->DataGrid1->bookmark()));
    app->focus.currentColumn = 7;
    app->focus.editOrigin = 2;
    bulk().restoreRecord();
    EXPECT_EQ(rs->text(1), "改");
    EXPECT_TRUE(rs->text(7).isEmpty());
    EXPECT_TRUE(app->state.schemeChanged);
    ASSERT_TRUE(rs->update().ok());

    // A whole row: ★ too, and the entry bar loads the restored record's scheme.
    app->focus.editOrigin = 1;
    exec(slot(1).workPath, QStringLiteral("update 汇总 set 货主 = '丙' where 汇总号 = '300501120000001'"));
    w->requeryTable();
    selectRows(w, QString::number(shownKeys(w).indexOf(QStringLiteral("300501120000001")) + 1));
    trigger("Edit_还原");
    rs = w->recordset();   // the query ran again
    EXPECT_NE(rs->text(1), "改");
    EXPECT_TRUE(rs->text(7).isEmpty());
    EXPECT_EQ(batch()[7].toString(), "丙");
    EXPECT_FALSE(app->state.schemeChanged);
    // Moving off the record (a click on another) writes it.
    clickCell(w, w->DataGrid1->bookmark() == 1 ? 2 : 1, QStringLiteral("船名"));
    const QVariantList r = batch();
    EXPECT_NE(r[1].toString(), "改");
    EXPECT_TRUE(r[7].toString().isEmpty() || r[7].isNull());
}

TEST_F(RestoreTest, TheTemporaryImageIsReplacedWholeEveryTime)
{
    Form12* w = savedThenEdited();
    const QString temp = winui::programFile(QStringLiteral("restoreCell.tmp"));
    // an earlier, longer file leaves nothing behind
    QFile f(temp);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4 << 20, 'x'));
    f.close();
    common::scriptAnswers({});
    trigger("Edit_还原");
    EXPECT_EQ(w->recordset()->text(4), "甲");
    EXPECT_LT(QFileInfo(temp).size(), 4 << 20);
}

TEST_F(RestoreTest, WhatCannotBeRestoredIsSaidAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(RestoreTest&, Form12*)> arrange;
        QString box;
        bool marksEdited;
    } cases[] = {
        {"two rows", [](RestoreTest& t, Form12* w) { t.selectRows(w, QStringLiteral("1,2")); },
         "还原|不能还原多行记录，只能还原一个单元格或一整行记录。", false},
        {"a cell range",
         [](RestoreTest& t, Form12* w) {
             // the clicked cell and the one below it, Shift held
             const int ship = w->DataGrid1->columnIndex(QStringLiteral("船名"));
             const qint64 row = w->DataGrid1->bookmark();
             t.clickCell(w, row == 1 ? 2 : row - 1, ship, Qt::ShiftModifier);
         },
         "还原|不能还原选择区域或整列，只能还原一个单元格或一整行记录。", false},
        {"a record added since",
         [](RestoreTest& t, Form12* w) {
             t.addBatch(1, QStringLiteral("300509120000001"), QStringLiteral("2031-5-1 12:00:00"));
             w->requeryTable();
             t.clickCell(w, t.shownKeys(w).indexOf(QStringLiteral("300509120000001")) + 1, QStringLiteral("船名"));
         },
         "还原|没找到以下记录号:\n300509120000001\n  (也许该记录未曾保存)", true},
        {"a saved file shorter than its header",
         [](RestoreTest& t, Form12*) {
             QFile f(t.slot(1).fullPath);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("velk5     500       short");
         },
         "还原|VELK记录文件的文档头已损坏,无法打开：", false},   // the reason names the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form12* w = savedThenEdited(QString::fromUtf8(c.name) + QStringLiteral(".rcdf"));
        ASSERT_FALSE(slot(1).modified);
        c.arrange(*this, w);
        common::scriptAnswers({});
        trigger("Edit_还原");
        EXPECT_TRUE(lastBox().startsWith(c.box)) << lastBox().toStdString();
        EXPECT_EQ(batch()[4].toString(), "乙");
        EXPECT_EQ(slot(1).modified, c.marksEdited);
        app.reset();
    }
}
