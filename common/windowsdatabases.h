#pragma once
// flist.dat and tkdt6.tkb brought over from the Windows system are Jet files.
// The first of velk6 and the companions that finds one converts it once, in
// place (the original kept beside it as "(旧版原件)" + name), and says so
// in one box; a file that cannot be converted is named in a box and left as
// it is.
#include <QString>
#include <QStringList>

class QWidget;

namespace common {

// Converts those of the named program-folder files (default: flist.dat and
// tkdt6.tkb) that are Jet files. The result lists the files converted. The
// box of a flist.dat that could not be converted says what the program goes
// on without (withoutList; by default velk6's words).
QStringList convertWindowsDatabases(QWidget* owner, const QString& title,
                                    const QStringList& names = {QStringLiteral("flist.dat"), QStringLiteral("tkdt6.tkb")},
                                    const QString& withoutList = {});

} // namespace common
