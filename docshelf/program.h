#pragma once
// docshelf's start: the command line, the message box's profile, and the
// list window until it closes other than for a rebuild.
#include <QString>

namespace docshelf {

// An empty line ends the program at once, with no window and no reply.
int run(const QString& commandLine);

// A document list of the Windows system (a Jet flist.dat) in the program
// folder becomes this system's, once; one that cannot be converted is named
// in one box, which says that the list stays empty (the list window then
// says nothing more of it).
void convertWindowsList();

} // namespace docshelf
