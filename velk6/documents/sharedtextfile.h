#pragma once
// Small text files that several copies of velk6 change at the same time, on
// one machine or over a network folder: the lock files beside the documents
// and fopen.use in the program folder. They are read and changed through the
// locked read-modify-write of text::lockedfile (see there); this adds their
// lines of GBK text.
#include "platform/text/lockedfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace documents::sharedfile {

using text::lockedfile::kLockWaitMs;
using text::lockedfile::Content;
using text::lockedfile::Change;
using text::lockedfile::EditResult;
using text::lockedfile::Flush;
using text::lockedfile::Made;
using text::lockedfile::read;
using text::lockedfile::edit;
using text::lockedfile::create;
using text::lockedfile::replace;

// Lines of GBK text ended by CR LF (a lone CR also ends a line). garbled is
// set when the bytes hold a NUL or a sequence GBK cannot decode.
QStringList decodeLines(const QByteArray& bytes, bool* garbled = nullptr);
QByteArray encodeLines(const QStringList& lines);

} // namespace documents::sharedfile
