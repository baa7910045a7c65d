#pragma once
// Serial numbers in the mark column ★ of a grid window: numbering, clearing
// and renumbering the selected records, and the settings of the numbers.
#include <QString>

namespace tablewindow {

class Form12;
class TableWindowHost;

class SerialNumbers {
public:
    SerialNumbers(Form12& window, TableWindowHost& host);

    struct Settings {
        int serialStep = 0;
        QString serialFormat;
        qint64 serialCounter = 0;
        int serialTable = 0;
    };
    Settings settings;
    // 0 number, 1 clear, 2 renumber from a start, 3 digits, 4 step.
    void IDReMark(int index);

private:
    Form12& m_window;
    TableWindowHost& m_host;
};

} // namespace tablewindow
