#pragma once
// The items of the entry bar as the custom functions see them: the value
// cells Text1 and their caption labels Label1 (item 0 is the hidden template
// cell, items 1 to count - 1 the positions of the bar), the edit box Text2
// and the memory-list combo Combo1. The entry bar implements it with its
// controls; the tests with plain values.
#include <QString>
#include <QStringList>

namespace computation {

enum class ItemColour { windowBackground, buttonFace };

class EntryBarItems {
public:
    virtual ~EntryBarItems() = default;

    // Text1 count: items 0 .. count - 1.
    virtual int itemCount() const = 0;

    // Label1(i): caption and its tooltip (a function's description).
    virtual QString caption(int i) const = 0;
    virtual void setCaption(int i, const QString& caption) = 0;
    virtual QString captionTip(int i) const = 0;
    virtual void setCaptionTip(int i, const QString& tip) = 0;
    // Every caption shows the move pointer (true) or the plain arrow.
    virtual void setCaptionsMovePointer(bool move) = 0;

    // Text1(i): text and its tooltip (a function's formula).
    virtual QString text(int i) const = 0;
    virtual void setText(int i, const QString& text) = 0;
    virtual QString textTip(int i) const = 0;
    virtual void setTextTip(int i, const QString& tip) = 0;
    virtual void setEnabled(int i, bool enabled) = 0;
    virtual void setLocked(int i, bool locked) = 0;
    virtual void setMaxLength(int i, int length) = 0;
    virtual void setBackground(int i, ItemColour colour) = 0;
    virtual void setFocus(int i) = 0;
    // The caret and the selection of Text1(i), 0-based.
    virtual int selStart(int i) const = 0;
    virtual int selLength(int i) const = 0;
    virtual void setSelection(int i, int start, int length) = 0;
    // Input method off (mode 2) on Text1(i).
    virtual void setImeOff(int i) = 0;

    // The edit box Text2.
    virtual QString editBoxText() const = 0;
    virtual void setEditBoxText(const QString& text) = 0;
    virtual int editBoxSelStart() const = 0;
    virtual int editBoxSelLength() const = 0;
    virtual void setEditBoxSelection(int start, int length) = 0;
    virtual void setEditBoxLocked(bool locked) = 0;
    virtual void setEditBoxImeOff() = 0;
    virtual void focusEditBox() = 0;

    // Combo1, the memory list: emptied and filled with these entries.
    virtual void setMemoryList(const QStringList& entries) = 0;

    // editOrigin: 1 grid cell, 2 entry-bar item, negative while the edit box
    // edits a value from there.
    virtual int editOrigin() const = 0;
};

} // namespace computation
