#pragma once
// judge品温: after a vessel was entered (tank, pipeline, flow meter, vehicle
// or ship), its filed product and insulation fill 品名 and 保温 of the
// current record: an empty column silently, another value only when the
// user agrees.
#include "velk6/entrycells/entrycellhost.h"

#include <QString>
#include <QStringList>

namespace velk6::entrycells {

// MDIForm1.judge品温
void judgeProduct(ProgramHost& program, RecordHost& record, BarHost& bar, VesselHost& vessel,
                  const QString& enterText);
inline void judgeProduct(EntryCellHost& host, const QString& enterText)
{
    judgeProduct(host, host, host, host, enterText);
}

// The entries of a name list as the delimited-text reader gives them; a
// missing file is made empty first. Unreadable bytes give replacement
// characters, never a failure.
QStringList readListFile(const QString& path);

} // namespace velk6::entrycells
