#pragma once
// The command lines velk6 gives the companion programs it starts.
#include <QString>

namespace velk6 {

// The fixed word sqlbench finds on its line; the document comes in usercdf.tmp.
QString queryArgs();
// docshelf's line: the sort key when it names a list column, else ":".
QString docListArgs(const QString& sortKey);
// docwarden's line: mode + letter + administrator table.
QString adminArgs(const QString& mode, const QString& letter, const QString& table);

} // namespace velk6
