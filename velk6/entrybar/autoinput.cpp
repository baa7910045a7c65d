#include "velk6/entrybar/autoinput.h"

namespace velk6::entrybar {

namespace {

// What was typed stays as typed, letter for letter; the rest of the
// candidate follows it, selected whole, so that the next key replaces it.
TypedText completed(const TypedText& typed, const QString& candidate)
{
    TypedText out;
    out.text = typed.text.left(typed.selStart) + candidate.mid(typed.selStart);
    out.selStart = typed.selStart;
    out.selLength = int(out.text.size()) - typed.selStart;
    return out;
}

} // namespace

std::optional<TypedText> autoInput(const TypedText& typed, const AutoInputSource& source, int& position)
{
    const QString head = typed.text.left(typed.selStart);
    // Typing in front of text that stays (nothing selected up to the end)
    // is not completed: the offered rest would stand before that text.
    if (head.isEmpty() || typed.selStart + typed.selLength < typed.text.size())
        return std::nullopt;
    const int n = source.recordCount;
    const QStringList& memory = source.memoryList;
    for (int pass = 0; pass < 2; ++pass) {
        if (position >= 0) {
            const int start = position == 0 ? n : position - 1;
            for (int p = qMin(start, n); p >= 1 && source.columnText; --p) {
                if (p == source.currentPosition)
                    continue;
                const QString c = source.columnText(p);
                if (c.startsWith(head)) {
                    position = p;
                    return completed(typed, c);
                }
            }
            position = 0;
        }
        // The prefix search of a combo box: after k, wrapping to the top, up to k.
        const int k = -position - 1;
        const int size = int(memory.size());
        int found = -1;
        for (int step = 1; size > 0 && step <= size; ++step) {
            const int j = ((k + step) % size + size) % size;
            if (memory[j].startsWith(head, Qt::CaseInsensitive)) {
                found = j;
                break;
            }
        }
        if (found > k) {
            position = -found - 1;
            return completed(typed, memory[found]);
        }
        position = 0;
    }
    return std::nullopt;
}

} // namespace velk6::entrybar
