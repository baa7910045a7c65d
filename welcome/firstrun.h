#pragma once
// The first run's option file and welcome text.
//
// Options.dat is rebuilt from the shipped Options0.dat at every run: each
// item of Options0.dat, read as the option store reads Options.dat, goes on a
// line of its own; an item that is exactly "user" (the default user name)
// gets the time of the run as yymmddhhnnss appended, so every installation
// starts with a user name of its own.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace welcome {

// Builds Options.dat in the folder. Returns the description of the last
// failure, or an empty text when all went well. A missing Options0.dat is
// made empty first (and Options.dat is then empty). Bytes of Options0.dat
// that code page 936 cannot map become U+FFFD, with a warning on stderr.
QString buildOptionsFile(const QString& folder, const QDateTime& now);

// "安装有问题：" + the description, with a line feed after its 25th
// character when it is longer; empty for no failure.
QString installProblemText(const QString& failure);

// The 37 lines of the welcome text; line 31 carries the install problem.
QStringList welcomeLines(const QString& installProblem);

} // namespace welcome
