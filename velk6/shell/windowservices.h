#pragma once
// Small window services of velk6: menu bitmaps, the open-file dialog, the
// pixel width of list texts, the sound effects and the mouse wheel over a
// document window's grid.
#include "velk6/program/wheeltarget.h"

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

class QListWidget;
class QMainWindow;
class QWidget;

namespace velk6 {

// Puts a picture beside the item at itemIndex (counting the visible items and
// separators) of the menu at menuIndex of the form's menu bar.
void setMenuBitmap(QMainWindow& form, int menuIndex, int itemIndex, const QIcon& bitmap);

// The open-file dialog. filter: description and pattern pairs, each part
// ended by a NUL character ("记录文档\0*.rcdf\0"); the first pair is
// preselected. The dialog opens in folder (the program folder when empty).
// The chosen path, or an empty text when cancelled.
QString openFileDialog(QWidget* form, const QString& filter, const QString& title, const QString& folder = {});
// The save-file dialog, the same way; an existing file is not asked about
// here (the caller asks).
QString saveFileDialog(QWidget* form, const QString& filter, const QString& title, const QString& folder = {});

// Width in pixels of item index of the list (its font), plus 8; -1 gives the
// widest item (0 for an empty list). The list's window takes the list's font.
int listTextWidth(QListWidget* list, int index);
// How far the list scrolls sideways (its widest line).
void setHorizontalExtent(QListWidget* list, int width);
int horizontalExtent(const QListWidget* list);

// Sound kinds: 1 surf, 2 popo0, 3 popo1, 4 di, 5 Button, 6 toolbar, 7 click.
// Kind 4 plays also when enabled is 0. 0 when nothing was played.
int playSound(int kind, int enabled);

// Wheel scrolling of a document window: a notch over the grid scrolls
// wheelLines rows (the system's setting, at most the visible rows); with
// only the middle button held it scrolls one column. Over anything else of
// the window the wheel does nothing. The wheel never reaches the window's own
// handling.
class WheelHook : public QObject {
    Q_OBJECT
public:
    WheelHook(QWidget* window, WheelTarget* target);
    ~WheelHook() override;
    int wheelLines() const { return m_wheelLines; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    WheelTarget* m_target;
    int m_wheelLines = 3;
};

// hookWheel: subclasses a document window for the wheel; unhookWheel gives it back.
void hookWheel(QWidget* window, WheelTarget* target);
void unhookWheel(QWidget* window);

} // namespace velk6
