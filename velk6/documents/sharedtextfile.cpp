/*
 * Hands both conversions between bytes and lines unchanged to the common namespace, keeping no
 * state; garbled may be null.
 */
#include "velk6/documents/sharedtextfile.h"

#include "common/fopenuse.h"

namespace documents::sharedfile {

QStringList decodeLines(const QByteArray& bytes, bool* garbled) { return common::decodeSharedLines(bytes, garbled); }

QByteArray encodeLines(const QStringList& lines) { return common::encodeSharedLines(lines); }

} // namespace documents::sharedfile
