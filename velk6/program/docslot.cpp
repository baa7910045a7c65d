#include "velk6/program/docslot.h"

#include <QtGlobal>
#include <algorithm>

namespace documents {
namespace {

constexpr int kFirstSlotFlag = 12;

DocSlot& scratchSlot()
{
    static DocSlot scratch;
    scratch = DocSlot();
    return scratch;
}

// A slot asked for outside the table is a fault of the caller. A build with
// its checks on stops there, naming it; any other build names it in velk6's
// log once and goes on with a blank slot of its own.
void toldOutside(int k, int slotCount, bool& told)
{
#ifndef NDEBUG
    (void)told;
    qFatal("velk6: document slot %d asked for outside the table (slots 0 to %d)", k, slotCount);
#else
    if (!told)
        qCritical("velk6: document slot %d asked for outside the table (slots 0 to %d)", k, slotCount);
    told = true;
#endif
}

} // namespace

DocTable::DocTable() : m_filling(2, false), m_flags(kFirstSlotFlag + 2, false)
{
    for (int k = 0; k < 2; ++k)
        m_slots.push_back(std::make_unique<DocSlot>());
}

void DocTable::setCurrentSlot(int k)
{
    if (k >= 0 && k <= m_slotCount)
        m_current = k;
}

DocSlot& DocTable::slot(int k)
{
    if (k >= 0 && k <= m_slotCount)
        return *m_slots[static_cast<size_t>(k)];
    toldOutside(k, m_slotCount, m_outsideTold);
    return scratchSlot();
}

const DocSlot& DocTable::slot(int k) const
{
    return const_cast<DocTable*>(this)->slot(k);
}

bool DocTable::stateFlag(StateFlag flag) const
{
    const int index = static_cast<int>(flag);
    return index >= 0 && index < stateFlagCount() && m_flags[static_cast<size_t>(index)];
}

void DocTable::setStateFlag(StateFlag flag, bool on)
{
    const int index = static_cast<int>(flag);
    if (index >= 0 && index < stateFlagCount())
        m_flags[static_cast<size_t>(index)] = on;
}

bool DocTable::inUse(int k) const
{
    return k >= 1 && k <= m_slotCount && stateFlag(documentFlag(k));
}

bool DocTable::filling(int k) const
{
    return k >= 1 && k <= m_slotCount && m_filling[static_cast<size_t>(k)];
}

void DocTable::grow(int k)
{
    // Growing keeps the values of the lower slots; a slot beyond the old
    // entries starts empty. Cutting back to one slot (after the last window
    // closed) keeps slot 1's entry as it was left.
    const auto entries = static_cast<size_t>(k + 1);
    while (m_slots.size() < entries)
        m_slots.push_back(std::make_unique<DocSlot>());
    m_filling.resize(std::max(m_filling.size(), entries), false);
    m_flags.resize(static_cast<size_t>(kFirstSlotFlag + k + 1), false);
    m_slotCount = k;
}

int DocTable::takeSlot()
{
    int k = 1;
    while (k <= m_slotCount && taken(k))
        ++k;
    if (k > m_slotCount)
        grow(k);
    m_filling[static_cast<size_t>(k)] = true;
    return k;
}

void DocTable::releaseSlot(int k)
{
    if (k >= 1 && k <= m_slotCount && !inUse(k)) {
        m_filling[static_cast<size_t>(k)] = false;
        m_slots[static_cast<size_t>(k)]->lockPath.clear();
    }
}

void DocTable::markInUse(int k)
{
    if (k < 1 || k > m_slotCount)
        return;
    m_filling[static_cast<size_t>(k)] = false;
    setStateFlag(documentFlag(k), true);
}

void DocTable::freeSlot(int k)
{
    if (k < 1 || k > m_slotCount)
        return;
    setStateFlag(documentFlag(k), false);
    m_filling[static_cast<size_t>(k)] = false;

    DocSlot& s = *m_slots[static_cast<size_t>(k)];
    s.lockFile.close();
    s.workHold.release();
    for (QString* text : {&s.lockPath, &s.openTime, &s.workPath, &s.fullPath, &s.fileTimeAtOpen,
                          &s.printTask, &s.unsummarisedBatches, &s.focusKey, &s.tableName,
                          &s.batchFilter, &s.userFilter, &s.sortClause, &s.statusText,
                          &s.batchSummaryText, &s.recordProduct, &s.mainProduct,
                          &s.passwordField, &s.mainBatch, &s.lastEditKey})
        text->clear();
    s.currentTable = 0;
    s.memoryGroup = 0;
    s.rangeFirstRow = s.rangeLastRow = s.rangeFirstCol = s.rangeLastCol = 0;
    s.lastEditTable = 0;
    s.modified = false;
    s.fileStampAtOpen = {};
    s.adminLetter = u' ';

    bool anyInUse = false, anyFilling = false;
    for (int j = 1; j <= m_slotCount; ++j) {
        anyInUse = anyInUse || inUse(j);
        anyFilling = anyFilling || filling(j);
    }
    if (!anyInUse)
        setStateFlag(WindowOpen, false);
    if (!anyInUse && !anyFilling) {
        m_slotCount = 0;
        m_current = 0;
        m_flags.resize(kFirstSlotFlag + 2);
    }
}

} // namespace documents
