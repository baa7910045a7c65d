#pragma once
// The window of one open document in the main window's document area. This
// plain window shows the record tables of the working copy with their row
// counts and carries the window's duties towards its document:
//
//   load      takes the current slot as its own, clears modified and the
//             unsummarised batches, sets stateFlags 12, binds to the working
//             copy and takes a copy of the per-document options;
//   activate  makes its slot current and puts its copy of the options into the
//             option store; the first activation marks the slot in use;
//   close     runs the closing sequence of the document, which may refuse.
//
// The grid window derives from it and adds the grid; the hooks below are
// what the document commands ask of a window.
#include "velk6/documents/headertext.h"

#include <QString>
#include <QWidget>
#include <optional>

class QListWidget;
class QMdiSubWindow;

namespace documents {

class RecordDocuments;

class DocumentWindow : public QWidget {
    Q_OBJECT
public:
    DocumentWindow(RecordDocuments& documents, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    int slotNumber() const { return m_slot; }
    // The caption: the document's path and its mark. The first caption loads
    // and shows the window.
    QString caption() const { return windowTitle(); }
    void setCaption(const QString& caption);
    QMdiSubWindow* subWindow() const;

    // Form_Load, Form_Activate. load() is false when the window could not
    // load and has closed its document.
    virtual bool load();
    virtual void activate();
    bool activatedOnce() const { return m_activatedOnce; }

    // The window's own copy of the per-document options (view_g2m copies the
    // option store into it, view_m2g the other way).
    const DocumentSettings& viewSettings() const { return m_view; }
    void view_g2m();
    void view_m2g();

    // The window's command label (Label25): "行高列宽记忆" stores the grid's
    // layout into the options, "allSel" selects every record shown. The plain
    // window has no grid and does nothing.
    virtual void command(const QString& text) { Q_UNUSED(text); }
    // A grid cell edit not yet committed: the column caption and the cell
    // text; nullopt when the window has no current column to name.
    struct PendingCell {
        QString caption, text;
    };
    virtual std::optional<PendingCell> pendingCell() const { return std::nullopt; }
    virtual void resumeCellEdit() {}
    // Binds the window to the working copy of its slot again (after save as
    // gave the document a new one).
    virtual void rebind();

    // The tables shown: "汇总  3" ...
    QListWidget* tableList() const { return m_tables; }

protected:
    void closeEvent(QCloseEvent* event) override;

    RecordDocuments& m_documents;
    QListWidget* m_tables = nullptr;
    DocumentSettings m_view;
    int m_slot = 0;
    bool m_loaded = false;
    bool m_activatedOnce = false;
};

} // namespace documents
