// Reading and writing .xlsx: what goes in comes back, what the layer does not
// understand survives, and bad files give clear errors.
#include "tests/common/englishtext.h"
#include "platform/text/syserror.h"
#include "platform/workbook/package.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook/ziplib.h"

#include <QDir>
#include <cmath>
#include <tuple>
#include <functional>
#include <pugixml.hpp>
#include <QFile>
#include <QTemporaryDir>
#include "qtprint.h"

#include <gtest/gtest.h>

using namespace workbook;

namespace {

// Writes the workbook to bytes and reads it back without touching the disk. The checks are EXPECT
// because the fatal ASSERT forms need a function returning void. After a failed read the pointer
// may be null, so callers should expect a crash to follow the reported error.
std::unique_ptr<Workbook> roundTrip(Workbook& book)
{
    QByteArray bytes;
    Result r = workbookBytes(book, bytes);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    Opened o = readWorkbook(bytes);
    EXPECT_TRUE(o) << o.error.toStdString();
    return std::move(o.book);
}

// A package from literal parts, for files the writer would never produce.
QByteArray makePackage(const QList<std::pair<QString, QByteArray>>& parts)
{
    // Entries are written in the order of the list, so a caller decides which part comes first.
    QByteArray out;
    EXPECT_TRUE(package::writeZipBytes(out, parts).ok());
    return out;
}

// The closing Types tag serves as an anchor: the picture test replaces it to append further types.
const QByteArray kContentTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/customXml/item1.xml\" ContentType=\"application/xml\"/>"
    "</Types>";
// The second relationship has a type no spreadsheet reader knows and leads to customXml/item1.xml.
// It is the sample of foreign content that must survive saving.
const QByteArray kRootRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://example.com/custom\" Target=\"customXml/item1.xml\"/>"
    "</Relationships>";
// rId1 is taken here, so relationships added by fixtureWith need other ids.
const QByteArray kBookRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "</Relationships>";
// The two defined names take different ways. The print area belongs to sheet 0 and is read into
// that sheet's printArea, while Rate stays in the workbook's list, which is why tests expect one
// name there.
const QByteArray kBook =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x15\" "
    "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
    "<mc:AlternateContent><mc:Choice Requires=\"x15\"><x15ac:absPath xmlns:x15ac=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/ac\" url=\"C:\\\"/></mc:Choice></mc:AlternateContent>"
    "<sheets><sheet name=\"数据\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
    "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">数据!$A$1:$C$4</definedName>"
    "<definedName name=\"Rate\">数据!$B$1</definedName></definedNames></workbook>";

// The body is placed after sheetFormatPr, so it may start with cols or sheetData and has to keep
// the element order of the format. The x14ac attribute uses a prefix declared on the root, which
// gives the prefix check something to catch if a save kept the one without the other.
QByteArray fixtureWithSheet(const QByteArray& sheetBody)
{
    QByteArray sheet = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                       "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
                       "<sheetFormatPr defaultRowHeight=\"14.25\" x14ac:dyDescent=\"0.2\"/>"
                       + sheetBody + "</worksheet>";
    return makePackage({{QStringLiteral("[Content_Types].xml"), kContentTypes},
                    {QStringLiteral("_rels/.rels"), kRootRels},
                    {QStringLiteral("xl/workbook.xml"), kBook},
                    {QStringLiteral("xl/_rels/workbook.xml.rels"), kBookRels},
                    {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
                    {QStringLiteral("customXml/item1.xml"), "<custom>kept</custom>"}});
}

// The fixture with more parts and workbook relationships (id, short type, target
// relative to xl/), and the sheets element of the workbook part replaced.
QByteArray fixtureWith(const QByteArray& sheetBody, const QList<std::pair<QString, QByteArray>>& extraParts,
                       const QList<std::tuple<QString, QString, QString>>& extraRels, const QByteArray& sheets = {})
{
    QMap<QString, QByteArray> parts = QMap<QString, QByteArray>();
    QByteArray base = fixtureWithSheet(sheetBody);
    EXPECT_TRUE(package::readZip(base, parts).ok());
    QByteArray rels = parts.value(QStringLiteral("xl/_rels/workbook.xml.rels"));
    // Each pass puts the new relationship and the closing tag back in place of the closing tag, so
    // the next pass finds its anchor again.
    for (const auto& [id, type, target] : extraRels)
        rels.replace("</Relationships>", QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/"
                                                        "officeDocument/2006/relationships/%2\" Target=\"%3\"/></Relationships>")
                                             .arg(id, type, target).toUtf8());
    parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    if (!sheets.isEmpty()) {
        QByteArray book = parts.value(QStringLiteral("xl/workbook.xml"));
        // The 9 is the length of the closing sheets tag, so the cut takes in the whole element,
        // and the replacement must bring its own sheets tags.
        qsizetype from = book.indexOf("<sheets>"), to = book.indexOf("</sheets>") + 9;
        parts.insert(QStringLiteral("xl/workbook.xml"), book.left(from) + sheets + book.mid(to));
    }
    // Inserting under a path that already exists replaces that part, so a test can also swap one
    // of the fixture's own parts.
    for (const auto& [path, bytes] : extraParts)
        parts.insert(path, bytes);
    QList<std::pair<QString, QByteArray>> list;
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
        list.append({it.key(), it.value()});
    return makePackage(list);
}

// Sets the uncompressed size of a zip entry, in its local and central headers, to `size`.
QByteArray withStatedSize(QByteArray zip, const QByteArray& name, quint32 size)
{
    // Zip stores numbers with the lowest byte first: a size of 300, 0x12C, is written as 2C 01 00
    // 00.
    auto put = [&](qsizetype at) {
        for (int k = 0; k < 4; ++k)
            zip[at + k] = char((size >> (8 * k)) & 0xff);
    };
    // In a local header the uncompressed size is at offset 22 and the name at 30. In the central
    // header of the next loop they are at 24 and 46. Comparing the name picks the right entry and
    // passes over signature bytes that happen to occur in packed data. The packed data itself
    // stays as it is, so only the stated size becomes false.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4))
        if (zip.mid(at + 30, name.size()) == name)
            put(at + 22);
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4))
        if (zip.mid(at + 46, name.size()) == name)
            put(at + 24);
    return zip;
}

