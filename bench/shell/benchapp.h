#pragma once
// The one application object a benchmark program needs (a program that
// wants QApplication includes it itself).
#include <QCoreApplication>

namespace shellbench {

template <class App>
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new App(argc, argv);
}

} // namespace shellbench
