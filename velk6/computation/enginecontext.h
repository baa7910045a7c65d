#pragma once
// The computation of one detail record as the rule groups see it: the shared
// ComputeContext, the record's kind and vessel, the values the level, roof,
// standard-volume and mass rules add to it, and the host through which the
// rules reach what lies outside the engine (boxes, the capacity-table object,
// the entry bar's custom functions).
#include "velk6/computation/computecontext.h"
#include "velk6/computation/flow.h"
#include "velk6/computation/vesselstate.h"

#include <QString>
#include <optional>

namespace gaugetab {
class _velktankRdqn;
}

namespace computation {

// A rule that may end the whole computation answers Flow (flow.h). stop: the
// computation ends at once without the failure report (a tank's height
// look-up failed with a negative height; its box has been shown and the
// progress bar hidden), and every caller up to the driver returns stop.

enum class BoxOwner { mainWindow, slotWindow };

// What the rule groups need of the program around them. Everything runs on
// the user-interface thread inside one computation.
class RuleHost : public RecordInfoSink {
public:
    // myMsgBox with style and the caption of button 1 (OK); the answer as text.
    virtual QString msgBox(BoxOwner owner, const QString& text, const QString& title, int style,
                           const QString& caption1 = {}, const QString& caption2 = {}) = 0;
    // msgDialogLog as an input box; nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) = 0;
    // The record-information panel of the document window comes to the front.
    virtual void showRecordInfoPanel() = 0;
    virtual void hideProgress() = 0;
    virtual gaugetab::_velktankRdqn* capacityTables() = 0;
    virtual VesselState& vessel() = 0;
    // myFunRefresh(text, in computation): the entry-bar position whose cell
    // holds the value (-1: cell 0; 0: no custom function matched). The entry
    // cells and custom functions live outside the engine; a host without them
    // answers 0.
    virtual int myFunRefresh(const QString& functionText) = 0;
    virtual QString entryCellText(int position) = 0;
};

class EngineContext : public ComputeContext {
public:
    EngineContext(RuleHost& host, WorkValues& values, const CurrentScheme& scheme, QString& unitWarnings,
                  QString recordProduct, RecordKind kind, std::shared_ptr<const GbTables> tables = nullptr)
        : ComputeContext(values, scheme, host, unitWarnings, std::move(recordProduct), std::move(tables))
        , host(host)
        , kind(kind)
    {
    }

    RuleHost& host;
    RecordKind kind;
    bool insulated = false;   // the slot's insulated
    QString schemeDigits;     // optionTexts 32

    // Levels and volumes.
    double lookupHeight = 0;   // mm
    double lookupVolume = 0;   // L
    // Hydrostatic correction and floating roof.
    double hydrostaticDensity = 0;
    double densityAtTemperature = 0;
    QString parameterCaption;
    double roofV20Deduction = 0;
    // Standard volume.
    double v20TemperatureFactor = 0;
    double v20PressureFactor = 0;
    int outOfRangeTrials = 0;

    VesselState& vessel() { return host.vessel(); }
    bool tank() const { return kind == RecordKind::tank; }
    // The value of a scheme function: nullopt when no custom function answers.
    std::optional<double> functionValue(const QString& functionText);
};

// Division as the rules' VB arithmetic does it: by zero raises 除数为零.
double divide(double a, double b);
// A value held in single precision (CSng): overflow raises 溢出.
float single(double v);

} // namespace computation
