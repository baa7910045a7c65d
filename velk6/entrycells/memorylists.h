#pragma once
// The memory list Combo1 of the edit bar: what it offers for a field (name
// lists of the memory-list group, tanks, compartment tables, fixed choices,
// values confirmed since the start), how confirmed values are stored, and
// the five product groups that choose the name lists.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace velk6::entrycells {

inline constexpr int kGroups = 5;

// The entries of a list file as the list shows them: each up to its first
// Chr(1); sorted by code unit when asked. A missing file is made empty.
QStringList listFileEntries(const QString& path, bool sort);
// Appends value as one GBK line with CR LF unless an entry equals it; an
// empty value stores nothing. A last line without its line end gets one
// first, so the value never runs into it. False when the file cannot be written.
bool storeInListFile(const QString& path, const QString& value);

// The compartment tables of vehicle (nullopt: a Null 车船号, nothing), from
// the *.cc.dat files of folder sorted by name. A vehicle without tables of
// its own gets "【以下通用】:" and every generic table.
QStringList compartmentTables(const QString& folder, const std::optional<QString>& vehicle, bool sort);

// memoryGroupOf: the first group with a part (split at "，") inside the
// product; else the last group named "全部"; else 0.
int memoryGroupOf(const std::array<QString, kGroups>& groupNames, const QString& product);

// The answer of the rename box as a group name: Chr(0) removed, "," as "，";
// nullopt when nothing is left (cancelled or empty).
std::optional<QString> renamedGroupName(const QString& answer);
QString renamePrompt(const QString& presentName);
// optionTexts(37): the five names joined by Chr(1), group 0 first.
QString memoryGroupNamesText(const std::array<QString, kGroups>& groupNames);

// The drop-down width in pixels: the longest entry (most characters, the
// first of them) in 宋体 10.5 pt + 28, at most the edit box's width.
int dropDownWidth(const QStringList& entries, int editBoxWidthPx);

struct MemoryFill {
    QStringList entries;
    int tabIndex = 6;
    int listInTab = 0;
};

class MemoryLists {
public:
    explicit MemoryLists(QString folder) : m_folder(std::move(folder)) {}

    struct Request {
        QString caption;                 // the field's caption
        int column = 0;                  // grid column
        int tableKind = 0;               // absolute currentTable
        int group = 0;                   // memoryGroup of the document
        QString groupCaption;            // caption of Option1(group)
        bool sort = false;               // optionFlags(0)
        std::optional<QString> vehicle;  // 车船号 of the record
        // getAllTanksName(group caption): ",a,b,".
        std::function<QString(const QString&)> allTanks;
    };
    // combo1AddMemItem for a resolved caption and column.
    MemoryFill fill(const Request& r) const;
    // combo1Save for the field's caption; the group range as in fill.
    void save(const QString& caption, const QString& value, int tableKind, int column, int group,
              const QString& groupCaption);

    QString remembered(int tableKind, int column) const;

private:
    QString path(const QString& name) const;

    QString m_folder;
    std::array<std::array<QString, 42>, 5> m_remembered;
};

} // namespace velk6::entrycells
