/*
 * Keeps the mark's state in two dynamic properties of the line edit itself, so that the functions
 * here need no list of marked boxes.
 */
#include "velk6/entrybar/unreadmark.h"

#include <QLineEdit>
#include <QString>

namespace velk6::entrybar {

namespace {
constexpr char kMarked[] = "unreadMark";
constexpr char kLockedBefore[] = "lockedUnderMark";
} // namespace

void showUnreadMark(QLineEdit* box, const QString& mark, const QString& tip)
{
    if (!box)
        return;
    // Only the first showing saves the read-only state. A repeated one would save the mark's own
    // lock, and the box would stay locked after clearing.
    if (!showsUnreadMark(box)) {
        box->setProperty(kLockedBefore, box->isReadOnly());
        box->setProperty(kMarked, true);
    }
    box->clear();
    box->setPlaceholderText(mark);
    box->setToolTip(tip);
    box->setReadOnly(true);
}

void clearUnreadMark(QLineEdit* box)
{
    if (!showsUnreadMark(box))
        return;
    box->setProperty(kMarked, false);
    box->setPlaceholderText(QString());
    box->setReadOnly(box->property(kLockedBefore).toBool());
}

bool showsUnreadMark(const QLineEdit* box) { return box && box->property(kMarked).toBool(); }

void setBoxLocked(QLineEdit* box, bool locked)
{
    if (!box)
        return;
    // A change under the mark is only noted; clearUnreadMark applies it.
    if (showsUnreadMark(box))
        box->setProperty(kLockedBefore, locked);
    else
        box->setReadOnly(locked);
}

} // namespace velk6::entrybar
