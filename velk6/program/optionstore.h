#pragma once
// The option store of velk6 and its file Options.dat.
//
// Options.dat (program folder; GBK, one item a line, CR LF; read item by item
// with the rules of common/optionsfile.h):
//   lines 1 to 41     optionFlags 0 to 40            "True" / "False"
//   lines 42 to 133   schemeMethods, scheme by scheme: line 42 + 23 × scheme + row
//                     holds element row × 4 + scheme (rows 0 to 22)
//   lines 134 to 189  schemeInputs: line 134 + 14 × scheme + row, element
//                     row × 4 + scheme (rows 0 to 13)
//   lines 190 to 255  optionTexts 0 to 65
// velk6 writes all 255 lines at shutdown when optionsChanged is set; planbay
// writes lines 1 to 234 (texts 0 to 44); welcome copies Options0.dat.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <map>

namespace velk6 {

inline constexpr int optionFlagCount = 41;
inline constexpr int schemeCount = 4;
inline constexpr int methodRows = 23;
inline constexpr int inputRows = 14;
inline constexpr int schemeMethodCount = methodRows * schemeCount;   // 92
inline constexpr int schemeInputCount = inputRows * schemeCount;     // 56
inline constexpr int optionTextCount = 66;
inline constexpr int optionsFileItems = optionFlagCount + schemeMethodCount + schemeInputCount + optionTextCount;   // 255

// Indexes of the texts and switches the shell itself reads.
enum class OptionText : int {
    textUserName = 0,
    textSpare1SchemeName = 1,
    textSpare2SchemeName = 2,
    textDocListSortKey = 3,
    textTitle = 4,
    textAdministrators = 8,
    textHistoryCacheLimits = 15,
    textSummaryAutoCalc = 16,
    textToolbarPlacement = 17,    // 17 to 20: toolbar, edit bar, entry bar, status bar
    textPermissionTicks = 27,
    textSchemeDigits = 32,
    textSchemeNote = 33,
    textMemoryGroupNames = 37,
    textSchemeDecimals = 41,
    textTableFilterState = 45,
    textCustomFunctions = 61,     // 61 + table kind
};
using enum OptionText;
// The placement text of bar b (0 toolbar, 1 edit bar, 2 entry bar, 3 status bar).
constexpr OptionText placementText(int bar) { return static_cast<OptionText>(static_cast<int>(textToolbarPlacement) + bar); }
// The custom functions text of a table kind.
constexpr OptionText customFunctionsText(int kind) { return static_cast<OptionText>(static_cast<int>(textCustomFunctions) + kind); }
enum class OptionFlag : int {
    flagSortedMemoryLists = 0,
    flagAdminRequired = 23,
    flagScrollTracking = 26,
    flagSounds = 28,
    flagSchemeAlarm = 29,
    flagOpenShared = 30,
    flagHideVoid = 31,
    flagEnterFills = 33,
    flagAutoGroup = 37,
};
using enum OptionFlag;

// A bar's placement text (texts 17 to 20): visibility digit, alignment digit
// (1 top, 2 bottom), "_", the bar's top in twips. "11_600": shown, at the top,
// top at 600 twips.
struct BarPlacement {
    bool visible = false;
    int align = 0;
    int top = 0;
    static BarPlacement parse(const QString& text);
    static QString format(bool visible, int align, int top);
};

// The part of the store that belongs to the open document: switches 1 to 23
// and texts 6 to 14, 22 to 31 and 45 to 65.
struct DocumentOptions {
    std::map<int, bool> flags;
    std::map<int, QString> texts;
    static bool isDocumentFlag(int i) { return i >= 1 && i <= 23; }
    static bool isDocumentText(int i) { return (i >= 6 && i <= 14) || (i >= 22 && i <= 31) || (i >= 45 && i <= 65); }
};

class OptionStore {
public:
    std::array<bool, optionFlagCount> optionFlags {};
    std::array<bool, schemeMethodCount> schemeMethods {};
    std::array<bool, schemeInputCount> schemeInputs {};
    std::array<QString, optionTextCount> optionTexts;
    // The store changed since Options.dat was written.
    bool optionsChanged = false;
    // " and not ★ like '%作废%'" while switch 31 is set, else empty (set when the
    // options are applied).
    QString voidFilter;

    bool& flag(OptionFlag f) { return optionFlags[static_cast<size_t>(f)]; }
    bool flag(OptionFlag f) const { return optionFlags[static_cast<size_t>(f)]; }
    QString& text(OptionText t) { return optionTexts[static_cast<size_t>(t)]; }
    const QString& text(OptionText t) const { return optionTexts[static_cast<size_t>(t)]; }

    static int element(int row, int scheme) { return row * schemeCount + scheme; }

    // Reads Options.dat as loadOptions mode 0 does: creates a missing file
    // empty; a switch item that is no switch value and an empty text item
    // leave their entry as it was; reading stops at the end of the file.
    void readFile(const QString& path);
    // The same on the file's bytes.
    void readBytes(const QByteArray& bytes);
    // All 255 items in file order.
    QStringList fileItems() const;
    bool writeFile(const QString& path) const;

    // The 189 digits of switches, method switches and input flags as the
    // options editor's command line and reply carry them ("1" set, "0" clear).
    QString switchDigits() const;
    // Takes such digits back ("0" clears, any other digit sets); returns false
    // at the first character that is no digit (or is missing), after setting
    // the entries before it.
    bool takeSwitchDigits(QStringView digits);

    DocumentOptions documentOptions() const;
    void setDocumentOptions(const DocumentOptions& options);
};

} // namespace velk6
