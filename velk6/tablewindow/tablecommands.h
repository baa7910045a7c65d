#pragma once
// The commands of the 查询 and 视图 menus and of the grid's right-click menus
// that work on the table of the current document window: the header sort and
// the caption's quick filter, find, document information, the quick filters,
// the advanced and automatic filter (FormSel), the sort (FormSor), hiding void
// records, refresh, the custom-query hand-over, the Excel analysis, and the
// view commands (scroll tracking, cursor style, split panes, record
// information panel).
//
// The members are defined by feature: headersort.cpp, gridfind.cpp,
// docinfo.cpp, querycommands.cpp, viewcommands.cpp.
#include "platform/db/dberror.h"
#include "velk6/program/services.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <initializer_list>
#include <memory>

namespace db {
class Recordset;
}

namespace tablewindow {

class Form12;
class FormSel;
class FormSor;
class GridWindows;
class TableWindowHost;

// The text the grid shows in column col of the row at bookmark (Null and a
// row that cannot be read show empty), read from the record set without
// moving it.
QString shownText(db::Recordset& rs, qint64 bookmark, int col);
// The texts the grid shows in column col of every row, in the window's
// order (element 0 = bookmark 1), read in one pass; empty when they cannot
// be read, and readShownColumn gives the error then.
QStringList shownColumn(db::Recordset& rs, int col);
db::Result<QStringList> readShownColumn(db::Recordset& rs, int col);

class TableCommands : public QObject {
public:
    explicit TableCommands(GridWindows& windows);
    ~TableCommands() override;

    // Connects the menu items (once the main window exists).
    void connectMenus();
    // A new document window: its header clicks and caption band.
    void attach(Form12& w);

    // ---- header sort and caption quick filter ------------------------------
    // HeadClick with ctrlHeld read at the click; keyAtPress: the key of the
    // record current before the header was pressed ("" the current one).
    void headClick(Form12& w, int col, bool ctrlHeld, qint64 rowAtPress = 0);
    // A click on the caption band while a user filter is in force.
    void captionEdit(Form12& w);

    // ---- find -----------------------------------------------------------------
    // findContent: direction +1 down, -1 up, 0 the remembered one; mode 0
    // same content, 1 given content, 2 all with given content, -1 查找.
    void findContent(double direction, int mode);
    struct FindState {
        QString direction;       // "向上" / "向下"; empty before the first search
        QString text;
        int column = 0;          // grid column + 1 of the last search that asked; 0 none
        qint64 bookmark = 0;     // the row where the last search stopped with a hit
    };
    FindState find;

    // ---- document information ---------------------------------------------------
    void fileMsg();

    // ---- query commands -----------------------------------------------------------
    void quickFilter(int mode);
    // The window's user filter becomes filter and the view is read again; a
    // failure is told (titled title) and the former filter put back.
    void applyQuickFilter(Form12& w, const QString& filter, const QString& title);
    void autoFilter();
    void advancedFilter();
    void sortCommand();
    void hideVoid();
    void refreshWithEntryBar();
    void refresh();
    void customQuery();
    void excelAnalysis(int mode);
    // 取消筛选 where the grid window has it.
    void cancelFilter();

    // ---- view commands ------------------------------------------------------------
    void scrollTracking();
    void cursorStyle();
    void splits(int index);
    void recordInfo();

    // The dialogs while they are open (nullptr otherwise).
    FormSel* formSel() const;
    FormSor* formSor() const;

private:
    Form12* current() const;
    bool guard(const QString& operation);
    void setPanel(int panel, const QString& text);
    // Check marks of menu items that follow one switch.
    void tick(std::initializer_list<const char*> items, bool on);

    TableWindowHost& m_host;
    GridWindows& m_windows;
    QPointer<FormSel> m_sel;
    QPointer<FormSor> m_sor;
    bool m_connected = false;
};

// The DialogServices of velk6 with the filter and sort dialogs answering for
// stateFlags 1 and 2; every other entry goes to the services it wraps.
class TableDialogServices : public velk6::DialogServices {
public:
    TableDialogServices(std::unique_ptr<velk6::DialogServices> inner, TableCommands& commands);
    QWidget* dialog(documents::StateFlag flag) const override;
    void closeDialog(documents::StateFlag flag) override;
    std::optional<bool> askPassword(const QString& caption) override { return m_inner->askPassword(caption); }
    void showPasswordChange(const QString& adminLetter) override { m_inner->showPasswordChange(adminLetter); }

private:
    std::unique_ptr<velk6::DialogServices> m_inner;
    TableCommands& m_commands;
};

} // namespace tablewindow
