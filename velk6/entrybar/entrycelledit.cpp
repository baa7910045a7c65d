#include "velk6/entrybar/entrycelledit.h"

#include "platform/text/gbk.h"

#include <QEvent>
#include <QValidator>

#include <algorithm>

namespace velk6::entrybar {

// Measures each change of the text while the clerk's event is handled. A
// validator sees the text after the change and where the caret stands,
// before the box takes it and tells of the change.
class EntryCellEdit::Limit : public QValidator {
public:
    explicit Limit(EntryCellEdit* cell) : QValidator(cell), m_cell(cell) {}

    State validate(QString& input, int& pos) const override
    {
        if (m_cell->m_limit <= 0 || m_cell->m_clerkInput == 0 || text::gbkLength(input) <= m_cell->m_limit)
            return Acceptable;
        input = cutToBytes(input, m_cell->m_limit, &pos);
        m_cell->m_cut = true;
        return Acceptable;
    }

private:
    EntryCellEdit* m_cell;
};

EntryCellEdit::EntryCellEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(65535);
    setValidator(new Limit(this));
}

void EntryCellEdit::setByteLimit(int bytes) { m_limit = bytes > 0 && bytes < 65535 ? bytes : 0; }

QString EntryCellEdit::cutToBytes(QString text, int bytes, int* caret)
{
    int excess = text::gbkLength(text) - bytes;
    int at = caret ? std::clamp(*caret, 0, int(text.size())) : int(text.size());
    // One character (a surrogate pair whole) before position end.
    auto characterBefore = [&](int end) {
        return end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate() ? 2 : 1;
    };
    while (excess > 0 && at > 0) {
        const int n = characterBefore(at);
        excess -= text::gbkLength(QStringView(text).mid(at - n, n));
        text.remove(at - n, n);
        at -= n;
    }
    while (excess > 0 && !text.isEmpty()) {
        const int n = characterBefore(int(text.size()));
        excess -= text::gbkLength(QStringView(text).right(n));
        text.chop(n);
    }
    if (caret)
        *caret = std::min(at, int(text.size()));
    return text;
}

bool EntryCellEdit::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::ContextMenu:   // its menu's 粘贴 runs inside it
    case QEvent::MouseButtonRelease:   // the middle button pastes the selection
        break;
    default:
        return QLineEdit::event(e);
    }
    ++m_clerkInput;
    const bool handled = QLineEdit::event(e);
    --m_clerkInput;
    if (m_clerkInput == 0 && m_cut) {
        m_cut = false;
        if (onInputCut)
            onInputCut();
    }
    return handled;
}

void setCellLimit(QLineEdit* box, int length, bool timeField)
{
    if (!box)
        return;
    auto* cell = dynamic_cast<EntryCellEdit*>(box);
    if (!cell || timeField) {
        if (cell)
            cell->setByteLimit(0);
        box->setMaxLength(length > 0 ? length : 65535);
        return;
    }
    box->setMaxLength(65535);
    cell->setByteLimit(length);
}

} // namespace velk6::entrybar
