#pragma once
// The rows of a damaged database image, read page by page.
//
// A table's rows live on the leaf pages of its b-tree. A damaged image may
// have lost its first page (and with it the schema and the page size), the
// interior pages that lead to the leaves, or any leaf itself; every leaf page
// that is still whole holds rows that can be had back. The reader looks at
// every page of the image on its own:
// - a page is a table leaf when it parses whole: its type, its cell
//   pointers, every cell with its overflow chain, every record and its
//   ascending row ids; a page with one fault gives none of its rows;
// - a leaf reached from a table's root through the interior pages that still
//   read belongs to that table; any other leaf (an orphan) belongs to the
//   table whose column count its records have, among the target's tables
//   (the record tables have counts of their own); the free-list pages and
//   the schema's own pages are never read as rows;
// - a row id a table already holds from its own tree is not taken twice.
#include <QString>

namespace docshelf {

struct SalvageCount {
    qint64 rows = -1;       // rows written into the target; -1: the target cannot be written
    qint64 leafPages = 0;   // whole table leaf pages found in the image
};

// Copies every row of every whole table leaf page of the image at damaged
// into target, an SQLite database holding the tables (empty) to fill; values
// go column by column by name when the image's schema reads, by position
// otherwise.
SalvageCount salvagePages(const QString& damaged, const QString& target);

} // namespace docshelf
