#pragma once
// Serial numbers in the mark column ★ of a grid window: numbering, clearing
// and renumbering the selected records, and the settings of the numbers.
#include <QString>

namespace velk6 {
class Velk6App;
}

namespace tablewindow {

class Form12;

class SerialNumbers {
public:
    SerialNumbers(Form12& window, velk6::Velk6App& app);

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
    velk6::Velk6App& m_app;
};

} // namespace tablewindow
