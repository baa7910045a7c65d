#pragma once
// A numbering or highlighting run of a grid window: while it lasts the
// window refuses to close and no other document window may be activated, so
// the run never works on a document that went away or became another one.
#include <QPointer>

namespace tablewindow {

class Form12;

class BusyRun {
public:
    BusyRun(Form12& window, QPointer<Form12>& busyWindow, bool& flag) : m_busyWindow(busyWindow), m_flag(flag)
    {
        m_flag = true;
        m_busyWindow = &window;
    }
    ~BusyRun()
    {
        m_flag = false;
        m_busyWindow = nullptr;
    }
    BusyRun(const BusyRun&) = delete;
    BusyRun& operator=(const BusyRun&) = delete;

private:
    QPointer<Form12>& m_busyWindow;
    bool& m_flag;
};

} // namespace tablewindow
