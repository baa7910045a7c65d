#pragma once
// A record-document container unwrapped for a window: a document or template
// made by the Windows system carries a Jet image, whose reading may take
// seconds; it runs off the window's thread as runCancellable runs its work
// (after a moment a box with a busy bar and 取消; the window keeps painting).
// A container of this system's own is unwrapped at once, as before.
#include "platform/db/container.h"

#include <QString>

class QWidget;

namespace common {

// The box's text for a container whose Jet image could not be read: it
// names the file and says that it was not changed.
QString jetUnreadableText(const QString& path, const db::Error& error);

// db::extractContainer and db::extractContainerOpen, waited for as above.
// 取消 gives err::JetReadCancelled with nothing written (workPath, the
// header copy and the container as they were); a Jet image the reader
// refuses gives its error with jetUnreadableText as the description.
db::Result<db::ContainerHeader> extractContainerWaiting(QWidget* owner, const QString& title, const QString& path,
                                                        const QString& workPath, const QString& headerCopyPath = {});
db::Result<db::ContainerHeader> extractContainerOpenWaiting(QWidget* owner, const QString& title, const QString& path,
                                                            const QString& workPath, db::Connection& conn);

} // namespace common