// Element and attribute prefixes that no enclosing element declares (a file
// Excel and LibreOffice refuse, though a parser that ignores namespaces reads it).
QStringList undeclaredPrefixes(const QByteArray& xml)
{
    pugi::xml_document d;
    // The marker makes the result differ from an empty list, so a part that is not XML fails the
    // caller's comparison too.
    if (!d.load_buffer(xml.constData(), size_t(xml.size())))
        return {QStringLiteral("(not XML)")};
    QStringList missing;
    // The list of declared prefixes is passed by value, so what an element declares reaches its
    // descendants but not its siblings. The std::function is there because a lambda cannot call
    // itself by name otherwise.
    std::function<void(pugi::xml_node, QStringList)> walk = [&](pugi::xml_node n, QStringList declared) {
        // Declarations are gathered before anything is checked, since an element's xmlns
        // attributes hold for its own name and for attributes standing before them.
        for (auto a : n.attributes()) {
            std::string_view an = a.name();
            if (an.starts_with("xmlns:"))
                declared << QString::fromUtf8(a.name() + 6);
        }
        auto check = [&](std::string_view name) {
            auto colon = name.find(':');
            if (colon == std::string_view::npos)
                return;
            QString prefix = QString::fromUtf8(name.data(), qsizetype(colon));
            // The prefixes xml and xmlns are reserved by the namespace standard and need no
            // declaration.
            if (prefix != QLatin1String("xmlns") && prefix != QLatin1String("xml") && !declared.contains(prefix))
                missing << prefix;
        };
        check(n.name());
        for (auto a : n.attributes())
            check(a.name());
        for (auto c : n.children(  ))
            if (c.type() == pugi::node_element)
                walk(c, declared);
    };
    walk(d.document_element(), {});
    missing.removeDuplicates();
    return missing;
}

QMap<QString, QByteArray> unzip(const QByteArray& bytes)
{
    QMap<QString, QByteArray> parts;
    EXPECT_TRUE(package::readZip(bytes, parts).ok());
    return parts;
}

} // namespace

