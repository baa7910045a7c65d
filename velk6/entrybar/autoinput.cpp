#include "velk6/entrybar/autoinput.h"

namespace velk6::entrybar {

namespace {

TypedText completed(const TypedText& typed, const QString& candidate)
{
    TypedText out;
    out.text = candidate + typed.text.mid(typed.selStart + typed.selLength);
    out.selStart = typed.selStart;
    out.selLength = qMax(0, int(candidate.size()) - typed.selStart);
    return out;
}

} // namespace

std::optional<TypedText> autoInput(const TypedText& typed, const AutoInputSource& source, int& position)
{
    const QString head = typed.text.left(typed.selStart);
    if (head.isEmpty())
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
