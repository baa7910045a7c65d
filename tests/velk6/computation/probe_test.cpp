// The reviewed dumps of the record probe: whole computations of one record.
#include "tests/velk6/computation/recordfixture.h"

using namespace recordtest;

TEST(RecordProbe, Smoke)
{
    RecordFixture f;
    f.insert(QStringLiteral("罐明细"), {{QStringLiteral("明细号"), QStringLiteral("B202401010001-0001")},
                                      {QStringLiteral("时间"), QStringLiteral("2024-6-1 8:00:00")},
                                      {QStringLiteral("罐号"), QStringLiteral("1#罐")},
                                      {QStringLiteral("品名"), QStringLiteral("柴油")},
                                      {QStringLiteral("液位_m"), QStringLiteral("8.5")},
                                      {QStringLiteral("明水高_m"), QStringLiteral("0.05")},
                                      {QStringLiteral("油温_℃"), QStringLiteral("25.3")},
                                      {QStringLiteral("视温度_℃"), QStringLiteral("22.5")},
                                      {QStringLiteral("视密度_g／cm3"), QStringLiteral("0.8412")},
                                      {QStringLiteral("含水率％"), QStringLiteral("0.05")},
                                      {QStringLiteral("首／末"), QStringLiteral("首次")}});
    recordprobe::ProbeRun run;
    run.folder = f.folder;
    run.workPath = f.workPath;
    run.currentTable = -1;
    run.key = QStringLiteral("B202401010001-0001");
    run.options = recordprobe::optionItems({4, 5, 14, 18}, {0, 1, 2, 3, 4, 5});
    std::printf("%s", qPrintable(recordprobe::runProbe(run)));
}
