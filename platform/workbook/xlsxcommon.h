#pragma once
// What the .xlsx reader and writer share.
#include <QByteArray>
#include <pugixml.hpp>
#include <string_view>

namespace workbook::xlsx {

// The XML text of one element, as it stands.
inline QByteArray nodeXml(const pugi::xml_node& n)
{
    struct W : pugi::xml_writer {
        QByteArray out;
        void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
    } w;
    n.print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return w.out;
}


// The worksheet part's elements in the order the file format requires.
inline constexpr std::string_view kSheetOrder[] = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
    "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate",
    "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations",
    "hyperlinks", "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks",
    "customProperties", "cellWatches", "ignoredErrors", "smartTags", "drawing", "legacyDrawing",
    "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls", "webPublishItems",
    "tableParts", "extLst",
};

inline int sheetOrderRank(std::string_view name)
{
    int i = 0;
    for (auto n : kSheetOrder) {
        if (n == name)
            return i;
        ++i;
    }
    return -1;
}

// The workbook part's elements in order.
inline constexpr std::string_view kWorkbookOrder[] = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets",
    "functionGroups", "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews",
    "pivotCaches", "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects",
    "extLst",
};

inline constexpr std::string_view kStylesOrder[] = {
    "numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
    "tableStyles", "colors", "extLst",
};

template <size_t N>
int rankIn(const std::string_view (&order)[N], std::string_view name)
{
    for (size_t i = 0; i < N; ++i)
        if (order[i] == name)
            return int(i);
    return -1;
}

} // namespace workbook::xlsx
