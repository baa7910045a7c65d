#pragma once
// The calculation-scheme editor without its widgets: which control stands
// for which scheme element, what the loading gives each control, and the
// commit optOK that writes the controls back into one scheme column.
//
// A scheme s (0 当前方案, 1 常用方案, 2 备用1方案, 3 备用2方案) lives in
// the option state: method row r at schemeMethods[r × 4 + s], input row r at
// schemeInputs[r × 4 + s], and in the texts
//   5       containers of schemes 1..3: three groups joined by Chr(3); a group
//           is four lists (tanks, pipelines, flow meters, vehicles) joined by
//           Chr(4); an entry is Chr(5) + name + Chr(5)
//   21      function texts: four parts each followed by Chr(3), a part six
//           texts each followed by Chr(4); in the whole store a comma is
//           Chr(7), an apostrophe Chr(5), a line break Chr(23)
//   32      digits: five blocks of four, the digit of block b for scheme s at
//           position 4(b − 1) + 1 + s
//   33 + s  remark, a line break as Chr(7)
//   37 + s  unlock password of scheme s (1..3)
//   41 + s  the 53 decimals digits
// A scheme file (4) holds the same content (common/schemefile.h).
#include "planbay/optionstate.h"

#include "common/schemefile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QWidget;

namespace planbay {

inline constexpr int kFileScheme = 4;
inline constexpr int kDecimalEntries = 53;
inline constexpr int kFunctionSlots = 6;

enum SchemeText : int {
    textContainers = 5, textFunctions = 21, textDigits = 32, textRemark0 = 33, textUnlock0 = 37, textDecimals0 = 41,
};

// ---- tables of the editor -------------------------------------------------
// The method row of Option1(i), i = 0..15.
inline constexpr int kOptionRow[16] = {13, 12, 19, 1, 2, 18, 3, 9, 4, 10, 11, 16, 14, 15, 5, 6};
// The option group (frame) of Option1(i), i = 0..19.
inline constexpr int kOptionGroup[20] = {1, 1, 1, 3, 3, 3, 2, 2, 2, 6, 6, 6, 7, 7, 5, 5, 5, 3, 7, 1};
const QStringList& totalsChoices();           // Combo3, eight entries each ending in a blank
const QStringList& steelEntries();            // the seven 钢膨 entries in code order
QStringList steelEntriesOf(int list);         // Combo4(list): pipelines only 0, 3, 5, 6
const QStringList& defaultSlotTexts();        // "[标准体积函数]" ...
const QStringList& decimalLabels();           // List1 labels in list order
// The string position (1..53) of List1 entry e.
int decimalPosition(int entry);
const QStringList& saveTargetsFixed();        // 当前方案 ... 备用2方案

// ---- the picture of the controls -------------------------------------------
struct DecimalEntry {
    QString label;
    QChar digit;    // null: the position held no digit
    QString text() const { return digit.isNull() ? label : label + digit; }
};

struct SchemeView {
    std::array<bool, 20> option1 {};           // Option1(i) chosen
    std::array<int, 18> check2 {};             // Check2(i): 0, 1, 2 (grey)
    bool check1_2 = true, check1_4 = true;      // Check1(2) 动态体积压力系数, Check1(4) 立即汇总
    bool check4 = false, check5 = false;       // 记录锁定, 方案保护
    int combo3 = -1;                           // 合计量 position
    std::array<int, 3> combo4 {-1, -1, -1};    // 钢膨 positions
    QString remark;                            // Text2, line breaks as CR LF
    QString name;                              // Text3
    std::array<QStringList, 4> containers;     // List2(k) entries
    std::array<QList<bool>, 4> ticks;          // List2(k) ticks
    QList<DecimalEntry> decimals;              // List1
    std::array<QString, kFunctionSlots> functionTexts; // schemeFunctionSlots, plain form
};

// The starting states before the loading sets anything.
SchemeView startingView();

// The first scheme whose marker (row 0) is set, 4 when none is.
int markedScheme(const OptionState& o);

// The decimals list of a decimals string.
QList<DecimalEntry> decimalsOf(const QString& decimals);
// The 53 digits back in string position order (an entry without a digit
// gives "3", the decimals the system pads with).
QString decimalsText(const QList<DecimalEntry>& entries);

// The six function texts of a part of optionTexts 21 (defaults for empty ones).
std::array<QString, kFunctionSlots> slotsOfScheme(const QString& functionStore, int scheme);
// The store with part `scheme` replaced by the function texts (well formed: four
// parts, six texts each) and escaped.
QString functionStoreWith(const QString& functionStore, int scheme, const std::array<QString, kFunctionSlots>& functionTexts);

// The containers the lists offer: tanks (getAllTanksName, or "无罐号"), and
// the names of pipeline0..4.dat, flowmeter0..4.dat, ship0..4.dat in the
// folder, read item by item (a missing file is made empty).
std::array<QStringList, 4> containerLists(const QString& folder, const std::optional<QString>& allTanksName);
// getAllTanksName of a gaugetab object; nullopt when the object cannot be
// made or the call fails.
std::optional<QString> tankNamesFromCapacityTables();
// Ticks of the lists for preset s from the container store.
std::array<QList<bool>, 4> containerTicks(const QString& store, int scheme, const std::array<QStringList, 4>& lists);

// Loading a scheme column (0..3) or a scheme file into the view.
void loadScheme(SchemeView& v, const OptionState& o, int scheme);
void loadSchemeFile(SchemeView& v, const common::SchemeFile& file);

// The content of a scheme file: from the view (the editor's save) and from a
// scheme column (the manager's 新建 takes scheme 1).
common::SchemeContent fileContentOf(const SchemeView& v);
common::SchemeContent fileContentOf(const OptionState& o, int scheme);

// Step 12 of the commit: the container store with the ticked entries moved
// to preset `target` (1..3); entries held by another protected preset stay
// there and add a line to *lockedReport. Target 0 keeps the store; a store
// that is not three groups becomes three empty groups.
QString commitContainers(const QString& store, int target, const SchemeView& v, const std::array<bool, 4>& isProtected,
                         QString* lockedReport);

struct CommitContext {
    int edited = 0;            // markedScheme
    int target = 0;            // Combo1's selection, 0..3
    QString targetText;        // Combo1's text
    QString caption;           // the editor's caption
    bool schemeEdited = false;
    QWidget* owner = nullptr;  // owner of the messages
};
// optOK: false (after its message) when refused or cancelled, nothing
// written; true when column `target` holds the view.
bool optOK(OptionState& o, bool& currentSchemeEdited, const SchemeView& v, const CommitContext& c);

} // namespace planbay
