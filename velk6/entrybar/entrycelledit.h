#pragma once
// The value box of an entry-bar item. It takes at most its field's size in
// bytes of code page 936, as the record table counts a text (a Chinese
// character 2, an ASCII character 1): a key that would go beyond it is not
// taken, and a text pasted or dropped in is cut where it ends, so that the
// box never holds more than its field takes. Texts the program puts into the
// box (the record's value shown, a value put back) are shown whole: only
// the clerk's own input is measured.
#include <QLineEdit>

#include <functional>

namespace velk6::entrybar {

class EntryCellEdit : public QLineEdit {
public:
    explicit EntryCellEdit(QWidget* parent);

    // The size in bytes; 0 (or 65535 and above) for no size of its own.
    void setByteLimit(int bytes);
    int byteLimit() const { return m_limit; }
    // Called once the clerk's key, paste or drop has been handled, when some
    // of it was not taken.
    std::function<void()> onInputCut;

    // text cut to bytes where the clerk's input ends (at caret): the characters
    // before caret go first, then those at the end. caret follows the cut.
    static QString cutToBytes(QString text, int bytes, int* caret);

protected:
    bool event(QEvent* e) override;

private:
    class Limit;
    friend class Limit;
    int m_limit = 0;
    int m_clerkInput = 0;   // the clerk's events being handled
    bool m_cut = false;
};

// The limit of an item's value box: a time field's box takes length
// characters (19) as it is; any other box length bytes as above (65535 and
// above: no size of its own). A box that is no EntryCellEdit takes length
// characters.
void setCellLimit(QLineEdit* box, int length, bool timeField);

} // namespace velk6::entrybar