TEST(CellRef, NamesOfCellsAndColumns)
{
    // Addresses count from 0. One and two letters together name 26 + 676 = 702 columns, so index
    // 701 is the last of them, ZZ, and 702 is the first with three letters, AAA. The last case is
    // the far corner of the sheet, the longest name with 10 characters.
    const struct {
        CellAddress at;
        const char* name;
        const char* letters;
    } cases[] = {
        {{0, 0}, "A1", "A"},
        {{9, 25}, "Z10", "Z"},
        {{99, 26}, "AA100", "AA"},
        {{0, 701}, "ZZ1", "ZZ"},
        {{0, 702}, "AAA1", "AAA"},
        {{kMaxRows - 1, kMaxCols - 1}, "XFD1048576", "XFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cellName(c.at), QLatin1String(c.name));
        EXPECT_EQ(columnLetters(c.at.col), QLatin1String(c.letters));
        // cellReference fills the caller's buffer and returns the length, which is used here so
        // that nothing depends on a terminating zero.
        char buf[kCellReferenceSize];
        EXPECT_EQ(QByteArray(buf, cellReference(buf, c.at)), QByteArray(c.name));
        EXPECT_EQ(parseCellName(QString::fromLatin1(c.name)), c.at);
    }
}

// Each kind of value goes out and comes back with exact equality. For the numbers this means that
// enough digits are written: 1e-300 and -123456789.125 must not lose their last bits. std::get
// throws when the kind has changed, which fails the test as well.
TEST(Xlsx, CellsValuesAndTextsComeBack)
{
    Workbook book;
    Worksheet& ws = book.sheet(0);
    ws.cellAt(0, 0).value = 3.25;
    // Leading and trailing spaces and the line break are what an XML text loses first when it is
    // not marked to keep its space.
    ws.cellAt(0, 1).value = QStringLiteral(" 油罐 1\n第二行 ");
    ws.cellAt(0, 2).value = true;
    ws.cellAt(0, 3).value = ErrorValue::Div0;
    ws.cellAt(1, 0).value = QStringLiteral("tab\tand\x01 control, _x0041_ literal");
    ws.cellAt(1, 1).value = 1e-300;
    ws.cellAt(1, 2).value = -123456789.125;
    Cell& rich = ws.cellAt(2, 0);
    Font red;
    red.color = Color::rgb(0xff0000);
    red.bold = true;
    rich.value = QStringLiteral("普通红色");
    rich.runs = {{QStringLiteral("普通"), std::nullopt}, {QStringLiteral("红色"), red}};

    auto back = roundTrip(book);
    const Worksheet& b = back->sheet(0);
    EXPECT_EQ(std::get<double>(b.cell(0, 0)->value), 3.25);
    EXPECT_EQ(std::get<QString>(b.cell(0, 1)->value), QStringLiteral(" 油罐 1\n第二行 "));
    EXPECT_EQ(std::get<bool>(b.cell(0, 2)->value), true);
    EXPECT_EQ(std::get<ErrorValue>(b.cell(0, 3)->value), ErrorValue::Div0);
    EXPECT_EQ(std::get<QString>(b.cell(1, 0)->value), QStringLiteral("tab\tand\x01 control, _x0041_ literal"));
    EXPECT_EQ(std::get<double>(b.cell(1, 1)->value), 1e-300);
    EXPECT_EQ(std::get<double>(b.cell(1, 2)->value), -123456789.125);
    // The size is asserted because the lines below index into the runs.
    ASSERT_EQ(b.cell(2, 0)->runs.size(), 2);
    EXPECT_EQ(b.cell(2, 0)->runs[1].text, QStringLiteral("红色"));
    ASSERT_TRUE(b.cell(2, 0)->runs[1].font.has_value());
    EXPECT_TRUE(b.cell(2, 0)->runs[1].font->bold);
    EXPECT_EQ(b.cell(2, 0)->runs[1].font->color, Color::rgb(0xff0000));
}

TEST(Xlsx, FormatsLayoutCommentsAndPageSetupComeBack)
{
    Workbook book;
    Worksheet& ws = book.sheet(0);
    CellStyle s;
    s.numberFormat = QStringLiteral("0.000;[Red]-0.000");
    s.font.name = QStringLiteral("黑体");
    s.font.size = 14;
    s.font.italic = true;
    s.font.color = Color::indexed(10);
    s.fill.pattern = QStringLiteral("solid");
    s.fill.fg = Color::rgb(0xffff00);
    s.border.bottom = {QStringLiteral("double"), Color::rgb(0x0000ff)};
    s.border.left = {QStringLiteral("thin"), Color{}};
    s.alignment.horizontal = QStringLiteral("center");
    s.alignment.vertical = QStringLiteral("center");
    s.alignment.wrap = true;
    CellStyle shrink;
    shrink.alignment.shrink = true;
    shrink.numberFormat = QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    ws.cellAt(1, 1).value = 12.5;
    // The style is interned after its last change. Later edits to s would not reach the cell, and
    // s stays at hand for comparison after reading.
    ws.cellAt(1, 1).style = book.styles().intern(s);
    ws.cellAt(1, 2).value = 39000.0;
    ws.cellAt(1, 2).style = book.styles().intern(shrink);
    // B2 is the 12.5 set above, so the 25.0 given as cached value is also what a recalculation
    // gives, and the check holds whichever of the two reaches the file.
    ws.cellAt(1, 3).formula = QStringLiteral("B2*2");
    ws.cellAt(1, 3).value = 25.0;
    ASSERT_TRUE(ws.addMerge(*parseRangeName(u"A5:C6")));
    // The range shares cell C6 with the merge just made, so it must be refused, and only one merge
    // is expected after reading.
    EXPECT_FALSE(ws.addMerge(*parseRangeName(u"C6:D7")));
    ws.columnAt(0).width = 20.5;
    ws.columnAt(3).hidden = true;
    ws.rowAt(2).height = 30;
    ws.rowAt(2).customHeight = true;
    ws.rowAt(4).hidden = true;
    ws.setComment(1, 1, {QStringLiteral("设计"), QStringLiteral("批注：罐号"), false});
    ws.printArea = {*parseRangeName(u"A1:F20")};
    // Rows are 0-based and the pair names first and last, so this repeats rows 1 and 2.
    ws.printTitleRows = std::make_pair(0, 1);
    PageSetup& p = ws.page;
    p.paperSize = 8;
    p.landscape = true;
    p.marginLeft = 0.5;
    p.marginTop = 0.3;
    p.centerHorizontally = true;
    p.fitToPage = true;
    p.fitWidth = 1;
    p.fitHeight = 0;
    p.header = QStringLiteral("&C&A");
    p.footer = QStringLiteral("&L&D &T&R第&P页，共&N页");
    ws.rowBreaks = {9};
    ws.columnBreaks = {2};
    // The value relies on the first sheet of a new workbook being called Sheet1.
    book.names().append({QStringLiteral("Rate"), QStringLiteral("Sheet1!$B$2"), -1, false, {}});

    auto back = roundTrip(book);
    const Worksheet& b = back->sheet(0);
    // The style is looked up through the workbook that was read, because its index need not equal
    // the one in the book that was written.
    const CellStyle& bs = back->cellStyle(*b.cell(1, 1));
    EXPECT_EQ(bs.numberFormat, s.numberFormat);
    EXPECT_EQ(bs.font, s.font);
    EXPECT_EQ(bs.fill, s.fill);
    EXPECT_EQ(bs.border.bottom.style, QStringLiteral("double"));
    EXPECT_EQ(bs.border.bottom.color, Color::rgb(0x0000ff));
    EXPECT_EQ(bs.border.left.style, QStringLiteral("thin"));
    EXPECT_EQ(bs.alignment, s.alignment);
    EXPECT_TRUE(back->cellStyle(*b.cell(1, 2)).alignment.shrink);
    EXPECT_EQ(back->cellStyle(*b.cell(1, 2)).numberFormat, shrink.numberFormat);
    EXPECT_EQ(b.cell(1, 3)->formula, QStringLiteral("B2*2"));
    EXPECT_EQ(std::get<double>(b.cell(1, 3)->value), 25.0);
    ASSERT_EQ(b.merges().size(), 1);
    EXPECT_EQ(rangeName(b.merges()[0]), QStringLiteral("A5:C6"));
    EXPECT_EQ(b.column(0).width, 20.5);
    EXPECT_TRUE(b.column(3).hidden);
    EXPECT_EQ(b.row(2).height, 30);
    EXPECT_TRUE(b.row(4).hidden);
    ASSERT_NE(b.comment(1, 1), nullptr);
    EXPECT_EQ(b.comment(1, 1)->text, QStringLiteral("批注：罐号"));
    EXPECT_EQ(b.comment(1, 1)->author, QStringLiteral("设计"));
    ASSERT_EQ(b.printArea.size(), 1);
    EXPECT_EQ(rangeName(b.printArea[0]), QStringLiteral("A1:F20"));
    EXPECT_EQ(b.printTitleRows, std::make_pair(0, 1));
    EXPECT_EQ(b.page.paperSize, 8);
    EXPECT_TRUE(b.page.landscape);
    EXPECT_EQ(b.page.marginLeft, 0.5);
    EXPECT_EQ(b.page.marginTop, 0.3);
    EXPECT_TRUE(b.page.centerHorizontally);
    EXPECT_TRUE(b.page.fitToPage);
    EXPECT_EQ(b.page.fitHeight, 0);
    EXPECT_EQ(b.page.header, p.header);
    EXPECT_EQ(b.page.footer, p.footer);
    EXPECT_EQ(b.rowBreaks, QList<int>{9});
    EXPECT_EQ(b.columnBreaks, QList<int>{2});
    ASSERT_EQ(back->names().size(), 1);
    EXPECT_EQ(back->names()[0].value, QStringLiteral("Sheet1!$B$2"));
}

TEST(Xlsx, WhatTheLayerDoesNotUnderstandIsKept)
{
    // B1 holds a shared formula for B1:B3, and the two cells below refer to it by index only.
    // Reading must move the references along: two rows down, A1*2 becomes A3*2. The conditional
    // format and the validation are content the layer only carries.
    QByteArray file = fixtureWithSheet(
        "<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c>"
        "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f><v>10</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>6</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>12</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>7</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>14</v></c></row></sheetData>"
        "<conditionalFormatting sqref=\"A1:A3\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"greaterThan\">"
        "<formula>5</formula></cfRule></conditionalFormatting>"
        "<dataValidations count=\"1\"><dataValidation type=\"list\" sqref=\"C1\"><formula1>\"甲,乙\"</formula1></dataValidation></dataValidations>");
    Opened o = readWorkbook(file);
    ASSERT_TRUE(o) << o.error.toStdString();
    const Worksheet& ws = o.book->sheet(0);
    EXPECT_EQ(ws.name(), QStringLiteral("数据"));
    EXPECT_EQ(ws.cell(2, 1)->formula, QStringLiteral("A3*2"));   // shared formula expanded
    EXPECT_EQ(rangeName(ws.printArea.value(0)), QStringLiteral("A1:C4"));
    ASSERT_EQ(o.book->names().size(), 1);

    // Adds F6, so the saved book is one that has been changed and not merely read.
    o.book->sheet(0).cellAt(5, 5).value = QStringLiteral("新值");
    QByteArray saved;
    ASSERT_TRUE(workbookBytes(*o.book, saved).ok());
    // A clone carries all of it (it saves to the same bytes) and is a workbook of its own.
    auto copy = o.book->clone();
    QByteArray copied;
    ASSERT_TRUE(workbookBytes(*copy, copied).ok());
    // Comparing bytes also demands that saving is repeatable: the same content has to give the
    // same archive each time.
    EXPECT_EQ(copied, saved);
    // Editing the clone must leave the source alone, which a copy sharing its sheets would not do.
    copy->sheet(0).cellAt(5, 5).value = QStringLiteral("副本");
    EXPECT_EQ(std::get<QString>(o.book->sheet(0).cell(5, 5)->value), QStringLiteral("新值"));
    auto parts = unzip(saved);
    EXPECT_EQ(parts.value(QStringLiteral("customXml/item1.xml")), QByteArray("<custom>kept</custom>"));
    // A kept part is of use only if the relationship leading to it is kept too.
    EXPECT_TRUE(parts.value(QStringLiteral("_rels/.rels")).contains("customXml/item1.xml"));
    QByteArray sheet = parts.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains("<conditionalFormatting sqref=\"A1:A3\">"));
    EXPECT_TRUE(sheet.contains("<dataValidations"));
    // The order the format requires: sheetData before conditionalFormatting before dataValidations before pageMargins.
    EXPECT_LT(sheet.indexOf("<sheetData"), sheet.indexOf("<conditionalFormatting"));
    EXPECT_LT(sheet.indexOf("<dataValidations"), sheet.indexOf("<pageMargins"));
    EXPECT_TRUE(parts.value(QStringLiteral("xl/workbook.xml")).contains("数据!$A$1:$C$4"));
    EXPECT_TRUE(parts.value(QStringLiteral("xl/workbook.xml")).contains("<mc:AlternateContent>"));
    // Carried fragments may use prefixes whose declarations stood on a root element that was
    // written anew, so the prefixes of each XML part and relationship part are checked.
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
        if (it.key().endsWith(QLatin1String(".xml")) || it.key().endsWith(QLatin1String(".rels"))) {
            EXPECT_EQ(undeclaredPrefixes(it.value()), QStringList()) << it.key().toStdString();
        }
}

