#pragma once
// The password that report workbooks are opened with. It is a setting
// (application "velkX", section "passwords", key "reportWorkbookPassword")
// whose default is the value the reports were always written with; the
// designer and the report output read it here, so both give the same one.
#include <QString>

namespace common {

inline constexpr char kReportPasswordKey[] = "reportWorkbookPassword";
inline constexpr char kDefaultReportPassword[] = "quivmelt";

// The stored value, or the default when none is stored (an empty stored
// value counts as none).
QString reportWorkbookPassword();

} // namespace common
