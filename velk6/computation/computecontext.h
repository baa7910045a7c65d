#pragma once
// What the driver and the rule groups of one computation of a detail record
// share. Every field starts zero or empty; the context lives for one call.
//
// The rule contract every rule group keeps:
//  - a rule sets a working value only while it is empty and, for rows 0 .. 13,
//    while its input flag is clear, and only when the values it needs are known;
//  - it rounds what it sets with roundText to the value's decimals of the
//    current scheme, unless its rule says otherwise;
//  - a rule that fires writes one line to the record-information list;
//  - a doubtful unit appends a line feed, the value and the unit it should have
//    to unitWarnings, which the driver shows after the passes;
//  - a run-time fault of VB's arithmetic (division by zero, overflow) is
//    raised as a text::VbError and ends the passes in the driver's failure
//    report; standard tables that cannot be read are found by the driver
//    before the passes (loadTables) and reported the same way.
#include "velk6/computation/gbtables.h"
#include "velk6/computation/workvalues.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace computation {

// The calculation scheme in effect (scheme 0 of the option store).
struct CurrentScheme {
    std::array<bool, 23> methods{};              // schemeMethods rows 0 .. 22
    std::array<bool, inputFlagCount> inputs{};   // schemeInputs rows 0 .. 13
    QString decimals;                            // optionTexts 41

    bool method(int row) const { return methods.at(std::size_t(row)); }
    bool input(int row) const { return inputs.at(std::size_t(row)); }
    int decimalsAt(int position) const { return decimalsDigit(decimals, position); }
};

// The record-information list of the current document window.
class RecordInfoSink {
public:
    virtual ~RecordInfoSink() = default;
    // messageListAdd(tag, text): the line tag + text ("★" rule lines, "-" separators).
    virtual void messageListAdd(const QString& tag, const QString& text) = 0;
};

class ComputeContext {
public:
    // tables: the standard tables to read; null means those of the program
    // folder, read by loadTables().
    ComputeContext(WorkValues& values, const CurrentScheme& scheme, RecordInfoSink& messages,
                   QString& unitWarnings, QString recordProduct,
                   std::shared_ptr<const GbTables> tables = nullptr);
    ComputeContext(const ComputeContext&) = delete;
    ComputeContext& operator=(const ComputeContext&) = delete;

    WorkValues& values;
    const CurrentScheme& scheme;
    RecordInfoSink& messages;
    QString& unitWarnings;   // the entry cells' collected unit doubts
    QString recordProduct;   // the slot's recordProduct: holds "原油" for crude oil

    std::array<QString, 6> functionTexts;   // 0 标准体积 … 5 车船 钢膨
    QString messageTitle;
    QString densityGoal;     // "", "求15℃密度", "求15.6℃密度", "求体积压力系数计算参数(油品15℃密度)"
    double vesselFactor = 0;
    double roofVolumeDeduction = 0;
    double roofWeightDeduction = 0;
    double steelExpansionFactor = 0;
    double airBuoyancyFactor = 0;
    double fCoefficient = 0;
    double barrelDensity = 0;
    double barrelsFactor = 0;
    QString lastTableError;
    // While set, both look-ups interpolate in density and in temperature
    // whatever the scheme's reading mode (set around the inverse searches).
    bool forceTwoWayInterpolation = false;

    bool crude() const;
    // Reads the standard tables of the program folder when the context was
    // given none (once per process); the reason, naming the file, when they
    // cannot be read. The driver loads them before the passes.
    std::optional<QString> loadTables();
    // The standard tables, once given or loaded.
    const GbTables& tables() const;

    // Shorthands for the rules.
    bool inputFlag(WorkIndex i) const { return scheme.input(int(i)); }
    QString rounded(double v, int decimalsPosition) const;
    void note(const QString& tag, const QString& text) { messages.messageListAdd(tag, text); }

private:
    std::shared_ptr<const GbTables> m_tables;
};

} // namespace computation