TEST(Xlsx, SheetOperationsFollowExcelRules)
{
    Workbook book;
    CellStyle bold;
    bold.font.bold = true;
    Worksheet& s1 = book.sheet(0);
    s1.cellAt(0, 0).value = 1.0;
    s1.cellAt(0, 0).style = book.styles().intern(bold);
    s1.addMerge(*parseRangeName(u"B2:C3"));
    s1.page.landscape = true;
    int added = -1;
    ASSERT_TRUE(book.addSheet(QStringLiteral("汇总"), &added).ok());
    // The same reference once plain and once in quotes, so a rename has to recognise both
    // spellings.
    book.sheet(added).cellAt(0, 0).formula = QStringLiteral("Sheet1!A1+'Sheet1'!A1");

    struct NameCase { QString name; bool ok; };
    // The names are tried in turn on one sheet, so it ends up with the last accepted one, 31
    // letters x. The refused ones cover an empty name, forbidden characters, a leading apostrophe,
    // 32 characters where 31 is the limit, the name history, which Excel reserves, and a clash
    // with Sheet1 that differs only in case.
    for (const auto& c : QList<NameCase>{{QStringLiteral("罐明细"), true}, {QString(), false},
                                         {QStringLiteral("a/b"), false}, {QStringLiteral("x[1]"), false},
                                         {QStringLiteral("'q"), false}, {QString(32, u'x'), false},
                                         {QString(31, u'x'), true}, {QStringLiteral("history"), false},
                                         {QStringLiteral("SHEET1"), false}})
        EXPECT_EQ(book.renameSheet(added, c.name).ok(), c.ok) << c.name.toStdString();

    ASSERT_TRUE(book.renameSheet(0, QStringLiteral("原始 数据")).ok());
    // The new name holds a space, so both references must now be quoted, also the one that was
    // plain.
    EXPECT_EQ(book.sheet(added).cell(0, 0)->formula, QStringLiteral("'原始 数据'!A1+'原始 数据'!A1"));

    int copy = -1;
    // An empty name lets the workbook choose one, here the source's name with (2) after it.
    ASSERT_TRUE(book.copySheet(book, 0, {}, &copy).ok());
    EXPECT_EQ(book.sheet(copy).name(), QStringLiteral("原始 数据 (2)"));
    EXPECT_EQ(book.sheet(copy).merges().size(), 1);
    EXPECT_TRUE(book.sheet(copy).page.landscape);

    int placed = -1;
    const QString addedName = book.sheet(added).name();
    // The copy goes right behind sheet 0, to index 1, and the sheet that was there moves to 2.
    // Indexes kept from before such a call may be out of date. Deleting sheet 1 afterwards
    // restores the earlier order.
    ASSERT_TRUE(book.copySheetAfter(book, added, 0, QStringLiteral("测试"), &placed).ok());
    EXPECT_EQ(placed, 1);
    EXPECT_EQ(book.sheet(1).name(), QStringLiteral("测试"));
    EXPECT_EQ(book.sheet(2).name(), addedName);
    ASSERT_TRUE(book.deleteSheet(1).ok());

    Workbook other;
    int between = -1;
    ASSERT_TRUE(other.copySheet(book, 0, QStringLiteral("复制"), &between).ok());
    // The other workbook has a style table of its own, so the copied cell needs an index valid
    // there. Bold coming through shows that the style went along and not just its number.
    EXPECT_TRUE(other.cellStyle(*other.sheet(between).cell(0, 0)).font.bold);

    ASSERT_TRUE(book.deleteSheet(0).ok());
    // With sheet 0 gone the sheet holding the formulas is now first, and its references to the
    // deleted sheet have become errors and do not slide to a neighbour.
    EXPECT_EQ(book.sheet(0).cell(0, 0)->formula, QStringLiteral("#REF!+#REF!"));
    while (book.sheetCount() > 1)
        ASSERT_TRUE(book.deleteSheet(1).ok());
    // A workbook must keep at least one sheet, so deleting the last is refused.
    EXPECT_FALSE(book.deleteSheet(0).ok());
}

