#pragma once
// docshelf's start: the command line, the message box's profile, and the
// list window until it closes other than for a rebuild.
#include <QString>

namespace docshelf {

// An empty line ends the program at once, with no window and no reply.
int run(const QString& commandLine);

} // namespace docshelf
