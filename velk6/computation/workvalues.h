#pragma once
// The working values of the detail record being computed: 31 texts, one vector
// for the whole program (the main window's), cleared and refilled at the start
// of every computation. An empty text is a value still to be computed; a known
// value's number is the leading number of its text (Val).
#include <QString>
#include <QStringView>
#include <array>

namespace computation {

enum class WorkIndex : int {
    level = 0,            // 液位_m; 管线长度_m; 末次读数_m3
    waterLevel,           // 明水高_m (may hold water layers); 首次读数_m3
    oilTemp,              // 油温_℃
    testTemp,             // 视温度_℃
    testDensity,          // 视密度_g／cm3
    waterPercent,         // 含水率％
    tableVolume,          // 表载体积_m3; 管线容积_m3
    waterVolume,          // 明水体积_m3
    density20,            // 标准密度_g／cm3
    pressureVolume,       // 静压力修正值_m3
    vcf,                  // VCF
    volume20,             // 标准体积_m3
    grossMass,            // 毛油量_t
    netMass,              // 净油量_t
    grossBarrels,         // 毛桶
    netBarrels,           // 净桶
    ambientTemp,          // 环境温度_℃
    correctionFactor,     // 修正系数; 管线内径_m
    roofVolume,           // 浮顶
    density15,            // 15℃密度_g／cm3
    barrelsPerTonne,      // 桶／吨系数
    steelFactor,          // 钢膨系数
    buoyancyFactor,       // F值
    tempCoefficient,      // f值
    pressureFactor,       // 体积压力系数
    pressure,             // 压力_kPa
    trim,                 // 吃水差_m
    receiptGross,         // 收付毛量_t
    receiptNet,           // 收付净量_t
    receiptGrossBarrels,  // 收付毛桶
    receiptNetBarrels,    // 收付净桶
};
inline constexpr int workValueCount = 31;
// Working values 0 .. 13 have an input flag (schemeInputs row = index).
inline constexpr int inputFlagCount = 14;

class WorkValues {
public:
    QString& operator[](WorkIndex i) { return m_values[std::size_t(i)]; }
    const QString& operator[](WorkIndex i) const { return m_values[std::size_t(i)]; }
    QString& at(int i) { return m_values.at(std::size_t(i)); }
    const QString& at(int i) const { return m_values.at(std::size_t(i)); }

    bool known(WorkIndex i) const { return !(*this)[i].isEmpty(); }
    // Val of the text: its leading number, 0 when there is none.
    double number(WorkIndex i) const;
    void clear();

    // A value the record left empty that the loading stands in for (an
    // entered measurement nobody typed reads as 0, an ambient temperature
    // taken from it): the computation goes on with it, but it is no
    // measurement, and the write-back leaves the record's column empty.
    void setUnentered(WorkIndex i, bool on) { m_unentered[std::size_t(i)] = on; }
    bool unentered(WorkIndex i) const { return m_unentered[std::size_t(i)]; }

private:
    std::array<QString, workValueCount> m_values;
    std::array<bool, workValueCount> m_unentered {};
};

// The absolute value of currentTable of the record's slot.
enum class RecordKind { tank = 1, pipeline = 2, flowMeter = 3, vehicle = 4 };

enum class LoadRule {
    inputFlag,   // read from the record when the value's input flag is set
    always,      // read whatever the flags say
    never,       // only computed
};

struct WorkValueInfo {
    WorkIndex index;
    const char* name;                              // "level", "waterLevel", …
    std::array<const char16_t*, 4> columns;        // the record column by kind 1 .. 4; null: none
    LoadRule load;
    std::array<int, 4> decimalsPosition;           // position in the decimals string by kind; 0: not rounded
    std::array<int, 4> entryCategory;              // entry-bar category by kind; -1: none
};

const WorkValueInfo& workValueInfo(WorkIndex i);
// The column behind a working value for a record kind; empty when that kind has none.
QString workColumn(WorkIndex i, RecordKind kind);

// The number of decimals at a 1-based position of a decimals string: the digit
// there, 0 when the position is missing or holds no digit.
int decimalsDigit(QStringView decimals, int position);

// Loading a record changes the input flags (column 0 of schemeInputs) its kind
// cannot have: a pipeline sets row 1 and clears rows 7 and 9, a flow meter
// clears rows 6, 7 and 9, a vehicle clears row 9.
void applyKindInputFlags(RecordKind kind, std::array<bool, inputFlagCount>& inputs);

// The defaults after loading: ambient temperature = the oil temperature text,
// else "20"; the correction factor "1" when empty (not for a pipeline, whose
// inner diameter comes from the pipeline list); pressure and trim "0" when empty.
void applyLoadDefaults(WorkValues& values, RecordKind kind);

} // namespace computation
