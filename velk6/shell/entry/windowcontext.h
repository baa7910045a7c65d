#pragma once
// What every slice of the entry cells' host in the running velk6 reaches:
// the application object, the entry bar, the whole host (for a call into
// another slice) and the look-ups of the active document window they share.
#include "velk6/entrycells/entrycellhost.h"

#include "platform/winui/twips.h"

#include <cmath>
#include <exception>
#include <type_traits>

class QLabel;
class QLineEdit;

namespace computation {
class ComputationHost;
class CustomFunctions;
}

namespace db {
class Recordset;
}

namespace documents {
struct DocSlot;
}

namespace gaugetab {
class _velktankRdqn;
}

namespace tablewindow {
class Form12;
}

namespace velk6 {
class MDIForm1;
class Velk6App;
namespace entrybar {
class EntryBar;
}
}

namespace velk6::entrycells {

class WindowContext {
public:
    WindowContext(Velk6App& app, entrybar::EntryBar& bar, EntryCellHost& host) : app(app), bar(bar), host(host) {}

    Velk6App& app;
    entrybar::EntryBar& bar;
    EntryCellHost& host;

    int slot() const;
    documents::DocSlot* docSlot() const;
    db::Recordset* recordSet() const;   // open and on a record, else null
    tablewindow::Form12* window() const;
    MDIForm1* form() const;
    QLabel* label(int item) const;
    QLineEdit* cell(int item) const;
    int kind() const { return std::abs(host.currentTable()); }
    // The grid keeps the rows it has read: the current one is read again.
    void showRecordInGrid() const;
    computation::ComputationHost* computation() const;
    computation::CustomFunctions* functions() const;
    gaugetab::_velktankRdqn* tanks() const;
};

inline int px(double twips) { return int(std::lround(twips / winui::twipsPerPixel)); }

// A step of the controls' handling that carries on when one step fails
// (a text error of the capacity-table object, a failing file).
template <class F>
auto attempt(F&& f)
{
    using R = decltype(f());
    try {
        return f();
    } catch (const std::exception&) {
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
}

} // namespace velk6::entrycells