TEST(Xlsx, CopiedSheetTakesItsPicturesAlong)
{
    QByteArray png;
    {
        QFile f(QStringLiteral(VELK_TEST_DATA_DIR "/workbook/dot.png"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        png = f.readAll();
    }
    // The picture is reached in steps: the sheet's rId7 leads to the drawing, and rId1 inside the
    // drawing leads to the image. That rId1 is looked up in the drawing's own relationships, so it
    // has nothing to do with the rId1 of the workbook.
    QByteArray drawing =
        "<?xml version=\"1.0\"?><xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
        "<xdr:to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
        "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"徽标\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
        "<xdr:blipFill><a:blip r:embed=\"rId1\"/></xdr:blipFill><xdr:spPr/></xdr:pic><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>";
    QByteArray ct = kContentTypes;
    ct.replace("</Types>", "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                           "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/></Types>");
    // The parts are listed by hand and not through fixtureWith because the sheet and the drawing
    // need relationship parts of their own.
    QByteArray file = makePackage({
        {QStringLiteral("[Content_Types].xml"), ct},
        {QStringLiteral("_rels/.rels"), kRootRels},
        {QStringLiteral("xl/workbook.xml"), kBook},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), kBookRels},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheetData/><drawing r:id=\"rId7\"/></worksheet>"},
        {QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>"},
        {QStringLiteral("xl/drawings/drawing1.xml"), drawing},
        {QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"../media/image1.png\"/></Relationships>"},
        {QStringLiteral("xl/media/image1.png"), png},
    });
    Opened src = readWorkbook(file);
    ASSERT_TRUE(src) << src.error.toStdString();
    ASSERT_EQ(src.book->sheet(0).pictures.size(), 1);
    // The anchor's end column, 3, comes straight from the drawing above, counted from 0 there as
    // here.
    EXPECT_EQ(src.book->sheet(0).pictures[0].to->col, 3);

    Workbook target;
    ASSERT_TRUE(target.copySheet(*src.book, 0).ok());
    auto back = roundTrip(target);
    // The target has the sheet it was created with and the copy behind it, hence two sheets and
    // the picture on index 1.
    ASSERT_EQ(back->sheetCount(), 2);
    ASSERT_EQ(back->sheet(1).pictures.size(), 1);
    EXPECT_EQ(back->sheet(1).pictures[0].data, png);
    EXPECT_EQ(back->sheet(1).pictures[0].name, QStringLiteral("徽标"));
}

TEST(Xlsx, BadFilesGiveClearErrors)
{
    struct Case { const char* what; QByteArray bytes; const char* says; };
    // The legacy and the encrypted case start with the same eight bytes, so the reader has to look
    // further to tell them apart. The name that marks the encrypted one is given with its length,
    // 32, since its zero bytes would otherwise end the literal after one letter.
    QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    QByteArray good = fixtureWithSheet("<sheetData/>");
    QList<Case> cases = {
        {"plain text", "罐号,液位\n1,2\n", "不是 Excel 工作簿"},
        {"legacy xls", ole + QByteArray(500, '\0'), "--convert-to xlsx"},
        {"encrypted", ole + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32), "密码"},
        {"truncated zip", good.left(good.size() / 2), "已损坏，无法打开：不是 zip 压缩包"},
        {"zip signature then garbage", "PK\x03\x04" + QByteArray(600, 'z'), "已损坏，无法打开：不是 zip 压缩包"},
        {"zip without workbook", makePackage({{QStringLiteral("a.txt"), "x"}}), "已损坏"},
        {"empty", QByteArray(), "不是 Excel 工作簿"},
    };
    for (const auto& c : cases) {
        // The same file name is passed for each case, so the differing messages can only come from
        // the bytes.
        Opened o = readWorkbook(c.bytes, QStringLiteral("报表.xls"));
        EXPECT_FALSE(o) << c.what;
        EXPECT_TRUE(o.error.contains(QString::fromUtf8(c.says))) << c.what << ": " << o.error.toStdString();
        // The converter's command line is the one Latin text a reason may hold.
        if (!o.error.contains(QStringLiteral("--convert-to"))) {
            // Apart from the listed product and format names and the file's own name, a message
            // must hold no English words.
            EXPECT_EQ(testsupport::englishWords(o.error, {QStringLiteral("报表.xls"), QStringLiteral("Excel"), QStringLiteral("LibreOffice"), QStringLiteral("xlsx"), QStringLiteral("zip")}), QStringList())
                << c.what << ": " << o.error.toStdString();
        }
    }
}

