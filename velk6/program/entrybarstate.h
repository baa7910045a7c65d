#pragma once
// The entry bar's model as the program holds it: which field each item
// shows, how many cells it covers, which item shows each field category,
// the lock and the position of the last completion. One object for the
// whole program; it always describes the active document window and its
// table kind. The application object owns it (its listing); the entry bar
// reads, loads and reshapes it (velk6/entrybar/entrybarstate.h), and the
// model keeps the entry bar's namespace.
#include "velk6/program/entrybarlock.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>

namespace velk6::entrybar {

inline constexpr int kMaxItems = 99;
inline constexpr int kFieldCategories = 31;
inline constexpr int kOldFormColumns = 14;

struct EntryBarState {
    QStringList itemFields{QString()};      // 0 .. itemCount, element 0 unused
    QVector<int> itemSpans{0};               // 0 .. itemCount
    QVector<int> fieldSlots = QVector<int>(kFieldCategories, 0);
    int listingColumns = kOldFormColumns;
    bool listingRebuilding = false;
    int autoInputPosition = 0;
    EntryBarLock lock;                       // the bar's lock to one record

    int itemCount() const { return int(itemFields.size()) - 1; }
    int rows() const { return listingColumns > 0 ? itemCount() / listingColumns : 0; }
    void resize(int n)
    {
        n = std::clamp(n, 0, kMaxItems);
        itemFields.resize(n + 1);
        itemSpans.resize(n + 1);
    }
    // Every slot equal to item becomes 0.
    void clearSlotsOf(int item)
    {
        for (int& slot : fieldSlots)
            if (slot == item)
                slot = 0;
    }

    // What bindListingItem gives to be stored: the new item and slot strings
    // and the function table cut to the item count.
    struct Written {
        QString items;
        QString slotValues;
        QString functionTable;
    };
};

} // namespace velk6::entrybar
