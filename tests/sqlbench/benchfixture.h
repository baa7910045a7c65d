#pragma once
// A program folder of sqlbench's own: the template rcdf.modl, the working
// copy 1.tmp of an open document with a few rows, usercdf.tmp naming both,
// gaugetab with the demo tank database, and scripted message boxes.
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sqlbenchtest {

// The limit of a wait for the window's work on its thread (the private copy,
// the reply after it): it only bounds a failure, on any machine and under
// the sanitizers.
inline constexpr int kWaitMs = 60000;

inline QApplication* testApp()
{
    static int argc = 1;
    static char name[] = "sqlbench_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = QApplication::instance() ? qApp : new QApplication(argc, argv);
    return a;
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class BenchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
        winui::setProgramFolder(folder);
        winui::settings::setStoreFolder(dir.filePath(QStringLiteral("store")));
        for (const char* f : {"gaugetab.so", "tkdt6.tkb"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QLatin1String(f),
                                    folder + QLatin1Char('/') + QLatin1String(f)));
        ASSERT_TRUE(db::writeTemplate(db::templatePath(folder)).ok());
        workPath = folder + QStringLiteral("/1.tmp");
        ASSERT_TRUE(db::extractContainer(db::templatePath(folder), workPath).ok());
        ASSERT_TRUE(work.open(workPath).ok());
        const QList<QVariantList> rows = {
            {"200801010000001001", "1#罐", "2008-01-05 08:00:00", "tk"},
            {"200801010000001002", "2#罐", "2008-02-05 09:30:00", "TK"},
            {"200801010000001003", "1#罐", "2008-03-05 10:00:00", "其他"},
        };
        for (const QVariantList& r : rows)
            ASSERT_TRUE(work.execute(QStringLiteral("insert into 罐明细 (明细号, 罐号, 时间, 备注) values (?, ?, ?, ?)"), r).ok());
        writeHandOver(workPath, QStringLiteral("/data/文档,甲.rcdf"));
        common::scriptAnswers({});
    }
    void TearDown() override
    {
        work.close();
        common::clearScript();
        text::clock::clearFixed();
        winui::setProgramFolder(QString());
    }

    void writeHandOver(const QString& working, const QString& document)
    {
        writeBytes(folder + QStringLiteral("/usercdf.tmp"), text::toGbk(working + QStringLiteral("\r\n") + document + QStringLiteral("\r\n")));
    }
    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }
    // The boxes shown so far, as "title|text".
    static QStringList boxes()
    {
        QStringList out;
        for (const common::ShownBox& b : common::shownBoxes())
            out << b.title + QLatin1Char('|') + b.text;
        return out;
    }

    QTemporaryDir dir;
    QString folder;
    QString workPath;
    db::Connection work;
};

} // namespace sqlbenchtest
