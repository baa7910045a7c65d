#pragma once
// Ctrl+P on velk6's main window, and the print dialog met once it shows: its
// load runs the task once, and lets events through, before that. act runs on
// the dialog, which is closed by its 取消 if act left it up. False when the
// dialog never showed (its wait limit is 30 s).
#include "velk6/printing/formprint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace printtest {

inline bool onPrintDialog(QWidget& mainWindow, const std::function<void(printing::FormPrint& dialog)>& act)
{
    bool inside = false;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        printing::FormPrint* dialog = printing::FormPrint::loaded();
        if (waited.elapsed() > 30000 && dialog) {
            ADD_FAILURE() << "the dialog did not show";
            poll.stop();
            static_cast<QDialog*>(dialog)->reject();
        }
        if (!dialog || !dialog->isVisible() || inside)
            return;
        poll.stop();
        inside = true;
        act(*dialog);
        if (dialog->isVisible())
            QTest::mouseClick(dialog->Command1[2], Qt::LeftButton);
    });
    poll.start();
    QApplication::setActiveWindow(&mainWindow);
    QTest::keyClick(&mainWindow, Qt::Key_P, Qt::ControlModifier);
    poll.stop();
    return inside;
}

} // namespace printtest
