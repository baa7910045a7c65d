#pragma once
// The entry cells Text1(i) of the entry bar: every change judged against the
// filed tank, pipeline or compartment table and written into the current
// record as a pending edit; the leave that commits it; the focus that
// prepares a cell; the keys (Enter walks to the next input item, Esc puts
// the focus-time text back, Ctrl and Alt move records, tables and groups).
#include "velk6/entrycells/entrycellhost.h"

#include <functional>
#include <optional>

namespace velk6::entrycells {

// The input item Enter (forward) or Shift+Enter reaches from item `from` in
// a bar of n items, cols to a row, layout mode 1 (rows) or 2 (columns); 0
// when no input item is found. In mode 2 the walk goes down (up) the column
// and on to the top of the next column (the bottom of the previous one);
// backwards from the top of the first column it goes on at the top of the
// last column, whatever the number of rows.
int walkTarget(int from, bool forward, int mode, int cols, int n, const std::function<bool(int)>& isInput);

class EntryCells {
public:
    explicit EntryCells(EntryCellHost& host) : m_host(host) {}

    void Text1_Change(int index);
    void Text1_LostFocus(int index);
    void Text1_GotFocus(int index);
    // A key, paste or drop the cell did not take whole (it holds at most
    // its field's size).
    void Text1_InputCut(int index);
    void Text1_MouseDown(int index);
    // Shift is the sum of 1 Shift, 2 Ctrl, 4 Alt; the key is never swallowed.
    void Text1_KeyDown(int index, int keyCode, int shift);

    // The memory list Combo1: keys and a click on an entry.
    void Combo1_KeyDown(int keyCode, int shift);
    void Combo1_GotFocus();
    void Combo1_Click();

    // The first input-method event of a composition in a cell acts as the
    // input-method process key (229) does.
    void compositionStarted(int index) { Text1_KeyDown(index, 229, 0); }

private:
    void checkColumn(int index, const QString& col, const QString& s, int kind);
    void levelUnitCheck(int cell);
    void waterCheck(const QString& col, const QString& s);
    void unitChecks(const QString& col, const QString& s, int kind);
    void writeCell(int index, const QString& col, const QString& s);
    // The record the bar shows: the locked one while the grid's cursor
    // stands on another record, else the grid's current record. Every value
    // and check of a cell reads and writes that record.
    bool barElsewhere() const;
    QString barKey() const;
    int barKind() const;   // 0 汇总 .. 4 车船明细
    std::optional<QString> barField(const QString& column);   // by name
    std::optional<QString> barValue(int index, const QString& col);   // of the item's field
    void writeBar(int index, const QString& col, const QVariant& value);
    void timeCheck(int index, const QString& col, const QString& s);
    // The field of cell index gets back the value it had when the cell took
    // the focus (Null: nullopt), which is returned; *dropped is set when the
    // record's pending changes were only this cell's and are gone.
    std::optional<QString> putBackFieldValue(int index, const QString& col, bool* dropped = nullptr);
    // The cell shows the text without writing it into the record or
    // completing it.
    void showUnwritten(int index, const QString& text);
    // A text the field does not take: the box, then the field and the cell
    // back at the value from before the edit. left: the focus went on (the
    // keys typed while the box is up go to the next cell), else they are dropped.
    void refuseValue(int index, const QString& col, const QString& message, const QString& title, bool left);
    // Refuses s when the document cannot hold it as written (true then).
    bool refusesUnheld(int index, const QString& col, const QString& s, bool left);
    // The record's value in the cell as the cell takes the focus: what Esc
    // and a refused value put back.
    void takeFocusValue(int index);
    // A key that would change the text of a cell showing the mark of a
    // record the busy file kept from being read: refused (true) while the
    // record still cannot be read, told as the busy file.
    bool unreadRefused(int index);
    void enterSteps(int index, bool forward);
    void escSteps(int index);
    void recordMove(int keyCode);
    void itemWalk(int index, int step);
    void groupStep(bool next);
    void beginFunctionEdit(int index, int keyCode);
    void finishFunctionEdit(int index);
    void abandonFunctionEdit(int index);
    void takeMemoryEntry();
    bool memoryListRefused();

    EntryCellHost& m_host;
};

// The refusal of a value longer than its field's defined size.
QString tooLongMessage(const QString& field, int size);

// The name a finished function gets when its caption has fewer than three
// characters: "[k]" for the smallest k in 1..99 that no caption holds, or
// the caption unchanged when all are taken.
QString newFunctionName(const QString& caption, const QStringList& captions);
// The stored formula of a finished edit: trimmed, braces as parentheses, "=" in front.
QString storedFormula(const QString& typed);

} // namespace velk6::entrycells
