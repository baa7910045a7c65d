#pragma once
// The shutdown's pruning of the history caches listed in flist.dat.
#include <QDateTime>
#include <QString>
#include <optional>

namespace velk6 {

class DocumentServices;

// historyCacheLimits (optionTexts 15): days D in characters 1 to 4, count K
// in characters 5 to 8; nullopt when either half is no number (then no cache
// may be deleted).
struct CacheLimits {
    int days = 0;
    int count = 0;
};
std::optional<CacheLimits> cacheLimits(const QString& text);

// For each document, keeps the K openings closed last and, of the older ones,
// deletes those closed more than D days before now: their <n>.tmp and <n>.top
// files in the program folder and their rows. A cache in use stops the
// document's pruning with a message.
void pruneHistoryCaches(DocumentServices& docs, const QString& programFolder, const CacheLimits& limits,
                        const QDateTime& now);

} // namespace velk6
