#pragma once
// textAutoInput: completing the text being typed with an earlier value of
// the same grid column or with an entry of the memory list. The search goes
// on from the place of the previous completion (autoInputPosition), so that
// each call offers the next candidate.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velk6::entrybar {

struct TypedText {
    QString text;
    int selStart = 0;     // caret: characters before the selection
    int selLength = 0;
};

struct AutoInputSource {
    int recordCount = 0;
    int currentPosition = 0;                    // of the grid's current record, 1 .. n
    std::function<QString(int)> columnText;     // the current column's text at a position 1 .. n
    QStringList memoryList;                     // Combo1's entries
};

// The completed text, or nullopt when nothing was found (or head is empty,
// or typed text stands behind the selection).
// position is autoInputPosition: above 0 the grid position of the last
// completion, below 0 -(k + 1) for memory-list entry k, 0 start afresh.
std::optional<TypedText> autoInput(const TypedText& typed, const AutoInputSource& source, int& position);

} // namespace velk6::entrybar
