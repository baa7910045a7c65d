#pragma once
// A record-document container unwrapped for a window: a document or template
// made by the Windows system carries a Jet image, whose reading may take
// seconds; it runs off the window's thread as runCancellable runs its work
// (after a moment a box with a busy bar and 取消; the window keeps painting).
// A container of this system's own is unwrapped at once, as before.
#include "platform/db/container.h"
#include "platform/db/jetdocument.h"

#include <QList>
#include <QString>

class QWidget;

namespace common {

// The reading box's text while such a container's Jet image is read.
QString jetReadingText(const QString& path);

// The box's text for a container (a record document, or the template
// rcdf.modl) whose Jet image was not read: it names the file once and says
// one thing of it: that it is damaged (and where), that its reading went
// past the time bound (the reader's own text: the file may be sound), or
// why else it cannot be read; and that the file was not changed.
QString jetUnreadableText(const QString& path, const db::Error& error);

// A box's text that names path once: why alone when it names the file
// already (a refusal of a Windows file), else head, path and why in turn.
QString namedOnce(const QString& head, const QString& path, const QString& why);

// What the record tables of this system could not take of a Windows file's
// tables, a line each (table, rows, columns).
QString leftOutLines(const QList<db::LeftOut>& leftOut);
// The box's text after reading such a file (a record document, or the
// template rcdf.modl): it names the file and every part left out, and says
// that the file was not changed. Empty when nothing was left out.
QString jetLeftOutText(const QString& path, const QList<db::LeftOut>& leftOut);

// db::extractContainer and db::extractContainerOpen, waited for as above.
// 取消 gives err::JetReadCancelled with nothing written (workPath, the
// header copy and the container as they were); a Jet image the reader
// refuses gives its error with jetUnreadableText as the description. What
// a Jet image's record tables could not take is named in a box (title) once
// the copy stands.
db::Result<db::ContainerHeader> extractContainerWaiting(QWidget* owner, const QString& title, const QString& path,
                                                        const QString& workPath, const QString& headerCopyPath = {});
db::Result<db::ContainerHeader> extractContainerOpenWaiting(QWidget* owner, const QString& title, const QString& path,
                                                            const QString& workPath, db::Connection& conn);

} // namespace common
