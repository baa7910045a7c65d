#pragma once
// The commands on record documents that the other subsystems call through
// the program's state: the record documents (velk6/documents) implement
// them, the application object hands them out.
#include <QString>

class QWidget;

namespace velk6 {

class DocumentCommands {
public:
    virtual ~DocumentCommands() = default;

    // true only when a full save wrote the document file.
    virtual bool saveDocument(bool saveAs, bool headerOnly) = 0;
    // path "" asks with the save-file dialog; mode 0 the File menu, 1-3 the
    // Excel analysis commands, 10 ask again with the Excel type first.
    virtual void saveDocumentAs(const QString& path, int mode) = 0;
    // guardPendingEdit: asked by a command that requeries, rewrites or prints
    // the table while a typed value may still be uncommitted ("..." in the
    // active document's status). 0 go on, -1 abandon the command.
    virtual int guardPendingEdit(const QString& operationName) = 0;
    // markEdited: the current record is being edited: "..." in panel 4 and
    // the document's status, the document modified, no range frame, the
    // command states brought up to date.
    virtual void markEdited() = 0;
    // The window of document slot k; nullptr when the slot has none.
    virtual QWidget* window(int slot) const = 0;
};

} // namespace velk6
