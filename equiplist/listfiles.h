#pragma once
// The data files equiplist keeps in the program folder, each read and written
// without any window:
//
//   name lists   24 files (pipeline0.dat .. by.dat): GBK, one name a line,
//                CR LF; a lone CR also ends a line when reading, a lone LF
//                stays in the name. A file written here ends with CR LF; an
//                empty list is one CR LF. Blank lines carry nothing.
//   gxdat.dat    one PipelineEntry a line: name, length (m), inner diameter
//                (m), medium, insulation, each followed by Chr(1). velk6
//                appends entries whose last field is 有保温 or 无保温 with no
//                Chr(1) after it. Read with the delimited input (a comma ends
//                an item, a double quote opens a quoted one).
//   *.cc.dat     CabinTable: T, L (Print # form " 3 "), the T trims, the L
//                levels, then L x T volumes level by level; one item a line.
//                The name is vehicle + "_" + table number, or the table
//                number alone for a generic table; file names are UTF-8.
//
// Every file is replaced by writing beside it and renaming over it, so a
// failed save leaves the old file whole.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace equiplist {

inline constexpr int kNameListCount = 24;
inline constexpr int kListCount = 34;        // name lists 0-23, list boxes 24-33

// File of name list i with its leading separator ("/pipeline0.dat").
QString nameListFile(int i);
// GBK byte limit of name list i (a Chinese character counts 2).
int nameListByteLimit(int i);
// Built-in caption of the label over list i (0-33).
QString builtInCaption(int i);

struct NameListLoad {
    QString text;          // the names joined by CR LF, no line break at the end
    bool modified = false; // the file held two blank lines or more
    bool ok = true;        // false: the file could not be read (text is what was read)
    QString error;
};
// Loads a name list; a missing file is created empty.
NameListLoad loadNameList(const QString& path);
// loadNameList in two steps, so that a list nobody looks at is never
// decoded: the file's bytes with what they tell without decoding (CR and LF
// are never part of a GBK character, so the lines are those of the text),
// then the text of those bytes.
struct NameListBytes {
    QByteArray bytes;
    bool modified = false;
    bool ok = true;
    QString error;
};
NameListBytes readNameList(const QString& path);   // a missing file is created empty
QString nameListText(const QByteArray& bytes);
// The first `lines` names of a list text (CR LF between names), or of the
// text of a file's bytes; nullopt when there are no more names than that.
std::optional<QString> firstNames(const QString& text, int lines);
std::optional<QString> firstNames(const QByteArray& bytes, int lines);
// Splits GBK bytes into the lines of a name-list file (CR LF or a lone CR ends a line).
QStringList nameListLines(const QString& decoded, bool* endsWithLineEnd = nullptr);
// Writes the box text followed by CR LF. False with *error when it could not.
bool saveNameList(const QString& path, const QString& boxText, QString* error = nullptr);

// ---- gxdat.dat --------------------------------------------------------------
struct PipelineTable {
    std::array<QStringList, 5> columns;   // lists 24..28
};
inline constexpr char kPipelineFile[] = "gxdat.dat";
struct PipelineLoad {
    PipelineTable table;
    bool ok = true;
    QString error;
};
PipelineLoad loadPipelines(const QString& path);      // a missing file is created empty
QByteArray pipelineBytes(const PipelineTable& table);
bool savePipelines(const QString& path, const PipelineTable& table, QString* error = nullptr);

// ---- *.cc.dat ---------------------------------------------------------------
struct CabinName {
    QString vehicle;   // empty for a generic table
    QString table;
};
inline constexpr char kCabinSuffix[] = ".cc.dat";
// The compartment tables of a folder, sorted by file name.
std::vector<CabinName> listCabinTables(const QString& folder);
// The file stem: vehicle + "_" + table, or table alone.
QString cabinStem(const CabinName& name);

struct CabinTable {
    QStringList trims;     // list 31
    QStringList levels;    // list 30
    QStringList volumes;   // list 32, level-major: volume(i, j) at i * T + j
};
struct CabinLoad {
    CabinTable table;
    bool ok = true;
    QString error;
};
// Loads a compartment table; a missing file is created empty.
CabinLoad loadCabinTable(const QString& path);
QByteArray cabinTableBytes(const CabinTable& table);
// Refuses (false, *error) a table whose volume count is not T x L.
bool saveCabinTable(const QString& path, const CabinTable& table, QString* error = nullptr);

// ---- the command line ---------------------------------------------------------
struct MaintenanceArgs {
    std::array<QString, 5> groupCaptions;
    std::array<bool, 5> hasCaption{};
    int tabIndex = -1;     // -1: the field is missing; the design tab stays
    int listInTab = 0;
    int startList = 0;
};
// nullopt when the line holds no Chr(1): the program ends at once.
std::optional<MaintenanceArgs> parseMaintenanceArgs(const QString& line);

} // namespace equiplist
