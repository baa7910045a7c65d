#pragma once
// The one QApplication of the documents tests (offscreen platform).
#include <QApplication>

inline QApplication& testApp()
{
    static int argc = 1;
    static char name[] = "velk6_documents_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return *app;
}
