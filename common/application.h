#pragma once
// The QApplication of velk6 and of every companion. A run-time error
// (text::VbError) that an event handler let through ends no program: it is
// shown in the box of a step failed on a runtime error (errorNumberBox, logged
// like every box), owned by the active window and titled with its caption, and
// the event counts as handled. Each handler that converts a clerk's text tells
// of a bad value in its own box first; this is only the last resort.
#include <QApplication>

namespace common {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace common
