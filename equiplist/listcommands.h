#pragma once
// The 34 lists of equiplist's main window and the commands over them, apart
// from any widget: the 24 name lists (free text, one name a line) and the ten
// list boxes 24-33 of the pipeline table and the compartment tables, their
// edit marks, selections and the files they are loaded from and saved to.
//
// The window shows this state and passes the user's actions in; every
// command asks its questions through the shared message box, so the layer is
// driven the same way by the window and by tests (scripted answers).
//
// List boxes (rows count from 0):
//   24-28  pipeline columns, parallel: row k of each is one pipeline
//   29, 33 table number and vehicle number, parallel: one row per table file
//   30, 31 levels (L) and trims (T) of the table shown
//   32     its volumes, level-major: level i, trim j at i * T + j
#include "equiplist/listfiles.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <array>
#include <future>
#include <optional>
#include <vector>


namespace equiplist {

// Command codes of listKeyCommand (the Windows key codes the menus pass).
enum ListCode : int {
    CodeModify = 13, CodeRestore = 36, CodeInsert = 45, CodeDelete = 46,
    CodeExport = 68, CodeCopy = 69, CodePaste = 70,
};

class ListCommands : public QObject {
    Q_OBJECT
public:
    explicit ListCommands(const QString& folder, QObject* parent = nullptr);

    void setOwner(QWidget* owner) { m_owner = owner; }
    QString folder() const { return m_folder; }

    // ---- state ----
    static bool isListBox(int list) { return list >= 24 && list < kListCount; }
    const QStringList& items(int list) const;
    int selected(int list) const;            // -1 = none
    QString caption(int list) const { return m_captions[size_t(list)]; }
    void setCaption(int list, const QString& caption) { m_captions[size_t(list)] = caption; }
    QString tabCaption(int tab) const;       // with its blanks: " 管线名 "
    bool modified(int list) const { return m_modified[size_t(list)]; }
    void setModified(int list, bool on);
    int currentList = -1;
    int shownTableRow() const { return m_shownTableRow; }

    // Name lists 0-23: the box text, lines joined by CR LF. A list read from
    // its file is decoded when its text is first asked for.
    QString nameText(int list) const;
    // Its first names (firstNames), decoding no more than those.
    std::optional<QString> firstNames(int list, int lines) const;
    // The box's text changed (typing, a drop): the list is marked edited.
    void nameTextEdited(int list, const QString& text);

    // ---- files ----
    // The window's load sequence: pipelines, the table list, the 24 name lists.
    // After readAhead() it takes the files as read there.
    void loadAll();
    // Reads what loadAll loads (and makes the files that are missing, in the
    // same order) on a thread of its own, so that a window can be built
    // meanwhile; the next loadAll waits for it and takes what it read.
    void readAhead();
    bool listNameFile(int id, bool save);
    bool listGXFile(bool save);
    bool listCCFile(bool save, const QString& tank);
    QString shownTableName() const;          // vehicle + "_" + table of the selected rows

    // ---- editing primitives ----
    QString listVal(int index, const QString& text);
    void listIns(int index, int itemId, const QString& text);
    void ccV(bool add, int index, int itemId);
    // Selects a row by program and runs the selection handling (List2_Click);
    // the row already selected runs nothing; a row that does not exist is passed over.
    void select(int list, int row);
    // A list box that gets the focus empty gets one empty item to select and edit.
    void addEmptyItemIfEmpty(int list);
    // The user's click on a row (the row is selected already).
    void listClick(int list, int row);

    // ---- enabling ----
    struct MenuState {
        bool restore = true, save = true, modify = true;
        bool insert = true, remove = true, removeContinuous = true;
    };
    const MenuState& menuState() const { return m_menu; }
    void menuEnabled(int index);

    // ---- commands ----
    void listKeyCommand(int list, int code, bool continuous = false);
    void insertCommand(int list);            // 插入 of the menu: first the table question of list 29
    void saveList();                         // 保存列表, on currentList
    bool saveAllLists();                     // 保存所有列表
    void restoreList();                      // 还原列表, on currentList

    // ---- closing ----
    // "" when no list is edited, else the question of the exit box.
    QString exitQuestion() const;
    // The exit question and its answer: the reply to send (Chr(3) ...), or
    // nullopt when the window stays open (暂不退出, or a save that failed).
    std::optional<QString> queryUnload();

signals:
    void itemsChanged(int list);
    void selectionChanged(int list);
    void nameTextLoaded(int list);
    void modifiedChanged(int list);
    void menuStateChanged();

private:
    // What loadAll reads, read all at once.
    struct LoadedFiles {
        PipelineLoad pipelines;
        std::vector<CabinName> tables;
        std::array<NameListBytes, kNameListCount> names;
    };
    static LoadedFiles readFiles(const QString& folder);
    void takePipelines(const PipelineLoad& loaded);
    void takeTableNames(const std::vector<CabinName>& names);
    bool takeNameList(int id, NameListBytes loaded);

    QStringList& itemsRef(int list) { return m_items[size_t(list - 24)]; }
    void setItems(int list, const QStringList& items);
    void setSelectedQuiet(int list, int row);
    int trimCount() const { return int(m_items[31 - 24].size()); }
    void clearMarks(int from, int to);
    bool tellSaveFailed(const QString& path, const QString& error);
    QString cabinPath(const QString& stem) const;

    void modifyItem(int list, int row);
    void insertItem(int list, int row);
    void deleteItem(int list, int row, bool continuous);
    void exportTable(int list);
    void paste(int list, int row);

    QString m_folder;
    QPointer<QWidget> m_owner;
    std::array<QStringList, 10> m_items;
    std::array<int, 10> m_selected;
    mutable std::array<QString, kNameListCount> m_names;
    mutable std::array<std::optional<QByteArray>, kNameListCount> m_undecoded;
    std::array<QString, 35> m_captions;
    std::array<bool, 35> m_modified{};
    int m_shownTableRow = 0;
    bool m_aligning = false;
    MenuState m_menu;
    std::future<LoadedFiles> m_readAhead;
};

} // namespace equiplist
