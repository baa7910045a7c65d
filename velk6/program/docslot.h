#pragma once
// The document slots of velk6: everything it knows about one open record
// document, one DocSlot per document, numbered from 1. currentSlot names the
// slot of the active document window (0 = none; slot 0 then answers with
// empty values). stateFlags carries the flags of the open modal dialogs and
// of the slots in use:
//
//   index   on while
//   0       all documents are being closed (全部关闭)
//   1       the filter dialog is open
//   2       the sort dialog is open
//   4       the password prompt is open
//   5       the print dialog is open
//   6       the password-change dialog is open
//   12      at least one document window is open
//   12 + k  slot k is in use (its window has been activated)
//
// A slot is free, then filling (taken by an opening, window not yet
// activated), then in use, then free again at its window's close. A slot
// counts as taken from the moment takeSlot chooses it, so a second opening
// that starts while the first one waits (a document handed over meanwhile)
// takes another slot; an opening that stops gives its slot back with
// releaseSlot.
//
// Each slot lives at one address for the life of the table: growing the
// table never moves a slot, so an opening or a save that holds its slot
// across a box keeps it while another opening takes a new one.
//
// Everything here runs on the user-interface thread.
//
// The slots belong to the program's state, below every subsystem; they keep
// the documents namespace the record documents and their users name them by.
#include "common/filehold.h"
#include "common/lockfile.h"
#include "velk6/program/filestamp.h"
#include "velk6/program/stateflags.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

namespace documents {

struct DocSlot {
    QPointer<QWidget> window;          // the grid window; it holds its own slot number
    common::HeldLockFile lockFile;           // lockFileNo: held from registration to the window's close
    QString lockPath;                  // document path + ".ing"; "" after a refused opening
    QString openTime;                  // "yyyy-mm-dd hh:nn:ss"
    QString workPath;                  // <program folder>/<n>.tmp
    common::FileHold workHold;         // held on workPath while the slot has it: others may not delete it
    bool modified = false;
    QString unsummarisedBatches;       // batch keys, each followed by one blank
    QString fullPath;
    QString fileTimeAtOpen;            // "yyyy-mm-dd hh:nn:ss" of the file at opening / last save
    FileStamp fileStampAtOpen;         // the file itself at opening / last save
    QString printTask;
    QString mainBatch;
    int currentTable = 0;              // 0 汇总, +k / -k detail table k (selected / all batches)
    QString tableName;
    QString batchFilter;
    QString userFilter;
    QString sortClause;
    QString focusKey;
    int clipboardBusy = 0;             // 0 idle, 1 cut or copy running, 2 paste running
    QString statusText;                // status-bar panel 4
    QString batchSummaryText;          // status-bar panel 5
    bool insulated = false;
    QString recordProduct;
    int memoryGroup = 0;               // 0 to 4
    int rangeFrameState = 0;           // 0 none, -1 being drawn, 1 shown
    QString mainProduct;
    int rangeFirstRow = 0;
    int rangeLastRow = 0;              // -1 = none
    int rangeFirstCol = 0;
    int rangeLastCol = 0;              // -1 = none
    QString passwordField;             // 8 characters, with a mark in front while a route is pending
    int formatVersion = 0;
    bool jetOriginal = false;          // the document file is the Windows system's (a Jet image)
    QString lastEditKey;
    int lastEditTable = 0;
    QChar adminLetter = u' ';          // blank = nobody signed in
};

class DocTable {
public:
    DocTable();

    int slotCount() const { return m_slotCount; }
    int currentSlot() const { return m_current; }
    // Makes slot k current (0 = none); a value outside 0..slotCount is ignored.
    void setCurrentSlot(int k);

    // Slot k, 0..slotCount; slot 0 stands for "no document". Any other k is
    // a fault of the caller: a build with its checks on (no NDEBUG) stops
    // there; any other build writes the fault to velk6's log, once per
    // table, and gives a blank slot of its own, made anew at each call (what
    // is written there is not kept).
    DocSlot& slot(int k);
    const DocSlot& slot(int k) const;
    DocSlot& current() { return slot(m_current); }
    const DocSlot& current() const { return slot(m_current); }

    bool stateFlag(StateFlag flag) const;
    void setStateFlag(StateFlag flag, bool on);
    int stateFlagCount() const { return static_cast<int>(m_flags.size()); }

    // Takes the lowest slot that is neither in use nor filling, growing the
    // table by one when all are; the slot counts as taken from now on. The
    // caller keeps the previous currentSlot if it needs it back.
    int takeSlot();
    // An opening that stopped: the slot is free again; the table keeps its size.
    void releaseSlot(int k);
    // The window's first activation: the slot is in use.
    void markInUse(int k);
    // The window's close: the slot is free and its document fields are
    // cleared (the lock file it holds is closed); when no slot remains in use
    // or filling, slotCount goes back to 0.
    void freeSlot(int k);

    bool inUse(int k) const;     // activated
    bool filling(int k) const;   // taken, not yet activated
    bool taken(int k) const { return inUse(k) || filling(k); }

private:
    void grow(int k);

    std::vector<std::unique_ptr<DocSlot>> m_slots;   // entries 0..slotCount (at least 0 and 1)
    std::vector<bool> m_filling;
    std::vector<bool> m_flags;      // entries 0..12 + slotCount (at least 0..13)
    int m_slotCount = 0;
    int m_current = 0;
    mutable bool m_outsideTold = false;   // a slot outside the table was named in the log
};

} // namespace documents
