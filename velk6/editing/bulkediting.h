#pragma once
// The 编辑 commands that change many records of the active document window
// at once: cut, copy and paste of records, batch copy and batch paste (which
// also converts early-format documents), deleting records, marks, the clean-up
// of Null values and line breaks, and restoring from the saved document.
//
// Each command works on the document of currentSlot through its grid window
// (Form12), and shows its own boxes. A bulk change holds a BulkFrame for its
// whole run (bulkframe.h), which puts the windows back in every outcome.
#include "velk6/editing/editinghost.h"
#include "velk6/program/services.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tablewindow {
class Form12;
}

namespace db {
class Connection;
}

namespace editing {

class BulkEditing : public velk6::BulkEditServices {
public:
    explicit BulkEditing(std::unique_ptr<EditingHost> host);

    // Connects the main window's 编辑 items and the grid cells' right-click items.
    void connectMenus();
    void connectMenu() override { connectMenus(); }

    // ---- cut, copy, paste -------------------------------------------------
    void cutCopyRecords(bool isCut);
    void pasteRecords();

    // ---- batch copy and batch paste ----------------------------------------
    // True when the copy completed, or the paste reached its completion box.
    bool batchCopyPaste(bool isCopy, int sourceVersion);
    // 批粘贴: the format test and the confirmation first.
    void batchPasteCommand();
    QString batchSourcePath;
    QStringList batchSourceKeys;

    // BulkEditServices (the conversion of early-format documents)
    bool batchCopyPasteAvailable() const override { return true; }
    int batchCopyPaste(int direction, int version) override { return batchCopyPaste(direction != 0, version) ? 1 : 0; }

    // ---- deleting -----------------------------------------------------------
    void deleteRecords();
    // One batch of the summary view: its details in the four detail tables
    // and its summary row, after the administrator test of all four tables,
    // in one transaction. False when refused or failed (the reason told), or
    // when the key is empty.
    bool deleteBatch(db::Connection& conn, const QString& batchKey);

    // ---- marks, clean-up, restore ----------------------------------------------
    void markRecords(int index);      // Edit_标记(index)
    void cleanUp(int index);          // Edit_clsNull(index)
    void restoreRecord();

    tablewindow::Form12* window() const;
    // Asked once per item of a long run: yields to the event loop once, then
    // whether Esc is held down now.
    bool escapeHeld();
    // selectedBookmarks of the window: a single 0 (the current record) when
    // nothing is selected.
    QList<double> selection() const;
    // The current record counts as edited and the document as modified.
    void markEdited();

private:
    QWidget* owner() const;
    void setPanel(int panel, const QString& text);
    QString panel(int panel) const;

    std::unique_ptr<EditingHost> m_hostObject;
    EditingHost& m_host;
    bool m_menusConnected = false;
};

// Puts the bulk record commands into the host's services.
void installBulkEditing(std::unique_ptr<EditingHost> host);

} // namespace editing
