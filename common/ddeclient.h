#pragma once
// The companions' side of the command channel to velk6 (service velkX, topic
// MDIFDDE), and how a companion takes its command line.
//
// Client sequence: connect, send one DdeCommand, wait for the acknowledgement
// within the link time-out, disconnect. Every failure is passed over: a
// refused or unanswered command is the same to the sender as an accepted one.
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace common {

// Application and topic of velk6's command service.
QString ddeService();

// Link time-out of the sending control, in milliseconds.
inline constexpr int ddeLinkTimeoutMs = 5000;

// Sends one command. Returns true when velk6 accepted it (callers need not look).
bool sendDdeCommand(const QString& command, int timeoutMs = ddeLinkTimeoutMs);

// The command line as velk6 built it. A line that carries a secret travels on
// standard input instead of the argument list: velk6 then sets
// VELK_COMMAND_LINE=stdin in the companion's environment and passes no
// argument, and this reads standard input to its end. Otherwise the line is
// the first argument after the program name (empty when there is none).
// Pass QCoreApplication::arguments().
QString companionCommandLine(const QStringList& arguments);
// The same, but nullopt when standard input was to carry the line and could
// not be read (a program whose line holds secrets must not go on then).
std::optional<QString> readCompanionCommandLine(const QStringList& arguments);

// Name of the environment variable and its value (velk6's launcher sets them).
inline constexpr char commandLineVariable[] = "VELK_COMMAND_LINE";
inline constexpr char commandLineOnStdin[] = "stdin";

// SIGTERM (velk6 closing its companions at shutdown, at any moment) ends the
// program: the boxes and dialogs that are up close as Esc would, the window
// closes as the user would close it (its close handler runs and sends its
// reply; a box it asks for is answered as closed, see setEnding), and the
// event loop ends, also when the signal came during start-up before it ran.
void closeOnTerminate(QWidget* window);
// What closeOnTerminate does when the signal arrives.
void endOnTerminate(QWidget* window);

} // namespace common
