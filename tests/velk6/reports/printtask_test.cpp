// Print task files: byte-for-byte round trips, fields that do not convert,
// short files, the listing and the designer's command line.
#include "platform/text/gbk.h"
#include "velk6/reports/printtask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// An unopenable file yields the text <missing>, so a comparison can tell it from a file that
// exists but is empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Truncate makes each call replace the whole file, which lets the case table reuse one t.plan. A
// failed ASSERT_TRUE returns from this helper only; the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const QChar sep(4);

} // namespace

TEST(PrintTaskFile, RoundTripsByteForByte)
{
    QTemporaryDir dir;
    PrintTask t;
    t.defaultTask = true;
    t.reopenExcel = true;
    t.copies = 3;
    t.description = QStringLiteral("日报,月报，合计。") + QChar(23) + QStringLiteral("第二行");
    t.textColour = 5;
    t.publicMacros = QStringLiteral("xy");
    t.reports = {QStringLiteral("日报,甲"), QStringLiteral(" 月报"), QStringLiteral("库存")};
    ASSERT_TRUE(writePrintTask(dir.path(), QStringLiteral("任务"), t));
    const QByteArray first = readAll(dir.path() + QStringLiteral("/任务.plan"));
    EXPECT_EQ(first, text::toGbk(QStringList {QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("True"),
                                              QStringLiteral("False"), QStringLiteral("False"), QStringLiteral("3"),
                                              t.description, QStringLiteral("5"), QStringLiteral("3"),
                                              QStringLiteral("xy")}
                                      .join(sep)
                                  + QStringLiteral("\r\n日报,甲\r\n 月报\r\n库存\r\n")));

    PrintTask back;
    readPrintTask(dir.path(), QStringLiteral("任务"), back);
    EXPECT_EQ(back.reports, t.reports);
    EXPECT_EQ(back.description, t.description);
    EXPECT_EQ(shownDescription(back.description), QStringLiteral("日报,月报，合计。\r\n第二行"));
    // Writing what was just read must give the same bytes again, so a load and save cycle leaves
    // an unchanged task file unchanged.
    ASSERT_TRUE(writePrintTask(dir.path(), QStringLiteral("任务"), back));
    EXPECT_EQ(readAll(dir.path() + QStringLiteral("/任务.plan")), first);

    // A description typed with line breaks is written with Chr(23): line 1 stays one line.
    back.description = QStringLiteral("甲\r\n乙");
    EXPECT_TRUE(printTaskBytes(back).startsWith(text::toGbk(QStringLiteral("True") + sep)));
    EXPECT_TRUE(printTaskBytes(back).contains(text::toGbk(QStringLiteral("甲") + QChar(23) + QStringLiteral("乙"))));
}

TEST(PrintTaskFile, FieldsThatDoNotConvertKeepTheirValues)
{
    // line1 is written before the first CR LF and rest after it; the other members are the values
    // expected once the file has been read.
    struct Case {
        const char* name;
        QString line1;
        QString rest;
        bool reopen, save;
        int copies, colour, count;
        QString description, publicMacros;
        QStringList reports;
    };
    // The task read into starts from: reopen True, save True, copies 9, colour 4, macros "q".
    const QList<Case> cases {
        {"five fields only", QStringList {"True", "True", "False", "False", "True"}.join(sep), {},
         false, false, 1, 4, 0, {}, "q", {}},
        {"numbers as Booleans", QStringList {"0", "0", "2", "0.5", "0", "7", "说明", "6", "1", ""}.join(sep), "甲\r\n",
         true, true, 7, 6, 1, "说明", "", {"甲"}},
        {"garbage keeps", QStringList {"x", "", "yes", "", "", "many", "d", "9", "-1", "k"}.join(sep), "甲\r\n",
         true, true, 1, 4, 0, "d", "k", {}},
        {"counts rounded, out of range kept", QStringList {"", "", "", "", "", "2.5", "", "40000", "2", ""}.join(sep),
         "甲\r\n", true, true, 2, 4, 2, "", "", {"甲", ""}},
        {"copies out of 16 bits", QStringList {"", "", "", "", "", "40000"}.join(sep), {},
         true, true, 1, 4, 0, "", "q", {}},
        {"count 3 with two lines", QStringList {"", "", "", "", "", "", "", "", "3", ""}.join(sep), "甲\r\n乙\r\n",
         true, true, 1, 4, 3, "", "", {"甲", "乙", ""}},
        {"lines after the count ignored", QStringList {"", "", "", "", "", "", "", "", "1", ""}.join(sep),
         "甲\r\n乙\r\n", true, true, 1, 4, 1, "", "", {"甲"}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // Each case starts from a fresh task whose values differ from the reset ones, so a kept
        // value (colour 4) can be told from a reset one (copies 9 to 1).
        PrintTask t;
        t.reopenExcel = true;
        t.saveExcel = true;
        t.copies = 9;
        t.textColour = 4;
        t.publicMacros = QStringLiteral("q");
        writeBytes(dir.path() + QStringLiteral("/t.plan"), text::toGbk(c.line1 + QStringLiteral("\r\n") + c.rest));
        readPrintTask(dir.path(), QStringLiteral("t"), t);
        EXPECT_EQ(t.reopenExcel, c.reopen) << c.name;
        EXPECT_EQ(t.saveExcel, c.save) << c.name;
        EXPECT_EQ(t.copies, c.copies) << c.name;
        EXPECT_EQ(t.textColour, c.colour) << c.name;
        EXPECT_EQ(t.reportCount, c.count) << c.name;
        EXPECT_EQ(t.description, c.description) << c.name;
        EXPECT_EQ(t.publicMacros, c.publicMacros) << c.name;
        EXPECT_EQ(t.reports, c.reports) << c.name;
    }
}

TEST(PrintTaskFile, MissingAndEmptyFiles)
{
    QTemporaryDir dir;
    PrintTask t;
    t.copies = 5;
    t.description = QStringLiteral("旧");
    t.reports = {QStringLiteral("旧")};
    t.textColour = 3;
    // Reading a task that has no file creates an empty one and still resets the copies,
    // description and reports. The colour stays 3 because no field replaced it.
    readPrintTask(dir.path(), QStringLiteral("无"), t);
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/无.plan")));
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/无.plan")).size(), 0);
    EXPECT_EQ(t.copies, 1);
    EXPECT_TRUE(t.description.isEmpty());
    EXPECT_TRUE(t.reports.isEmpty());
    EXPECT_EQ(t.textColour, 3);
}

TEST(PrintTaskFile, ListingAndDesignerArgs)
{
    QTemporaryDir dir;
    // The names cover an ending in upper case, which is listed, a bare ".plan" without a task
    // name, which is not, and a foreign ending. The two Chinese names are expected in code point
    // order, 乙 (U+4E59) before 甲 (U+7532).
    for (const char* name : {"乙.plan", "甲.plan", ".plan", "x.txt", "a.PLAN"})
        writeBytes(dir.path() + QLatin1Char('/') + QString::fromUtf8(name), {});
    EXPECT_EQ(listPrintTasks(dir.path()), (QStringList {"a", "乙", "甲"}));
    // Chr(1) precedes the report's path without an ending, and Chr(2) precedes the document's
    // path.
    EXPECT_EQ(designerArgs(QStringLiteral("/p"), QStringLiteral("日报"), QStringLiteral("/d/x.rcdf")),
              QString(QChar(1)) + QStringLiteral("/p/日报") + QChar(2) + QStringLiteral("/d/x.rcdf"));
}
