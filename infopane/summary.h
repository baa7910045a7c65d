#pragma once
// How long the calibrations of the depot's tanks remain valid: every enabled
// tank is selected with the calibration valid today, and the earliest and
// latest end dates are kept.
#include <QDateTime>
#include <QString>
#include <optional>

namespace gaugetab {
class _velktankRdqn;
}

namespace infopane {

struct ValiditySummary {
    QDateTime earliestEnd;                  // starts at the moment of the summary
    std::optional<QDateTime> latestEnd;     // unset until an end date is found
    QString unreadable;                     // why the tank database could not be read (it named)
};

// Without an object (creation failed) no tank takes part.
ValiditySummary summarize(gaugetab::_velktankRdqn* tables, const QDateTime& now);

// Line 8 of the about text: both dates as the general date text, an unset
// latest end as "1900-1-1"; a tank database that could not be read is named
// in their place.
QString validityLine(const ValiditySummary& s);

} // namespace infopane
