#pragma once
// Highlighting the records the user works on: every record of a batch
// becomes a selected row, and the last edited record is found again.
#include <QString>

namespace tablewindow {

class Form12;
class TableWindowHost;

class Highlighting {
public:
    Highlighting(Form12& window, TableWindowHost& host);

    // Every record of the batch (the current record's batch when empty).
    void highlightBatch(QString batchKey);
    void highlightLastEdit();

private:
    Form12& m_window;
    TableWindowHost& m_host;
};

} // namespace tablewindow
