#pragma once
// Non-automatic calculation schemes: the files <name>.cp in the program
// folder. planbay writes them (the scheme editor and the scheme manager) and
// loads them into its editor; velk6 lists them in its 计算 menu and reads one
// into its current scheme to run it.
//
// File (GBK, one value a line, CR LF, 41 lines):
//   1       remark, a line break as Chr(7); written in double quotes when it
//           begins with a double quote
//   2       empty
//   3..23   method rows 1..21: "True"/"False", the check-box rows 7, 8, 17,
//           20 and 21 as a number with a blank either side (" 1 ")
//   24      empty (row 22 is never stored)
//   25..38  input rows 0..13 as numbers
//   39      the six function texts, each followed by Chr(4), in the option
//           store's form: a comma as Chr(7), an apostrophe as Chr(5), a line
//           break as Chr(23), so that the line is one value and velk6 can copy
//           it into its function store as it stands
//   40      five digits: 合计量, 立即汇总, 钢膨 of tanks, pipelines, vehicles
//   41      the 53 decimals digits
// Reading takes each line as one value; blanks around a Boolean or number are
// dropped. A short file reads as far as it goes.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <span>

namespace common {

inline constexpr int kSchemeFileLines = 41;

// The scheme names: the *.cp files of the folder sorted by name, without
// ".cp". The one listing of the manager, the editor's save targets and
// velk6's 计算 menu.
QStringList schemeNames(const QString& folder);
QString schemeFilePath(const QString& folder, const QString& name);
// Why a name cannot name a scheme file (empty when it can): empty, holding
// "/", "..", a control character, or too long for a file name. A usable
// name never names a file outside the folder.
QString schemeNameRefusal(const QString& name);

// Method rows stored as numbers (check boxes) rather than True/False.
bool isNumberRow(int row);

// The store's form of a function text and back.
QString functionStoreForm(QString text);
QString functionPlainForm(QString text);

// What a writer puts into a file.
struct SchemeContent {
    QString remark;                  // a line break as Chr(7)
    std::array<bool, 22> methods {}; // rows 1..21 (0 unused)
    std::array<bool, 14> inputs {};
    QString functions;               // six texts each followed by Chr(4); plain or store form
    QString digits;                  // five characters
    QString decimals;                // 53 digits
};
// The 41 lines as written (without line ends).
QStringList schemeFileLines(const SchemeContent& content);
// Writes the file beside its place and renames it over; false with *error.
bool writeSchemeFile(const QString& path, const SchemeContent& content, QString* error = nullptr);

struct SchemeFile {
    QStringList lines;   // the values of lines 1.. (fewer for a short file)

    bool has(int line) const { return line >= 1 && line <= lines.size(); }
    QString line(int line) const { return has(line) ? lines[line - 1] : QString(); }
    // "True"/"False", or a number (non-zero true); nullopt when missing or neither.
    std::optional<bool> boolAt(int line) const;
    // A whole number; nullopt when missing or no number.
    std::optional<int> intAt(int line) const;
    QString remark() const { return line(1); }
    // Line 39 in the store's form.
    QString functionLine() const { return line(39); }
};
// nullopt (with *error) when the file cannot be read.
std::optional<SchemeFile> readSchemeFile(const QString& path, QString* error = nullptr);

// A run in velk6: the file into the current scheme (scheme 0). Arrays are
// laid out row × 4 + scheme. Rows 1..22 and inputs 0..13 take what converts,
// function part 0 becomes line 39, positions 1, 5, 9, 13, 17 of the digits
// take line 40, and the decimals of scheme 0 become line 41.
void takeIntoCurrentScheme(const SchemeFile& file, std::span<bool> schemeMethods, std::span<bool> schemeInputs,
                           QString& schemeFunctions, QString& schemeDigits, QString& currentDecimals);

} // namespace common
