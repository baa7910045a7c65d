#pragma once
// A workbook as the system's report, export and preview code uses it: sheets,
// cell formats, defined names, and the parts of the .xlsx package the layer
// carries without understanding them. Opening and saving: xlsx.h.
#include "platform/workbook/result.h"
#include "platform/workbook/style.h"
#include "platform/workbook/worksheet.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>
#include <vector>

namespace workbook {

struct DefinedName {
    QString name;
    QString value;               // the formula text, without "="
    int localSheet = -1;         // sheet position it belongs to, -1 = workbook-wide
    bool hidden = false;
    QMap<QString, QString> otherAttributes;
};

// The package parts carried unchanged, with their content types and the
// relationships they have of their own (their .rels part is carried too).
struct PartStore {
    QMap<QString, QByteArray> parts;           // path in the package -> bytes
    QMap<QString, QString> overrides;          // path -> content type
    QMap<QString, QString> defaults;           // extension (lower case) -> content type
    QString contentType(const QString& path) const;
    // A path beside `like` that no part uses yet: "xl/drawings/drawing3.xml".
    QString freePath(const QString& like) const;
};

// The sheets of a workbook, each held on its own (a sheet stays where it is
// while others come and go); a copy holds copies of them.
class SheetList : public std::vector<std::unique_ptr<Worksheet>> {
public:
    SheetList() = default;
    SheetList(const SheetList& other);
    SheetList(SheetList&&) = default;
    SheetList& operator=(const SheetList&) = delete;
    SheetList& operator=(SheetList&&) = default;
};

class Workbook {
public:
    Workbook();                   // one sheet "Sheet1", default format 宋体 12
    Workbook& operator=(const Workbook&) = delete;
    // A workbook of its own with everything this one holds: sheets, formats,
    // names, carried parts and path.
    std::unique_ptr<Workbook> clone() const;

    // --- sheets ---
    int sheetCount() const { return int(m_sheets.size()); }
    Worksheet& sheet(int i) { return *m_sheets[size_t(i)]; }
    const Worksheet& sheet(int i) const { return *m_sheets[size_t(i)]; }
    int sheetIndex(const QString& name) const;      // case-insensitive, -1 when none
    Worksheet* sheetByName(const QString& name);
    // Adds an empty sheet after the last; an empty name gives "SheetN". Fails on a bad or taken name.
    Result addSheet(const QString& name = {}, int* index = nullptr);
    // Copies sheet `from` of `source` (this workbook or another) after the last
    // sheet, with its formats, merges, page setup, print names, comments and
    // pictures. The copy is named as Excel names it ("Name (2)") unless `name` is given.
    Result copySheet(const Workbook& source, int from, const QString& name = {}, int* index = nullptr);
    // The same, with the copy placed right after sheet `after` (Worksheet.Copy After:=...).
    Result copySheetAfter(const Workbook& source, int from, int after, const QString& name = {}, int* index = nullptr);
    Result renameSheet(int i, const QString& name);  // Excel's sheet-name rules; formulas follow
    Result deleteSheet(int i);                       // the last visible sheet cannot go
    Result moveSheet(int from, int to);
    int activeSheet() const { return m_active; }
    void activateSheet(int i);
    QString uniqueSheetName(const QString& base) const;   // "Base (2)" ...

    // --- formats ---
    StyleTable& styles() { return m_styles; }
    const StyleTable& styles() const { return m_styles; }
    const CellStyle& cellStyle(const Cell& c) const { return m_styles.at(c.style); }
    const Font& defaultFont() const { return m_styles.at(0).font; }
    ThemeColors theme;
    QList<QRgb> palette;          // custom indexed colours (empty = default palette)
    QColor color(const Color& c, QColor automatic) const;

    // --- names ---
    QList<DefinedName>& names() { return m_names; }
    const QList<DefinedName>& names() const { return m_names; }

    bool date1904 = false;

    // --- package ---
    PartStore& store() { return m_store; }
    const PartStore& store() const { return m_store; }
    // Kept parts of workbook.xml and styles.xml (element name -> xml), written back in order.
    QList<std::pair<QByteArray, QByteArray>> keptWorkbookXml;
    QList<std::pair<QByteArray, QByteArray>> keptStylesXml;
    QList<KeptRelation> keptWorkbookRelations;
    // Namespace declarations (xmlns:*, mc:Ignorable) of the workbook and styles parts' roots,
    // which the kept elements need.
    QMap<QByteArray, QByteArray> keptWorkbookNamespaces;
    QMap<QByteArray, QByteArray> keptStylesNamespaces;   // carried workbook parts (theme, external links ...)
    // The named cell styles' formats (cellStyleXfs): the <xf> as read and what it stands for.
    QList<std::pair<QByteArray, CellStyle>> keptCellStyleXfs;
    QString path;                 // the file it was opened from or saved to

private:
    // Every member is copied by clone, the sheets one by one.
    Workbook(const Workbook&) = default;

    SheetList m_sheets;
    StyleTable m_styles;
    QList<DefinedName> m_names;
    PartStore m_store;
    int m_active = 0;

    void renameInFormulas(const QString& oldName, const QString& newName);
    void keepValuesOfOutsideReferences(const Workbook& source, int from, Worksheet& copy) const;
    friend class WorkbookAccess;
};

// Reading and writing sheets of a workbook's internals (used by the reader and writer).
class WorkbookAccess {
public:
    static std::vector<std::unique_ptr<Worksheet>>& sheets(Workbook& w) { return w.m_sheets; }
    static void setActive(Workbook& w, int i) { w.m_active = i; }
};

} // namespace workbook
