// A filled report, saved and read back, compared with its reviewed dump.
#include "tests/tools/workbook_dump/dump.h"
#include "samplereport.h"

#include "platform/workbook/formula.h"
#include "platform/workbook/xlsx.h"

#include "qtprint.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

using namespace workbook;

TEST(WorkbookDump, SavedReportMatchesTheReviewedDump)
{
    Workbook book;
    fillSampleReport(book, 6);
    Worksheet& ws = book.sheet(0);
    ws.cellAt(9, 0).formula = QStringLiteral("_xlfn.STDEV.S(C3:C8)");   // a function the layer leaves to its cached value
    // Set by hand, because recalculation leaves an unsupported formula's cached value as it is and
    // the dump shows it.
    ws.cellAt(9, 0).value = 0.5;
    ws.setComment(1, 0, {QStringLiteral("设计"), QStringLiteral("批注：罐号"), false});
    book.names().append({QStringLiteral("密度"), QStringLiteral("罐存日报!$C$3"), -1, false, {}});
    QByteArray bytes;
    ASSERT_TRUE(workbookBytes(book, bytes).ok());
    // The dump is taken from the book read back, so it shows what the file keeps and not what
    // memory held.
    Opened back = readWorkbook(bytes);
    ASSERT_TRUE(back) << back.error.toStdString();
    // Formulas that can be computed get their values from the evaluator before the dump is made.
    formula::recalculate(*back.book);
    QString dump = workbook_dump::dumpWorkbook(*back.book);

    const QString refPath = QStringLiteral(VELK_TEST_DATA_DIR "/workbook/sample_report.dump");
    QFile ref(refPath);
    if (qEnvironmentVariableIsSet("VELK_UPDATE_REFERENCES")) {
        ASSERT_TRUE(ref.open(QIODevice::WriteOnly));
        ref.write(dump.toUtf8());
        // A run that writes the reference ends as skipped, so it cannot be mistaken for a passed
        // comparison.
        GTEST_SKIP() << "reference written to " << refPath.toStdString();
    }
    ASSERT_TRUE(ref.open(QIODevice::ReadOnly)) << "missing reference; run with VELK_UPDATE_REFERENCES=1 and review it";
    QStringList want = QString::fromUtf8(ref.readAll()).split(u'\n');
    QStringList got = dump.split(u'\n');
    // value() gives an empty text past the end of a list, so extra lines on either side are
    // reported without reading out of range.
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i)
        EXPECT_EQ(got.value(i), want.value(i)) << "line " << i + 1;
}
