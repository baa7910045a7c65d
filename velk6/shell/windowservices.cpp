/*
 * Gives the shell's windows separate helpers over Qt widgets. Both file dialogs share one private
 * function that turns the filter text into Qt name filters. Measured list widths are kept on the
 * list items and the scroll extent in a property of the list, so no table is needed here. For the
 * wheel, hookWheel hangs a filter object on a window, which turns wheel events into calls on its
 * WheelTarget until unhookWheel deletes it or the window goes.
 */
#include "velk6/shell/windowservices.h"

#include "velk6/shell/velk6app.h"
#include "common/filefilters.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/widgets/savedialog.h"
#include "platform/winui/widgets/sound.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWheelEvent>

namespace velk6 {

void setMenuBitmap(QMainWindow& form, int menuIndex, int itemIndex, const QIcon& bitmap)
{
    const QList<QAction*> menus = form.menuBar()->actions();
    if (menuIndex < 0 || menuIndex >= menus.size() || !menus[menuIndex]->menu())
        return;
    int position = 0;
    for (QAction* item : menus[menuIndex]->menu()->actions()) {
        if (!item->isVisible())
            continue;
        // The counter moves on for each visible entry, so with A, a hidden B and C, itemIndex 1
        // reaches C. An index that matches no visible entry changes nothing.
        if (position++ == itemIndex) {
            item->setIcon(bitmap);
            return;
        }
    }
}

namespace {

// Where a list line keeps its measured width: font key, text, width.
constexpr int kMeasuredRole = Qt::UserRole + 71;

QString fileDialog(bool save, QWidget* form, const QString& filter, const QString& title, const QString& folder)
{
    const QStringList filters = common::qtNameFilters(filter);
    // value(0) gives an empty text for an empty filter list, where indexing would assert.
    QString selected = filters.value(0);
    const QString start = folder.isEmpty() ? winui::programFolder() : folder;
    const QString path = save ? winui::getSaveFileName(form, title, start, filters, &selected,
                                                       common::kFilterOptions | QFileDialog::DontConfirmOverwrite)
                              : QFileDialog::getOpenFileName(form, title, start, filters.join(QStringLiteral(";;")), &selected,
                                                             common::kFilterOptions);
    return path.trimmed();
}

} // namespace

QString openFileDialog(QWidget* form, const QString& filter, const QString& title, const QString& folder)
{
    return fileDialog(false, form, filter, title, folder);
}

QString saveFileDialog(QWidget* form, const QString& filter, const QString& title, const QString& folder)
{
    return fileDialog(true, form, filter, title, folder);
}

int listTextWidth(QListWidget* list, int index)
{
    if (!list)
        return 0;
    if (QWidget* parent = list->window(); parent && parent != list)
        parent->setFont(list->font());
    const QFontMetrics metrics(list->font());
    // Each line is measured once for its text in the list's font (a line
    // keeps the width found with them); the message list asks for its widest
    // line at every line added.
    const QString fontKey = list->font().key();
    auto width = [&](int i) {
        QListWidgetItem* item = list->item(i);
        const QString text = item->text();
        const QVariantList kept = item->data(kMeasuredRole).toList();
        if (kept.size() == 3 && kept[0].toString() == fontKey && kept[1].toString() == text)
            return kept[2].toInt();
        const int w = metrics.horizontalAdvance(text) + 8;
        // Storing the width makes the list emit itemChanged, so a slot on that signal also runs
        // for a mere measurement.
        item->setData(kMeasuredRole, QVariantList {fontKey, text, w});
        return w;
    };
    // Any negative index asks for the widest line; one past the end gives 0.
    if (index >= 0)
        return index < list->count() ? width(index) : 0;
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, width(i));
    return widest;
}

void setHorizontalExtent(QListWidget* list, int width)
{
    if (!list)
        return;
    // The view scrolls over its widest line by itself; the extent is kept for
    // the window that asks for it.
    list->setProperty("horizontalExtent", width);
}

int horizontalExtent(const QListWidget* list)
{
    // A property not yet set reads as an invalid QVariant, whose toInt gives 0.
    return list ? list->property("horizontalExtent").toInt() : 0;
}

int playSound(int kind, int enabled)
{
    static const char* const kFiles[8] = {"", "surf.wav", "popo0.wav", "popo1.wav", "di.wav",
                                          "Button.wav", "toolbar.wav", "click.wav"};
    if (kind != 4 && enabled == 0)
        return 0;
    // Keeps kind within the entries of kFiles before it is used as an index.
    if (kind < 1 || kind > 7)
        return 0;
    return winui::sound::playWave(winui::programFile(QString::fromLatin1(kFiles[kind]))) ? 1 : 0;
}

WheelHook::WheelHook(QWidget* window, WheelTarget* target) : QObject(window), m_window(window), m_target(target)
{
    m_wheelLines = QApplication::wheelScrollLines();
    // Capped once, at hooking: a setting of 3 lines over 2 visible rows stays 2 for the life of
    // the hook.
    if (m_wheelLines > m_target->visibleRows())
        m_wheelLines = m_target->visibleRows();
    window->installEventFilter(this);
    // A child under the pointer gets the wheel event first, so children need the filter too. Only
    // those present now get it, so build the window before hooking it.
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Qt drops a destroyed filter object from the objects it watched, so nothing is removed by hand.
WheelHook::~WheelHook() = default;

bool WheelHook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The event's position is relative to the watched widget, while gridRect is compared in the
    // window's coordinates.
    const QPoint at = widget ? widget->mapTo(m_window, wheel->position().toPoint()) : wheel->position().toPoint();
    if (!m_target->gridRect().contains(at))
        return true;
    const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
    // Only the sign of delta counts: 120 with m_wheelLines 3 calls scroll(0, -3), and -120 with
    // just the middle button held calls scroll(1, 0). Any key or further button held means rows
    // again.
    if (wheel->buttons() == Qt::MiddleButton && wheel->modifiers() == Qt::NoModifier)
        m_target->scroll(delta > 0 ? -1 : 1, 0);
    else
        m_target->scroll(0, delta > 0 ? -m_wheelLines : m_wheelLines);
    if (m_target->rangeFrame())
        m_target->reDrawRange();
    return true;
}

void hookWheel(QWidget* window, WheelTarget* target)
{
    // The window owns the hook as its QObject parent; the target is only pointed to and must
    // outlive the hook.
    if (window && target)
        new WheelHook(window, target);
}

void unhookWheel(QWidget* window)
{
    if (!window)
        return;
    // Direct children only, so hooks of windows nested inside this one stay. findChildren returns
    // its own list, which the deletions do not disturb.
    for (WheelHook* hook : window->findChildren<WheelHook*>(QString(), Qt::FindDirectChildrenOnly))
        delete hook;
}

} // namespace velk6
