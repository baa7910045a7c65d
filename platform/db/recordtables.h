#pragma once
// The five record tables of every record document and of the template
// rcdf.modl. Column order is part of the document format (entry-bar item
// codes, field descriptions, grid layouts, batch paste and restore address
// columns by position); it never changes once documents exist.
#include "platform/db/connection.h"
#include "platform/db/schema.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

inline constexpr const char* kTemplateFileName = "rcdf.modl";
inline constexpr int kTemplateVersion = 5;

// programFolder + "/rcdf.modl".
QString templatePath(const QString& programFolder);

struct ColumnDef {
    QString name;        // shown name (f值, not its stored form)
    ColumnKind kind;     // Text, LongText or DateText
    int size;            // defined size (Text); 0 for LongText and DateText
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
};

// 汇总, 罐明细, 管线明细, 流量计明细, 车船明细, in this order (tableNames 0 to 4).
const QList<TableDef>& recordTableDefs();
QStringList recordTableNames();

// Creates the five tables (with column 0 indexed) in an open, empty database.
Status createRecordTables(Connection& conn);

// The header text of the template: 23 switches "0" and 42 empty fields.
QString templateHeaderText();
// Writes the template container to path (a fresh database with the five
// tables, tag "velk5", password field of eight blanks).
Status writeTemplate(const QString& path);
// The same with a header text of the caller's (the shipped template's
// entry-bar layouts).
Status writeTemplate(const QString& path, const QString& headerText);

} // namespace db
