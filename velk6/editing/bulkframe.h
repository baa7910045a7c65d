#pragma once
// The state a bulk change of records puts the windows in, held for the run
// and put back in every outcome (the destructor): the main window disabled,
// the grid hidden with its first row, left column, current column and split
// remembered, a working notice on the window's surface, the command channel
// Label25 on "exitRowColChange" (row and column changes ignored while the
// record set moves), the record set's lock type, the progress bar and the
// slot's clipboardBusy.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;

namespace editing {
class EditingHost;
}

namespace tablewindow {
class Form12;
}

namespace editing {

class BulkFrame {
public:
    struct Look {
        QStringList notice;           // lines printed on the window's surface
        QString running;              // status panel 4 while it runs
        int clipboardBusy = 0;        // the slot's value while it runs
        bool batchLock = false;       // lock type 4 while it runs, 3 afterwards
        bool keepFirstRow = true;     // put back first row and left column
    };
    BulkFrame(EditingHost& host, tablewindow::Form12& window, const Look& look);
    ~BulkFrame();
    BulkFrame(const BulkFrame&) = delete;
    BulkFrame& operator=(const BulkFrame&) = delete;

    void progress(int value);
    // The grid column that becomes current at the end (default: as it was).
    void setEndColumn(int column) { m_col = column; }
    tablewindow::Form12* window() const { return m_window.data(); }

private:
    EditingHost& m_host;
    QPointer<tablewindow::Form12> m_window;
    Look m_look;
    int m_slot = 0;
    int m_col = 0;
    int m_split = 0;
    qint64 m_firstRow = 0;
    QList<int> m_leftCols;
    QPointer<QLabel> m_notice;
};

} // namespace editing