// A folder named like a workbook: the reason is Chinese, the runtime's
// English is kept aside for the dialog log.
TEST(Xlsx, AFolderInPlaceOfAWorkbookIsToldInChinese)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("x.xlsx"));
    ASSERT_TRUE(QDir().mkpath(folder));
    (void)text::takeLastErrorDetail();
    // The detail taken just above empties what an earlier test may have left, so the one examined
    // below belongs to this call.
    const Opened o = openWorkbook(folder);
    EXPECT_FALSE(o);
    EXPECT_TRUE(o.error.contains(QStringLiteral("这是一个文件夹"))) << o.error.toStdString();
    // The folder's path is allowed because the temporary directory brings Latin letters into the
    // message.
    EXPECT_EQ(testsupport::englishWords(o.error, {folder}), QStringList()) << o.error.toStdString();
    const auto detail = text::takeLastErrorDetail();
    ASSERT_TRUE(detail);
    EXPECT_FALSE(testsupport::englishWords(detail->detail).isEmpty()) << detail->detail.toStdString();
}

// The zip library that cannot be loaded, or that lacks what the workbooks
// need, is told in Chinese; the loader's English stays out of the box.
TEST(Xlsx, AZipLibraryThatCannotServeIsToldInChinese)
{
    // The first name does not exist, so loading fails. The second is the C maths library, which
    // loads but has none of the zip functions, so it reaches the later check.
    const struct { const char* soname; const char* says; } cases[] = {
        {"libzip-not-here.so.99", "无法加载压缩库 libzip-not-here.so.99：找不到这个库文件"},
        {"libm.so.6", "压缩库 libm.so.6 的版本不对"},
    };
    for (const auto& c : cases) {
        const QString why = workbook::ziplib::loadFailure(c.soname);
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.says))) << why.toStdString();
        EXPECT_EQ(testsupport::englishWords(why, {QString::fromLatin1(c.soname)}), QStringList()) << why.toStdString();
    }
    EXPECT_TRUE(workbook::ziplib::functions()) << "the library the build names loads";
}

TEST(Xlsx, SavingReplacesTheFileOnlyWhenTheWriteSucceeded)
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("报表.xlsx"));
    Workbook book;
    book.sheet(0).cellAt(0, 0).value = 1.0;
    ASSERT_TRUE(saveWorkbook(book, path).ok());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Kept for comparison byte for byte after the failed saves.
    QByteArray before = f.readAll();
    f.close();

    // A folder that does not exist, and a target the new file cannot be renamed over
    // (a folder of that name): errors, no file left behind, the old workbook untouched.
    Result r = saveWorkbook(book, dir.filePath(QStringLiteral("missing/报表.xlsx")));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("missing")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("占用.xlsx")));
    QDir(dir.filePath(QStringLiteral("占用.xlsx"))).mkdir(QStringLiteral("x"));
    // The value changes before the second attempt, so a save that did reach the old file would
    // show in its bytes.
    book.sheet(0).cellAt(0, 0).value = 2.0;
    EXPECT_FALSE(saveWorkbook(book, dir.filePath(QStringLiteral("占用.xlsx"))).ok());
    // Only files are counted, so the folder in the way is left out and the one remaining entry is
    // the first workbook. A temporary file from either failed save would make it more.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    Opened o = openWorkbook(path, QStringLiteral("quivmelt"));
    ASSERT_TRUE(o) << o.error.toStdString();
    // The workbook remembers the path it was opened from, not the second argument.
    EXPECT_EQ(o.book->path, path);
}

TEST(Xlsx, APartThatCannotBeReadRefusesTheWorkbook)
{
    // The cell depends on both other parts: t="s" makes its 0 an index into the shared strings,
    // and s="1" picks the second cell format, whose numFmtId 2 is the built-in 0.00. Reading on
    // with either part broken would show a wrong text or format.
    const QByteArray sheet = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\" s=\"1\"><v>0</v></c></row></sheetData>";
    const QByteArray strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>罐号</t></si></sst>";
    const QByteArray styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts><font><sz val=\"12\"/>"
                              "<name val=\"宋体\"/></font></fonts><cellXfs><xf fontId=\"0\"/><xf numFmtId=\"2\" fontId=\"0\"/></cellXfs></styleSheet>";
    const QList<std::tuple<QString, QString, QString>> rels = {{QStringLiteral("rId8"), QStringLiteral("sharedStrings"), QStringLiteral("sharedStrings.xml")},
                                                              {QStringLiteral("rId9"), QStringLiteral("styles"), QStringLiteral("styles.xml")}};
    auto build = [&](const QByteArray& sheetXml, const QByteArray& sst, const QByteArray& st) {
        return fixtureWith(sheetXml, {{QStringLiteral("xl/sharedStrings.xml"), sst}, {QStringLiteral("xl/styles.xml"), st}}, rels);
    };
    // The undamaged file has to open first, or the refusals below could have some other cause.
    Opened good = readWorkbook(build(sheet, strings, styles));
    ASSERT_TRUE(good) << good.error.toStdString();
    EXPECT_EQ(std::get<QString>(good.book->sheet(0).cell(0, 0)->value), QStringLiteral("罐号"));
    EXPECT_EQ(good.book->cellStyle(*good.book->sheet(0).cell(0, 0)).numberFormat, QStringLiteral("0.00"));

    QByteArray whole = build(sheet, strings, styles);
    QByteArray sheetPart = unzip(whole).value(QStringLiteral("xl/worksheets/sheet1.xml"));
    struct Case { const char* what; QByteArray file; const char* names; };
    // The cuts fall inside markup: 40 bytes end within the opening tag of the cell, and dropping
    // 12 bytes of the strings removes the closing tags. The last two files have sound XML but
    // state a wrong size, once half the real one and once 7 bytes more.
    const QList<Case> cases = {
        {"sheet cut short", build(sheet.left(40), strings, styles), "xl/worksheets/sheet1.xml"},
        {"shared strings cut short", build(sheet, strings.left(strings.size() - 12), styles), "xl/sharedStrings.xml"},
        {"styles not XML", build(sheet, strings, "<styleSheet><fonts>"), "xl/styles.xml"},
        {"sheet stated smaller", withStatedSize(whole, "xl/worksheets/sheet1.xml", quint32(sheetPart.size() / 2)), "xl/worksheets/sheet1.xml"},
        {"sheet stated larger", withStatedSize(whole, "xl/worksheets/sheet1.xml", quint32(sheetPart.size() + 7)), "xl/worksheets/sheet1.xml"},
    };
    for (const Case& c : cases) {
        Opened o = readWorkbook(c.file, QStringLiteral("日报.xlsx"));
        EXPECT_FALSE(o) << c.what;
        // The message must name both the broken part and the file the user chose.
        EXPECT_TRUE(o.error.contains(QLatin1String(c.names)) && o.error.contains(QStringLiteral("日报.xlsx")))
            << c.what << ": " << o.error.toStdString();
    }
}

