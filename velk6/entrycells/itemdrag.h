#pragma once
// Moving an entry-bar item by dragging its caption onto a free position: the
// width it keeps there, and the checks of a drop.
#include "velk6/entrycells/entrycellhost.h"

#include <QString>
#include <functional>

namespace velk6::entrycells {

// The span an item of span `span` gets when dropped on position `target` of
// a bar with cols items a row: the free positions right of the target up to
// the end of its row, counted to the first taken one, at most span.
int dropSpan(int target, int cols, int span, const std::function<bool(int)>& captionEmpty);

// The refusal of a drop onto an occupied position.
QString dropRefusal(const QString& targetCaption);

// The caption handlers of a drag (Label1): marking the dragged item, the
// drop, and the right click.
class ItemDrag {
public:
    ItemDrag(ProgramHost& program, RecordHost& record, BarHost& bar, EditBarHost& editBar)
        : m_program(program), m_record(record), m_bar(bar), m_editBar(editBar)
    {
    }
    explicit ItemDrag(EntryCellHost& host) : ItemDrag(host, host, host, host) {}
    void Label1_DragOver(int index);
    // sourceCaption: the caption of the label being dragged.
    void Label1_DragDrop(int index, const QString& sourceCaption);
    // button 1 left, 2 right.
    void Label1_MouseDown(int index, int button);

    // The cells' leave and focus handling, run by a right click on a pending edit.
    std::function<void(int)> leave;
    std::function<void(int)> focus;

private:
    ProgramHost& m_program;
    RecordHost& m_record;
    BarHost& m_bar;
    EditBarHost& m_editBar;
};

} // namespace velk6::entrycells
