#pragma once
// velk6 with its grid windows and the bulk record commands, on documents
// made from the template: rows written straight into a working copy and read
// back from it, the clipboard, and faults put into a database by a trigger.
#include "tests/velk6/tablewindow/gridfixture.h"
#include "velk6/editing/bulkediting.h"
#include "common/msgbox.h"

#include <QVariantList>

namespace bulktest {

// A scripted press of button b (1 OK ... 7 No).
inline common::ScriptedAnswer button(int b) { return {b, std::nullopt}; }

class BulkTest : public gridtest::GridTest {
public:
    void startBulk();
    editing::BulkEditing& bulk() const;

    // Every row of table in the database at path ("" = slot 1's working
    // copy), ordered by key; each row's values by position.
    QList<QVariantList> rows(const QString& path, const QString& table) const;
    QStringList keys(const QString& path, const QString& table) const;
    // The row of slot 1's table with key (empty when none).
    QVariantList rowByKey(const QString& table, const QString& key) const;
    // SQL straight into the database at path (triggers, damage).
    void exec(const QString& path, const QString& sql) const;
    // Selects whole rows of the window ("2,3,7", "4-6") as a clerk does.
    void selectRows(tablewindow::Form12* w, const QString& list);
    QString clipboard() const;
    void setClipboard(const QString& text) const;
    // Texts of the boxes shown, as "title|text".
    QString lastBox() const;
    void clearBoxes() const;
};


} // namespace bulktest
