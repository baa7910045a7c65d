/*
 * Places a window before it is shown and carries the owner's frame as text between two programs.
 * ownerFrameText writes what parseOwnerFrame reads, so the two must keep the same order. A missing
 * or malformed frame gives no value, and the window is then centred on the primary screen.
 */
#include "common/companionplace.h"

#include "platform/winui/widgets/onscreen.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QWidget>

namespace common {

namespace {

void centreIn(QWidget& window, std::optional<QRect> around)
{
    const QScreen* screen = around ? QGuiApplication::screenAt(around->center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    if (!around)
        around = room;
    // A window that was given a size keeps it; any other takes its size from its content first, as
    // the centring needs the final size.
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    QRect frame(QPoint(), window.size());
    frame.moveCenter(around->center());
    window.move(winui::frameInside(frame, room).topLeft());
}

} // namespace

QByteArray ownerFrameText(const QRect& frame)
{
    return QByteArray::number(frame.left()) + ',' + QByteArray::number(frame.top()) + ','
        + QByteArray::number(frame.width()) + ',' + QByteArray::number(frame.height());
}

std::optional<QRect> parseOwnerFrame(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split(',');
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // An empty or negative size counts as no frame.
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

void centreOnOwner(QWidget& window) { centreIn(window, parseOwnerFrame(qgetenv(ownerFrameVariable))); }

void centreOnScreen(QWidget& window) { centreIn(window, std::nullopt); }

} // namespace common
