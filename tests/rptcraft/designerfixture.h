#pragma once
// The designer's main window under the offscreen platform: a program folder
// with the record-document template, a settings store and a second folder of
// their own, scripted boxes, and small report pairs made on demand.
#include "rptcraft/scripteditor/designerwindow.h"
#include "rptcraft/scripteditor/reportscript.h"

#include "common/msgbox.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qtprint.h"
#include "tests/common/menuinput.h"

namespace designertest {

// The limit of a wait for the designer's work after an input (a workbook
// read again from its file): it only bounds a failure, on any machine and
// under the sanitizers.
inline constexpr int kWaitMs = 60000;

class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qApp) {
            static int argc = 1;
            static char name[] = "rptcraft_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        ASSERT_TRUE(program.isValid() && elsewhere.isValid() && store.isValid());
        winui::setProgramFolder(program.path());
        winui::settings::setStoreFolder(store.path());
        ASSERT_TRUE(db::writeTemplate(db::templatePath(program.path())).ok());
        common::setProfile(common::companionProfile(QStringLiteral("《报表设计》")));
        common::scriptAnswers({});
    }
    // An item of a window's menus or toolbar used as a user uses it.
    static void use(QWidget& w, QAction* item)
    {
        QString why;
        ASSERT_TRUE(uitest::useItem(w, item, &why)) << why.toStdString();
    }
    static void use(QWidget& w, const char* name) { use(w, w.findChild<QAction*>(QString::fromUtf8(name))); }
    void TearDown() override
    {
        common::clearScript();
        winui::settings::setStoreFolder(QString());
        winui::setProgramFolder(QString());
    }
    // base.xlsx (sheet names as given, comments {row, col, text} on the first)
    // and base.rdsl with the lines.
    static void writePair(const QString& base, const QStringList& lines, const QStringList& sheets = {QStringLiteral("日报")})
    {
        workbook::Workbook book;
        ASSERT_TRUE(book.renameSheet(0, sheets.at(0)).ok());
        for (int i = 1; i < sheets.size(); ++i)
            ASSERT_TRUE(book.addSheet(sheets.at(i)).ok());
        ASSERT_TRUE(workbook::saveWorkbook(book, base + QStringLiteral(".xlsx")).ok());
        ASSERT_TRUE(reportscript::writeScript(base + QStringLiteral(".rdsl"), lines));
    }
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QString lastText()
    {
        return common::shownBoxes().isEmpty() ? QString() : common::shownBoxes().back().text;
    }
    // An instruction line: mark, sheet, cell, then field 11 批注 and the rest empty.
    static QString instruction(QChar mark, const QString& sheet, const QString& cell, const QString& comment = {},
                               const QString& filter = {})
    {
        QStringList f(reportscript::kFieldCount);
        f[0] = sheet;
        f[1] = cell;
        f[7] = filter;
        f[11] = QStringLiteral("批注：") + comment;
        f[12] = QStringLiteral("注释：");
        return reportscript::joinInstruction(mark, f);
    }
    // A record document from the template under elsewhere/name: the given
    // statements run on its database (one 汇总 row unless told), and it
    // carries a password.
    QString makeDocument(const QString& name,
                         const QStringList& statements = {QStringLiteral("insert into 汇总 (汇总号) values ('0701')")},
                         const QByteArray& password = "secret12")
    {
        const QString path = elsewhere.filePath(name);
        const QString work = elsewhere.filePath(QStringLiteral("work.tmp"));
        EXPECT_TRUE(db::extractContainer(db::templatePath(program.path()), work).ok());
        {
            db::Connection conn;
            EXPECT_TRUE(conn.open(work).ok());
            for (const QString& sql : statements)
                EXPECT_TRUE(conn.execute(sql).ok()) << sql.toStdString();
        }
        EXPECT_TRUE(db::writeContainer(path, db::makeHeader(5, db::templateHeaderText(), password), work).ok());
        QFile::remove(work);
        return path;
    }
    static QString arg1(const QString& base) { return QString(QChar(1)) + base; }
    QTemporaryDir program, elsewhere, store;
};

} // namespace designertest