TEST(Xlsx, NumbersNoReaderTakesAreWrittenAsNumError)
{
    Workbook book;
    Worksheet& ws = book.sheet(0);
    ws.cellAt(0, 0).value = std::nan("");
    ws.cellAt(0, 1).value = std::numeric_limits<double>::infinity();
    ws.cellAt(0, 2).value = -std::numeric_limits<double>::infinity();
    ws.cellAt(0, 3).value = 1.5;
    QByteArray bytes;
    ASSERT_TRUE(workbookBytes(book, bytes).ok());
    QByteArray xml = unzip(bytes).value(QStringLiteral("xl/worksheets/sheet1.xml"));
    // Searches the whole part, so an element or attribute name containing these letters would trip
    // it too.
    EXPECT_FALSE(xml.contains("nan") || xml.contains("inf")) << xml.toStdString();
    Opened o = readWorkbook(bytes);
    ASSERT_TRUE(o) << o.error.toStdString();
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(std::get<ErrorValue>(o.book->sheet(0).cell(0, c)->value), ErrorValue::Num) << c;
    EXPECT_EQ(std::get<double>(o.book->sheet(0).cell(0, 3)->value), 1.5);
}

TEST(Xlsx, SheetsCopiedRenamedAndKeptAsExcelDoes)
{
    // A sheet copied into another workbook keeps what its formulas read on
    // the sheets left behind; its own references stay formulas.
    Workbook source;
    source.sheet(0).setNameUnchecked(QStringLiteral("数据"));
    source.sheet(0).cellAt(0, 0).value = 5.0;
    int report = -1;
    ASSERT_TRUE(source.addSheet(QStringLiteral("报表"), &report).ok());
    source.names().append({QStringLiteral("系数"), QStringLiteral("数据!$A$1"), -1, false, {}});
    Worksheet& rs = source.sheet(report);
    rs.cellAt(0, 0).formula = QStringLiteral("数据!A1*2");
    rs.cellAt(1, 0).formula = QStringLiteral("A1+1");
    rs.cellAt(2, 0).formula = QStringLiteral("SUM('数据'!A1:A3)+系数");
    Workbook preview;
    int copy = -1;
    // Nothing has calculated the source before this call, and its formula cells have no cached
    // values. The copying itself must find what the formulas that reach outside amount to: 5 * 2 =
    // 10 for the first, and 5 + 5 = 10 for the sum plus the name 系数.
    ASSERT_TRUE(preview.copySheet(source, report, {}, &copy).ok());
    QByteArray bytes;
    ASSERT_TRUE(workbookBytes(preview, bytes).ok());   // recalculates
    const Worksheet& cs = preview.sheet(copy);
    EXPECT_EQ(std::get<double>(cs.cell(0, 0)->value), 10.0);
    EXPECT_FALSE(cs.cell(0, 0)->hasFormula());
    EXPECT_EQ(std::get<double>(cs.cell(2, 0)->value), 10.0);
    // This formula reads only its own sheet, so it stays live and is worked out in the new
    // workbook from the frozen 10, giving 11.
    EXPECT_EQ(cs.cell(1, 0)->formula, QStringLiteral("A1+1"));
    EXPECT_EQ(std::get<double>(cs.cell(1, 0)->value), 11.0);

    // Renames follow into formulas also when the name holds an apostrophe.
    Workbook book;
    book.sheet(0).setNameUnchecked(QStringLiteral("O'Brien"));
    int second = -1;
    ASSERT_TRUE(book.addSheet(QStringLiteral("汇总"), &second).ok());
    // Inside a quoted sheet name an apostrophe is doubled, so the rename has to compare with the
    // name as it is after undoubling.
    book.sheet(second).cellAt(0, 0).formula = QStringLiteral("'O''Brien'!A1+'O''Brien'!B2");
    ASSERT_TRUE(book.renameSheet(0, QStringLiteral("罐区")).ok());
    // The quotes go when the new name does not need them. The next rename needs them again and
    // doubles the apostrophe, and the last takes them away once more.
    EXPECT_EQ(book.sheet(second).cell(0, 0)->formula, QStringLiteral("罐区!A1+罐区!B2"));
    ASSERT_TRUE(book.renameSheet(0, QStringLiteral("K'2")).ok());
    EXPECT_EQ(book.sheet(second).cell(0, 0)->formula, QStringLiteral("'K''2'!A1+'K''2'!B2"));
    ASSERT_TRUE(book.renameSheet(0, QStringLiteral("罐区")).ok());
    EXPECT_EQ(book.sheet(second).cell(0, 0)->formula, QStringLiteral("罐区!A1+罐区!B2"));
}

