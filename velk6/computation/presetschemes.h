#pragma once
// The preset schemes of a record: which preset applies to a vessel, which
// presets equal the current scheme (scheme 0, loaded from the record's scheme
// copy), the non-preset alarm, and the text that lists the differences.
//
// 适用容器 (optionTexts 5): groups separated by Chr(3) (0 常用, 1 备用1,
// 2 备用2), each of four lists separated by Chr(4) (list k - 1 for record kind
// k), each vessel framed as Chr(5) + name + Chr(5).
#include <QString>

namespace velk6 {
class OptionStore;
}

namespace computation {

// containerSchemeGroup: the first group whose list of the record kind holds
// the vessel; otherwise the number of groups (0 when 适用容器 is empty). A
// group without a list for the kind is skipped.
int containerSchemeGroup(const QString& containers, int kind, const QString& name);

// matchPresetScheme: the names of the presets equal to scheme 0 ("常用方案 ",
// "备用1计算方案(<name>) ", "备用2计算方案(<name>) "), or "当前计算方案 "; sets
// the scheme markers (row 0) to match. currentTable: of the current slot.
QString matchPresetScheme(velk6::OptionStore& options, int currentTable);

// The comparison of checkPresetScheme(0): whether scheme 0 equals the preset
// that applies to the vessel (field 3 of the current record) in every item
// the alarm watches. Always true on the summary table.
bool schemeMatchesPreset(const velk6::OptionStore& options, int currentTable, const QString& vessel);

// The non-preset alarm: Timer2, toolbar button 17 and the grid window's
// 算法提示(&i), switched together.
class SchemeAlarm {
public:
    virtual ~SchemeAlarm() = default;
    virtual void setSchemeAlarm(bool on) = 0;
};

// checkPresetScheme(mode): mode 0 checks the current record and switches the
// alarm on when its scheme differs; any other mode switches it off.
void checkPresetScheme(int mode, const velk6::OptionStore& options, int currentTable, const QString& vessel,
                       SchemeAlarm& alarm);

// schemeInfoText for the current record. vessel: the value of the record's
// column named like the table with 明细 replaced by 号; a value that cannot
// be read (no current record, the summary table) counts as empty.
QString schemeInfoText(velk6::OptionStore& options, int currentTable, const QString& vessel);

} // namespace computation
