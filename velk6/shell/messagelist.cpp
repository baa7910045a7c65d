#include "velk6/shell/messagelist.h"

#include "platform/text/clock.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"

#include <QListWidget>

namespace velk6 {

namespace {
constexpr int maxLines = 50;
const QString kStar = QStringLiteral("★");
} // namespace

QString messageSeparator()
{
    return QString(84, QLatin1Char('-'));
}

void messageListAdd(const QString& text, const QString& value)
{
    Velk6App* a = Velk6App::instance();
    if (!a || text.isEmpty())
        return;
    const int cur = a->services.documents->currentSlot();
    if (cur <= 0)
        return;
    messageListAdd(a->services.grid->messageList(cur), text, value);
}

void messageListAdd(QListWidget* list, const QString& text, const QString& value)
{
    if (!list || text.isEmpty())
        return;
    int last = list->count() - 1;
    if (text == QLatin1String("-")) {
        if (last >= 0 && list->item(last)->text() == messageSeparator())
            return;
        list->addItem(messageSeparator());
        return;
    }

    if (last >= 0 && list->item(last)->text().startsWith(text))
        delete list->takeItem(last);

    // The trailing block of ★ lines, from the old last position upwards; the
    // first line of the list is never part of it.
    const QString line = text + value;
    bool repeated = false;
    for (int i = last; i >= 1; --i) {
        if (i >= list->count())
            break;
        const QString existing = list->item(i)->text();
        if (!existing.contains(kStar))
            break;
        if (existing == line) {
            repeated = true;
            break;
        }
    }
    if (!repeated) {
        const QString stamped = text.contains(kStar)
            ? line
            : line + QLatin1Char('(') + text::clock::now().time().toString(QStringLiteral("H:mm:ss")) + QLatin1Char(')');
        list->addItem(stamped);
        if (list->count() > maxLines)
            delete list->takeItem(0);
        list->setCurrentRow(list->count() - 1);
    }
    setHorizontalExtent(list, listTextWidth(list, -1));
}

} // namespace velk6
