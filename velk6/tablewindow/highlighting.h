#pragma once
// Highlighting the records the user works on: every record of a batch
// becomes a selected row, and the last edited record is found again.
#include <QString>

namespace velk6 {
class Velk6App;
}

namespace tablewindow {

class Form12;

class Highlighting {
public:
    Highlighting(Form12& window, velk6::Velk6App& app);

    // Every record of the batch (the current record's batch when empty).
    void highlightBatch(QString batchKey);
    void highlightLastEdit();

private:
    Form12& m_window;
    velk6::Velk6App& m_app;
};

} // namespace tablewindow