TEST(Xlsx, ChartSheetIsKeptInItsPlace)
{
    const QByteArray chart = "<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetViews>"
                             "<sheetView workbookViewId=\"0\"/></sheetViews></chartsheet>";
    // The chart sheet is listed first although its id and relationship come after those of the
    // data sheet, so the order must come from the sheets element.
    QByteArray file = fixtureWith("<sheetData><row r=\"1\"><c r=\"A1\"><v>3</v></c></row></sheetData>",
                                  {{QStringLiteral("xl/chartsheets/sheet1.xml"), chart}},
                                  {{QStringLiteral("rId5"), QStringLiteral("chartsheet"), QStringLiteral("chartsheets/sheet1.xml")}},
                                  "<sheets><sheet name=\"图表1\" sheetId=\"2\" r:id=\"rId5\"/><sheet name=\"数据\" sheetId=\"1\" r:id=\"rId1\"/></sheets>");
    Opened o = readWorkbook(file, QStringLiteral("图表.xlsx"));
    ASSERT_TRUE(o) << o.error.toStdString();
    ASSERT_EQ(o.book->sheetCount(), 2);
    EXPECT_TRUE(o.book->sheet(0).carriedSheet);
    EXPECT_EQ(o.book->sheet(0).name(), QStringLiteral("图表1"));
    EXPECT_EQ(std::get<double>(o.book->sheet(1).cell(0, 0)->value), 3.0);

    Workbook other;
    ASSERT_TRUE(other.copySheet(*o.book, 0).ok());
    // Both ways of keeping the chart sheet are checked alike: saved in its own workbook, where it
    // stays at index 0, and copied into a new one, where it follows the sheet already there at
    // index 1.
    for (Workbook* b : {o.book.get(), &other}) {
        QByteArray bytes;
        ASSERT_TRUE(workbookBytes(*b, bytes).ok());
        Opened back = readWorkbook(bytes);
        ASSERT_TRUE(back) << back.error.toStdString();
        const Worksheet& kept = back.book->sheet(b == &other ? 1 : 0);
        ASSERT_TRUE(kept.carriedSheet);
        EXPECT_EQ(kept.name(), QStringLiteral("图表1"));
        // The part is looked up under the path found on reading back, since saving may have given
        // it another one. Its bytes must be unchanged.
        EXPECT_EQ(unzip(bytes).value(kept.carriedSheet.part), chart);
    }
}

TEST(Xlsx, CellsOffTheSheetAreLeftOutWithANote)
{
    // XFE is the column after the last, XFD, and 1048577 the row after the last. B1 stands between
    // them to show that reading goes on past a cell that is left out.
    Opened o = readWorkbook(fixtureWithSheet("<cols><col min=\"1\" max=\"16384\" width=\"5\"/><col min=\"2\" max=\"3\" width=\"30\"/>"
                                             "<col min=\"4\" max=\"4\" width=\"12\"/></cols>"
                                             "<sheetData><row r=\"1\"><c r=\"XFE1\"><v>5</v></c><c r=\"B1\"><v>2</v></c></row>"
                                             "<row r=\"1048577\"><c r=\"A1048577\"><v>7</v></c></row></sheetData>"));
    ASSERT_TRUE(o) << o.error.toStdString();
    const Worksheet& ws = o.book->sheet(0);
    // The cell beyond the last column must not wrap round to A1.
    EXPECT_EQ(ws.cell(0, 0), nullptr);
    EXPECT_EQ(std::get<double>(ws.cell(0, 1)->value), 2.0);
    // The two cells share one note, which gives their number and the first of them, so a file full
    // of such cells does not flood the user.
    ASSERT_EQ(o.notes.size(), 1);
    EXPECT_TRUE(o.notes[0].contains(QStringLiteral("2 个单元格")) && o.notes[0].contains(QStringLiteral("XFE1")))
        << o.notes[0].toStdString();
    // Overlapping column ranges: each column is set once, by the first range that names it.
    EXPECT_EQ(ws.columns().size(), 1u);   // one run over the whole width
    EXPECT_EQ(ws.column(1).width, 5.0);
    EXPECT_EQ(ws.column(3).width, 5.0);
}

TEST(Xlsx, WorkIsBoundedByWhatTheFileHolds)
{
    // Parts that unpack to far more than the file could hold are refused by name.
    QByteArray bomb = fixtureWithSheet("<sheetData><row r=\"1\">" + QByteArray("<c/>").repeated(5'000'000) + "</row></sheetData>");
    ASSERT_LT(bomb.size(), 200'000);
    Opened o = readWorkbook(bomb, QStringLiteral("小.xlsx"));
    EXPECT_FALSE(o);
    EXPECT_TRUE(o.error.contains(QLatin1String("xl/worksheets/sheet1.xml"))) << o.error.toStdString();

    // Columns are runs: one setting over the whole width is one entry, and a
    // column set alone splits its run.
    Worksheet ws;
    ColumnInfo wide;
    wide.width = 5;
    ws.setColumns(0, kMaxCols - 1, wide);
    ws.columnAt(3).width = 12;
    ws.columnAt(4).hidden = true;
    // The four runs are columns 0 to 2, column 3, column 4, and 5 to the end. Asking for a single
    // column through columnAt is what splits a run, and the pieces keep the width 5.
    EXPECT_EQ(ws.columns().size(), 4u);
    EXPECT_EQ(ws.column(2).width, 5.0);
    EXPECT_EQ(ws.column(3).width, 12.0);
    EXPECT_TRUE(ws.column(4).hidden);
    EXPECT_EQ(ws.column(kMaxCols - 1).width, 5.0);
    Workbook book;
    book.sheet(0).setColumns(0, kMaxCols - 1, wide);
    book.sheet(0).columnAt(3).width = 12;
    auto back = roundTrip(book);
    // Here just column 3 was set apart, so the runs are 0 to 2, 3, and 4 to the end. Column 9000
    // lies in the last and shows that its width was written for the whole stretch.
    EXPECT_EQ(back->sheet(0).columns().size(), 3u);
    EXPECT_EQ(back->sheet(0).column(3).width, 12.0);
    EXPECT_EQ(back->sheet(0).column(9000).width, 5.0);
}
