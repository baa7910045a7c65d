#pragma once
// velk6 with its grid windows on a program folder of its own: the real
// document commands behind the main window, documents made from the
// template rcdf.modl, rows written straight into a document's working copy.
#include "tests/velk6/shell/shellfixture.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridfollow.h"
#include "velk6/tablewindow/gridframe.h"
#include "velk6/tablewindow/gridlayout.h"
#include "velk6/tablewindow/gridselection.h"
#include "velk6/tablewindow/infopanel.h"
#include "velk6/tablewindow/serialnumbers.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QLineEdit>
#include <QVariantList>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace gridtest {

class GridTest : public shelltest::ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // velk6 as its main puts it together, started.
    void start();
    // The stand-in companion (tests/velk6/shell/standins) where velk6 looks
    // for the tool's program.
    void useStandIn(const char* tool);
    void trigger(const char* name);
    // The main window shown with its entry bar and edit bar, as a user sees it.
    void showWindow();
    // A left click of the mouse on the cell of the row (1-based) and column
    // the grid shows, the pointer moved onto it first unless told otherwise,
    // and on a toolbar button by its key.
    void clickCell(tablewindow::Form12* w, qint64 row, const QString& column, bool movePointer = true);
    // The same by the column's index, the modifier keys held through the
    // click; and a click on a row's header (the whole row selected).
    void clickCell(tablewindow::Form12* w, qint64 row, int col, Qt::KeyboardModifiers held);
    void clickRowHeader(tablewindow::Form12* w, qint64 row, Qt::KeyboardModifiers held = {});
    void clickButton(const char* key);
    // The table shown as a clerk switches to it on the toolbar: 0 the
    // summary, k the detail table k of the selected batches (a left click on
    // its button), -k that of all batches (a right click).
    void showTable(int table);
    // The administrator with the letter signs in to the current document as
    // a clerk does (文件 > 管理员, docwarden's reply naming the letter; a
    // blank signs out); returns once velk6 has taken the reply.
    void loginAs(QChar letter);
    // "=" in an empty entry cell starts a custom function's edit: the
    // template's bar holds 2 rows of 7 bound items, a third row adds empty
    // ones, and the last of them, Text1(21), takes the function. Status
    // panel 5 is cleared first, so that the edit's refresh of it shows.
    QLineEdit* startFunctionEdit();
    // 新建: a document from the template, current and shown.
    tablewindow::Form12* newDocument();
    // 新建, and the new document's summary table holding one batch alone
    // (key, 结束时间, ship name); nullptr when no window came.
    tablewindow::Form12* newDocumentWithBatch(const QString& key, const QString& end, const QString& ship);
    // The current document saved as docs/<name>, then closed; its path.
    QString saveAsAndClose(const QString& name);
    tablewindow::Form12* open(const QString& path);
    tablewindow::Form12* window(int slot) const;
    tablewindow::Form12* current() const { return window(app->docTable.currentSlot()); }
    tablewindow::GridWindows& grids() const;
    documents::DocSlot& slot(int k) const;

    // Rows written into the slot's working copy: column names and values.
    void insert(int slot, const QString& table, const QStringList& columns, const QVariantList& values);
    // A batch of the summary table: key, 结束时间 and ship name.
    void addBatch(int slot, const QString& key, const QString& end, const QString& ship = QString(),
                  const QString& movement = QStringLiteral("收"));
    // A detail row: 明细号 and ★.
    void addDetail(int slot, const QString& table, const QString& key, const QString& mark = QString(),
                   const QString& vessel = QString());
    // The column-0 texts of every row the grid shows, in order.
    QStringList shownKeys(tablewindow::Form12* w) const;
    QStringList boxTitles() const;

    QString docs;
};

} // namespace gridtest
