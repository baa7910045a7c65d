// Preset schemes: the group of a vessel, the match of scheme 0 against the
// presets, the alarm, and the scheme information text, for schemes that
// differ from their preset in one compared item at a time.
#include "velk6/computation/presetschemes.h"

#include "velk6/program/optionstore.h"

#include <functional>
#include <gtest/gtest.h>

using namespace computation;
using velk6::OptionStore;

namespace {

// Texts are compared as UTF-8 strings, so that a failed expectation prints them readably.
std::string s(const QString& t) { return t.toStdString(); }

// G parts the groups, L the lists inside a group, and V encloses each vessel name.
const QChar G(3), L(4), V(5);
// The mark on both sides is what keeps a search for T from finding T1.
QString framed(const QString& name) { return V + name + V; }

// 适用容器: 常用 lists tank T1 and pipeline P1, 备用1 tank T2, 备用2 tanks T3 and
// T1 (T1 belongs to 常用, the first group).
QString containers()
{
    // Three L in a group make four lists, one for each kind of record from 1 to 4. Tanks are read
    // from the first list and pipelines from the second; in this setting the last two are empty in
    // every group.
    return framed("T1") + L + framed("P1") + L + L + G + framed("T2") + L + L + L + G + framed("T3") + framed("T1") + L + L + L;
}

// Four equal schemes.
OptionStore baseline()
{
    // Scheme 0 is the one in use and schemes 1 to 3 are the presets 常用, 备用1 and 备用2. They start
    // out equal, so whatever a case changes in scheme 0 is the only difference.
    OptionStore o;
    o.optionTexts[1] = QStringLiteral("夏季");
    o.optionTexts[2] = QStringLiteral("冬季");
    o.optionTexts[5] = containers();
    // Five blocks of four digits, one digit per scheme. Blocks 3, 4 and 5 hold 2, 1 and 3, the
    // values that the steel correction lines name as the preset's.
    o.optionTexts[32] = QStringLiteral("00001111222211113333");
    for (int scheme = 0; scheme < 4; ++scheme) {
        for (int row : {1, 3, 5, 13, 14, 17})
            o.schemeMethods[std::size_t(OptionStore::element(row, scheme))] = true;
        for (int row : {0, 2, 3, 4})
            o.schemeInputs[std::size_t(OptionStore::element(row, scheme))] = true;
        // Texts 41 to 44 hold the decimal places of the four schemes, one digit for each of 53
        // data items.
        o.optionTexts[std::size_t(41 + scheme)] = QString(53, u'3');
    }
    return o;
}

// Inverts the row instead of setting it, so a case need not know its starting value: row 1 is
// dropped, row 2 is added.
void flipMethod(OptionStore& o, int row) { o.schemeMethods[std::size_t(OptionStore::element(row, 0))] ^= true; }
void flipInput(OptionStore& o, int row) { o.schemeInputs[std::size_t(OptionStore::element(row, 0))] ^= true; }
// The first digit of a block belongs to scheme 0. Block 3 starts at index 8, so setting it to 5
// turns 2222 into 5222 and leaves the presets alone.
void setDigit(OptionStore& o, int block, QChar d) { o.optionTexts[32][4 * (block - 1)] = d; }

// With equal schemes the match names each preset, not just the first, and puts a blank after each
// name.
const QString allThree = QStringLiteral("常用方案 备用1计算方案(夏季) 备用2计算方案(冬季) ");
// Ends in a line feed while each ★ line begins with one, so an empty line stands between the
// heading and the first difference.
const QString tail = QStringLiteral("。其中下列算法同预设方案不符：\n");

// Match, alarm and text are given separately because they do not watch the same items, and a case
// may change one without the others.
struct DiffCase {
    const char* name;
    int table;
    std::function<void(OptionStore&)> change;
    bool matches;      // matchPresetScheme still names the presets
    bool alarm;
    const char16_t* stars;   // the ★ lines, each after a line feed
};

// Row 7 breaks the match without an alarm or a line, while row 16 adds a line but no alarm.
// Dropping row 3 raises the alarm without a line of its own. Input row 7 on a pipeline does the
// reverse of row 7: the presets still match, yet the alarm is on. Some rows count for one kind of
// record only, such as row 17 for flow meters. The decimals case changes positions 0 and 52, the
// two ends of the text, to catch a loop that stops short.
const DiffCase diffCases[] = {
    {"Equal", 1, [](OptionStore&) {}, true, false, u""},
    {"Row7Alone", 1, [](OptionStore& o) { flipMethod(o, 7); }, false, false, u""},
    {"Row20Alone", 1, [](OptionStore& o) { flipMethod(o, 20); }, true, false, u""},
    {"Row21Alone", 1, [](OptionStore& o) { flipMethod(o, 21); }, true, false, u""},
    {"Row17OnATank", 1, [](OptionStore& o) { flipMethod(o, 17); }, false, false, u""},
    {"Row17OnAFlowMeter", 3, [](OptionStore& o) { flipMethod(o, 17); }, false, true, u"\n★未选择动态压力体积系数"},
    {"ExactHydrostaticDropped", 1, [](OptionStore& o) { flipMethod(o, 1); }, false, true, u"\n★选择了静压修正同名函数"},
    {"ClassedHydrostaticAdded", 1, [](OptionStore& o) { flipMethod(o, 2); }, false, true, u"\n★选择了分类静压修正"},
    {"UniformHydrostatic", 1, [](OptionStore& o) { flipMethod(o, 18); }, false, true, u"\n★选择了统一静压修正"},
    {"HydrostaticOnAPipelineNotWatched", 2, [](OptionStore& o) { flipMethod(o, 2); }, false, false, u""},
    {"TankSteel", 1, [](OptionStore& o) { setDigit(o, 3, u'5'); }, false, true, u"\n★罐钢膨修正(预设应为2)"},
    {"PipelineSteelOnAPipeline", 2, [](OptionStore& o) { setDigit(o, 4, u'5'); }, false, true, u"\n★管线钢膨修正(预设应为1)"},
    {"VehicleSteelOnATank", 1, [](OptionStore& o) { setDigit(o, 5, u'5'); }, false, false, u""},
    {"VehicleSteelOnAVehicle", 4, [](OptionStore& o) { setDigit(o, 5, u'5'); }, false, true, u"\n★车船钢膨修正(预设应为3)"},
    {"RoofWeight", 1, [](OptionStore& o) { flipMethod(o, 11); }, false, true, u"\n★选择了扣浮顶重量"},
    {"RoofVolumeInTable", 1, [](OptionStore& o) { flipMethod(o, 10); }, false, true, u"\n★选择了罐容积表中扣浮顶体积"},
    {"RoofVolumeInV20NotWatched", 1, [](OptionStore& o) { flipMethod(o, 16); }, false, false, u"\n★选择了标准体积中扣浮顶体积"},
    {"ImmediateSummaryOff", 1, [](OptionStore& o) { setDigit(o, 2, u'0'); }, false, true, u"\n★未选择自动汇总"},
    {"TotalFormula", 1, [](OptionStore& o) { setDigit(o, 1, u'4'); }, false, true, u"\n★“汇总表合计量”计算公式"},
    {"TwoWayDropped", 1, [](OptionStore& o) { flipMethod(o, 13); }, false, true, u"\n★VCF、ρ20查表时,采用了同名函数"},
    {"DensityInterpolation", 1, [](OptionStore& o) { flipMethod(o, 12); }, false, true, u"\n★VCF、ρ20查表时,采用了密插温靠法"},
    {"StandardNote", 1, [](OptionStore& o) { flipMethod(o, 19); }, false, true, u"\n★VCF、ρ20查表时,采用了国标说明法"},
    {"V20ByF", 1, [](OptionStore& o) { flipMethod(o, 6); }, false, true, u"\n★V20使用了石油体积温度系数f"},
    {"V20ByFunction", 1, [](OptionStore& o) { flipMethod(o, 5); }, false, true, u"\n★V20使用了同名函数"},
    {"BarrelsByFormula", 1, [](OptionStore& o) { flipMethod(o, 15); }, false, true, u"\n★选择了公式法计算美制桶"},
    {"BarrelsByFunction", 1, [](OptionStore& o) { flipMethod(o, 14); }, false, true, u"\n★选择了同名函数法计算美制桶"},
    {"BuoyancyTableDropped", 1, [](OptionStore& o) { flipMethod(o, 3); }, false, true, u""},
    {"BuoyancyConstantNotWatched", 1, [](OptionStore& o) { flipMethod(o, 4); }, false, false, u"\n★采用了空气浮力修正值0.0011"},
    {"BuoyancyFormula", 1, [](OptionStore& o) { flipMethod(o, 9); }, false, true, u"\n★选择了公式法计算空气浮力系数F"},
    {"DecimalsFirstAndLast", 1,
     [](OptionStore& o) { o.optionTexts[41][0] = u'4'; o.optionTexts[41][52] = u'1'; }, false, true,
     u"\n★有2项数据的小数位异于预设方案：吃水差(m)、总液高小数位"},
    {"DecimalsOneShorter", 1, [](OptionStore& o) { o.optionTexts[41].chop(1); }, false, true,
     u"\n★有1项数据的小数位异于预设方案：吃水差(m)"},
    {"InputRow", 1, [](OptionStore& o) { flipInput(o, 5); }, false, true, u"\n★有1项数据的IO属性异于预设方案"},
    {"InputRowAPipelineDoesNotCarry", 2, [](OptionStore& o) { flipInput(o, 7); }, true, true,
     u"\n★有1项数据的IO属性异于预设方案"},
    {"SeveralInOrder", 1,
     [](OptionStore& o) { flipMethod(o, 2); flipMethod(o, 9); setDigit(o, 2, u'0'); flipInput(o, 0); }, false, true,
     u"\n★未选择自动汇总\n★选择了分类静压修正\n★选择了公式法计算空气浮力系数F\n★有1项数据的IO属性异于预设方案"},
};

class SchemeDifference : public ::testing::TestWithParam<DiffCase> {};

TEST_P(SchemeDifference, MatchAlarmAndText)
{
    const DiffCase& c = GetParam();
    OptionStore o = baseline();
    c.change(o);
    const QString match = matchPresetScheme(o, c.table);
    EXPECT_EQ(s(match), s(c.matches ? allThree : QStringLiteral("当前计算方案 ")));
    // The match also rewrites row 0, which is false throughout in the baseline: on a match it is
    // true for presets 1 to 3 and false for scheme 0, otherwise true for scheme 0 alone.
    for (int scheme = 0; scheme < 4; ++scheme)
        EXPECT_EQ(o.schemeMethods[std::size_t(OptionStore::element(0, scheme))], c.matches ? scheme > 0 : scheme == 0);

    // An int starting at -1 tells an alarm that was never set from one that was set to off.
    struct Alarm : SchemeAlarm {
        int on = -1;
        void setSchemeAlarm(bool a) override { on = a; }
    } alarm;
    // The vessel must be listed for the kind of record, or the preset would be the default; P1 is
    // the listed pipeline.
    const QString vessel = c.table == 2 ? QStringLiteral("P1") : QStringLiteral("T1");
    checkPresetScheme(0, o, c.table, vessel, alarm);
    EXPECT_EQ(alarm.on, int(c.alarm));
    // With -1 in place of scheme 0 the alarm goes off whatever the differences, even if the call
    // before switched it on.
    checkPresetScheme(-1, o, c.table, vessel, alarm);
    EXPECT_EQ(alarm.on, 0);

    // T1 is listed for tanks only: on the other kinds' records it has no preset.
    const QString preset = c.table >= 3 ? QStringLiteral("默认常用") : QStringLiteral("常用方案");
    const QString expected = vessel + QStringLiteral("预设方案为：") + preset + QStringLiteral("\n实际使用方案为：")
                           + (c.matches ? allThree : QStringLiteral("当前计算方案 ")) + tail + QString::fromUtf16(c.stars);
    EXPECT_EQ(s(schemeInfoText(o, c.table, vessel)), s(expected));
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SchemeDifference, ::testing::ValuesIn(diffCases),
                         [](const ::testing::TestParamInfo<DiffCase>& i) { return std::string(i.param.name); });

// The kind selects the list to search in each group. Results 0 to 2 are the groups in order, and 3
// means that the vessel is in none of them.
struct GroupCase {
    const char* name;
    QString containers;
    int kind;
    const char* vessel;
    int group;
};

// T1 stands in the first and third groups and yields 0, since the first hit wins. In the
// skipped-group case, kind 3 needs a third list: the group with X has only one list and is passed
// over, and T4 is found in the next, giving 1. An empty setting yields 0, not 3.
const GroupCase groupCases[] = {
    {"FirstGroup", containers(), 1, "T1", 0},
    {"SpareGroup", containers(), 1, "T3", 2},
    {"NoPrefixMatch", containers(), 1, "T", 3},
    {"OtherKindsListNotSearched", containers(), 1, "P1", 3},
    {"PipelineList", containers(), 2, "P1", 0},
    {"EmptySettingIsTheFirstGroup", QString(), 1, "T1", 0},
    {"GroupWithoutTheKindsListSkipped", framed("X") + G + L + L + framed("T4"), 3, "T4", 1},
    {"SummaryTableHasNoList", containers(), 0, "T1", 3},
};

class Group : public ::testing::TestWithParam<GroupCase> {};

TEST_P(Group, OfAVessel)
{
    const GroupCase& c = GetParam();
    EXPECT_EQ(containerSchemeGroup(c.containers, c.kind, QString::fromUtf8(c.vessel)), c.group);
}

INSTANTIATE_TEST_SUITE_P(Cases, Group, ::testing::ValuesIn(groupCases),
                         [](const ::testing::TestParamInfo<GroupCase>& i) { return std::string(i.param.name); });

// The preset the vessel's group names is the one compared.
TEST(SchemeInfoHeader, PresetOfTheVesselsGroup)
{
    // Group g is compared with scheme g + 1: T2 is in group 1 and so is measured against scheme 2.
    OptionStore o = baseline();
    // Scheme 0 equals 备用1 only in everything but row 9, where 常用 and 备用2 differ.
    for (int scheme : {0, 2})
        o.schemeMethods[std::size_t(OptionStore::element(9, scheme))] = true;
    const QString notPreset = QStringLiteral("实际使用方案为：备用1计算方案(夏季) 。其中下列算法同预设方案不符：\n");
    EXPECT_EQ(s(schemeInfoText(o, 1, QStringLiteral("T2"))),
              s(QStringLiteral("T2预设方案为：备用 1(夏季)\n") + notPreset));
    // T9 is in no group, so 常用 serves as the default. Row 9 is off there and on in scheme 0, which
    // gives the one ★ line.
    EXPECT_EQ(s(schemeInfoText(o, 1, QStringLiteral("T9"))),
              s(QStringLiteral("T9预设方案为：默认常用\n") + notPreset + QStringLiteral("\n★选择了公式法计算空气浮力系数F")));
    // An empty vessel is compared with the same preset, but the heading does not call it the
    // default.
    EXPECT_EQ(s(schemeInfoText(o, 1, QString())),
              s(QStringLiteral("预设方案为：常用方案\n") + notPreset + QStringLiteral("\n★选择了公式法计算空气浮力系数F")));
    EXPECT_EQ(s(schemeInfoText(o, 1, QStringLiteral("T3"))),
              s(QStringLiteral("T3预设方案为：备用 2(冬季)\n") + notPreset + QStringLiteral("\n★选择了公式法计算空气浮力系数F")));

    struct Alarm : SchemeAlarm {
        bool on = false;
        void setSchemeAlarm(bool a) override { on = a; }
    } alarm;
    // The same options give no alarm for T2 and an alarm for T9, so the vessel's group alone
    // decides the outcome.
    checkPresetScheme(0, o, 1, QStringLiteral("T2"), alarm);
    EXPECT_FALSE(alarm.on);
    checkPresetScheme(0, o, 1, QStringLiteral("T9"), alarm);
    EXPECT_TRUE(alarm.on);
}

TEST(SchemeInfoHeader, SummaryTable)
{
    OptionStore o = baseline();
    // Four equal schemes would match on a tank record; table 0 still reports the scheme in use as
    // its own.
    EXPECT_EQ(s(matchPresetScheme(o, 0)), "当前计算方案 ");
    // The vessel column cannot be read there: it counts as empty.
    EXPECT_EQ(s(schemeInfoText(o, 0, QString())), s(QStringLiteral("预设方案为：常用方案\n实际使用方案为：当前计算方案 ") + tail));
    // Starts on, so the expectation below holds only if the check really switches it off.
    struct Alarm : SchemeAlarm {
        bool on = true;
        void setSchemeAlarm(bool a) override { on = a; }
    } alarm;
    // On a tank record this change raises the alarm; for the summary table it must not.
    flipMethod(o, 2);
    checkPresetScheme(0, o, 0, QString(), alarm);
    EXPECT_FALSE(alarm.on);
}

} // namespace
