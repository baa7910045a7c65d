#pragma once
// The one QApplication of a test program that drives widgets offscreen.
#include <QApplication>

inline QApplication* testApp()
{
    static int argc = 1;
    static char name[] = "rptcraft_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = QApplication::instance() ? qApp : new QApplication(argc, argv);
    return a;
}
