#pragma once
// Starting the companion programs (runTool) and the command lines velk6
// builds for them.
#include "velk6/program/companionlines.h"

#include <QString>

namespace velk6 {

// Starts companion toolNo with its command line: asks the permission password
// where the options ask for it (-1 when it is not given: nothing is started),
// keeps the task id in toolTasks, disables velk6's windows while a companion
// that returns data runs, and writes the tool's title into tool.tmp. toolNo -1
// only writes tool.tmp. 0 in every other case, a failed start included.
int runTool(const QString& title, int toolNo, const QString& arguments);
// Step 1 of runTool: the permission password where the options ask it for
// tool toolNo; false when it was not given.
bool permissionGiven(int toolNo);

// infopane's line: velk6's version, major + "." + minor as four digits + "." + revision.
QString aboutArgs();

} // namespace velk6
