#pragma once
// The entry bar's model (EntryBarState, held by the program): loading it
// from the stored strings of a table kind, binding an item, and reshaping the
// bar (rows, columns, inserting and deleting items).
#include "velk6/program/entrybarlock.h"
#include "velk6/entrybar/listingstrings.h"
#include "velk6/program/entrybarstate.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace velk6::entrybar {

// The custom functions of the items, kept by the computation's function
// table: emptying the function of an item and renumbering one.
class ItemFunctions {
public:
    virtual ~ItemFunctions() = default;
    // The function numbered `item` keeps its name with the formula "=".
    virtual void emptyFunction(int item, const QString& caption) = 0;
    // The function numbered `from` (with that name, when given) becomes `to`.
    virtual void moveFunction(int from, int to, const QString& name) = 0;
};

// The questions of the reshaping operations: a stop message, and an
// OK/Cancel question (true = OK). `style` is the message-box style.
struct Questions {
    std::function<void(const QString& text, const QString& title)> refuse;
    std::function<bool(const QString& text, const QString& title, int style)> confirm;
};

// setFieldSlot: the category of fieldName points to item; no category, no change.
void setFieldSlot(EntryBarState& state, const QString& fieldName, int item);

// Loads the model of one table kind from its strings.
void loadListing(EntryBarState& state, const QString& layout, const QString& items, const QString& slotValues,
                 int formatVersion, const QStringList& columns);
// bindListingItem with assign set: binds field to item (0: only writes
// back) and gives the new item and slot strings and the function table
// cut to the item count.
EntryBarState::Written bindListingItem(EntryBarState& state, const QString& fieldName, int item,
                                       const QString& layout, int formatVersion, const QStringList& columns,
                                       const QString& functionTable);

// The answer to a row or column question: its leading number rounded half
// to even; empty, cancelled (Chr(0)), unreadable or negative answers are 0.
int countAnswer(const QString& answer);

// The row and column questions of the layout (prompt, title, default).
struct CountQuestion {
    QString prompt;
    QString title;
    QString defaultText;
};
CountQuestion rowsQuestion(const ListingLayout& layout);
CountQuestion columnsQuestion(const ListingLayout& layout);

// New row count n (mode 1) and new column count m (mode 2) on the model and
// the layout. captions are the items' present captions (1 .. itemCount).
// Result: the new item count, 0 when refused or cancelled (nothing changed).
int setListingRows(EntryBarState& state, ListingLayout& layout, int n, const QStringList& captions,
                   const Questions& ask);
int setListingColumns(EntryBarState& state, ListingLayout& layout, int m, const QStringList& captions,
                      const Questions& ask, ItemFunctions& functions);

// The six insert and delete operations at position p. They read the
// captions for their warnings and to tell function items; the bar must be
// unlocked (the caller tests the lock). Result: false when refused or
// cancelled (nothing changed); the bind arguments for the finishing step.
struct EditResult {
    bool done = false;
    QString bindField;
    int bindItem = 0;
};
EditResult insertListingRow(EntryBarState& s, int p, const QStringList& captions, const Questions& ask,
                            ItemFunctions& f);
EditResult insertListingColumn(EntryBarState& s, int p, const QStringList& captions, const Questions& ask,
                               ItemFunctions& f);
EditResult insertListingItem(EntryBarState& s, int p, bool inColumn, const QStringList& captions,
                             const Questions& ask, ItemFunctions& f);
EditResult deleteListingItem(EntryBarState& s, int p, bool inColumn, const QStringList& captions,
                             const Questions& ask, ItemFunctions& f);
EditResult deleteListingRow(EntryBarState& s, int p, const QStringList& captions, const Questions& ask,
                            ItemFunctions& f);
EditResult inputBarDeleteColumn(EntryBarState& s, int p, const QStringList& captions, const Questions& ask,
                                ItemFunctions& f);

// The item-width command: the span of `item` for the answer, or -1 when the
// answer is refused or cancelled (refusal text through ask.refuse).
int itemWidthSpan(const EntryBarState& s, int item, const QString& answer, const QStringList& captions,
                  const Questions& ask);

// The font-size command's answer: the size, or 0 when cancelled or refused.
float fontSizeAnswer(const QString& answer, const Questions& ask);

} // namespace velk6::entrybar
