// velkprobe: a Qt generic plugin a test loads into a program it runs as a real
// process (QT_QPA_GENERIC_PLUGINS=velkprobe, QT_PLUGIN_PATH naming the folder
// above generic/). It only looks: on the local socket named by
// VELK_PROBE_SOCKET it answers one-line questions with one line of JSON
// telling what the windows show and where on the screen things are, so the
// test can aim its X events and check what the program shows. It never sends
// an event, calls a handler or changes a widget.
//
//   windows                  the visible top-level windows, the active and
//                            the modal one (title, class, texts, buttons,
//                            native window id)
//   widgets <objectName>     every visible widget of that name: class, text,
//                            enabled, global rectangle
//   action <name>            an action by object name or shown text: in the
//                            visible menus, menu bar and toolbars enabled,
//                            checked and its global rectangle; elsewhere its
//                            state only (shown false)
//   grid                     the active document window's grid: current cell,
//                            headers, rows, the current row's texts, the rows
//                            in view with their texts, the texts as shown,
//                            where they stand and the cells cut at an edge,
//                            the columns in view, the selected rows, the
//                            text of the cell editor open, and the
//                            key column's rows beside the first split's
//                            while it is shown
//   cell <row> <column>      global rectangle of a cell of that grid
//   rowheader <row>          global rectangle of a row's header
//   items                    the rows of the open pop-up's list: text,
//                            global rectangle
//   entry                    the entry bar's visible items: caption, text,
//                            placeholder, read-only, global rectangle of
//                            the cell and of the room the caption's text
//                            is drawn in
//   at <x> <y>               the widget at that point of the screen
//   cut                      the visible controls not whole on the screen
//                            or inside their window
//   tabs <objectName>        the first visible tab bar of that name: its
//                            tabs' texts and global rectangles, the current
//   lines <objectName>       the lines of every list of that name, shown or
//                            not (velk6's message list: List1)
//   button <text>            the first visible button whose caption begins
//                            with the text
//   focus                    the focus widget
//   grab <file>              the whole screen into a PNG
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetricsF>
#include <QListView>
#include <QListWidget>
#include <QApplication>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>

namespace {

QJsonObject rectOf(const QRect& r)
{
    return {{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()}, {QStringLiteral("w"), r.width()},
            {QStringLiteral("h"), r.height()}};
}

QRect globalRect(const QWidget* w, const QRect& local)
{
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

QString textOf(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (w->isWindow())
        return w->windowTitle();
    return QString();
}

QJsonObject widgetFacts(const QWidget* w)
{
    QJsonObject o{{QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
                  {QStringLiteral("name"), w->objectName()},
                  {QStringLiteral("text"), textOf(w)},
                  {QStringLiteral("enabled"), w->isEnabled()},
                  {QStringLiteral("rect"), rectOf(globalRect(w, w->rect()))}};
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable())
        o[QStringLiteral("checked")] = b->isChecked();
    return o;
}

QJsonObject windowFacts(QWidget* w)
{
    QJsonObject o = widgetFacts(w);
    o[QStringLiteral("title")] = w->windowTitle();
    // The window with the frame the window manager put round it.
    o[QStringLiteral("frame")] = rectOf(w->frameGeometry());
    // The native window, for the window manager's view of it (xprop).
    o[QStringLiteral("window")] = QString::number(w->internalWinId());
    QJsonArray texts;
    if (auto* box = qobject_cast<QMessageBox*>(w))
        texts.append(box->text());
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty())
            texts.append(l->text());
    o[QStringLiteral("texts")] = texts;
    QJsonArray buttons;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible())
            buttons.append(widgetFacts(b));
    o[QStringLiteral("buttons")] = buttons;
    return o;
}

// The document window in front: the active MDI child, else the first one.
QWidget* frontDocument()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* area = top->findChild<QMdiArea*>()) {
            if (QMdiSubWindow* sub = area->activeSubWindow())
                return sub;
            const auto subs = area->subWindowList();
            if (!subs.isEmpty())
                return subs.first();
        }
    return nullptr;
}

// The split of the front document's grid that holds the current cell.
QTableView* frontGrid()
{
    QWidget* doc = frontDocument();
    if (!doc)
        return nullptr;
    QTableView* first = nullptr;
    for (QTableView* v : doc->findChildren<QTableView*>()) {
        if (!v->isVisible() || !v->objectName().startsWith(QStringLiteral("Split")))
            continue;
        if (v->hasFocus())
            return v;
        if (!first)
            first = v;
    }
    return first;
}

// The key column of the front document's first split while it is shown:
// where it stands, the keys of the rows it draws and where, and the rows of
// the split beside it at the same places.
QJsonValue keyColumnFacts()
{
    QWidget* doc = frontDocument();
    QTableView* key = doc ? doc->findChild<QTableView*>(QStringLiteral("keyColumn")) : nullptr;
    if (!key || !key->isVisible())
        return QJsonValue();
    auto* host = qobject_cast<QTableView*>(key->parentWidget());
    QJsonArray rows, beside;
    const QAbstractItemModel* m = key->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const int top = key->rowViewportPosition(r);
        if (top + key->rowHeight(r) <= 0 || top >= key->viewport()->height())
            continue;
        rows.append(QJsonObject{{QStringLiteral("row"), r},
                                {QStringLiteral("text"), m->index(r, 0).data().toString()},
                                {QStringLiteral("y"), key->viewport()->mapToGlobal(QPoint(0, top)).y()},
                                {QStringLiteral("h"), key->rowHeight(r)}});
    }
    if (host)
        for (int r = 0; r < host->model()->rowCount(); ++r) {
            const int top = host->rowViewportPosition(r);
            if (top + host->rowHeight(r) <= 0 || top >= host->viewport()->height())
                continue;
            beside.append(QJsonObject{{QStringLiteral("row"), r},
                                      {QStringLiteral("y"), host->viewport()->mapToGlobal(QPoint(0, top)).y()},
                                      {QStringLiteral("h"), host->rowHeight(r)}});
        }
    return QJsonObject{{QStringLiteral("rect"), rectOf(globalRect(key->viewport(), key->viewport()->rect()))},
                       {QStringLiteral("rows"), rows},
                       {QStringLiteral("split"), beside},
                       {QStringLiteral("splitViewport"),
                        host ? rectOf(globalRect(host->viewport(), host->viewport()->rect())) : QJsonObject()}};
}

QJsonObject gridFacts()
{
    QTableView* v = frontGrid();
    if (!v)
        return {{QStringLiteral("none"), true}};
    QAbstractItemModel* m = v->model();
    const QModelIndex cur = v->currentIndex();
    QJsonArray headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers.append(m->headerData(c, Qt::Horizontal).toString());
    QJsonArray row;
    if (cur.isValid())
        for (int c = 0; c < m->columnCount(); ++c)
            row.append(m->index(cur.row(), c).data().toString());
    QJsonArray rows;
    const QFontMetrics shownFonts(v->font());
    const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
    for (int r = 0; r < m->rowCount(); ++r) {
        const int top = v->rowViewportPosition(r);
        if (v->isRowHidden(r) || top < 0 || top >= v->viewport()->height())
            continue;
        QJsonArray texts, shown;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString text = m->index(r, c).data().toString();
            texts.append(text);
            // As the cell draws it: cut with "…" to the column's width
            // less the style's text margins; a number that does not fit is
            // "#" all over.
            const int room = v->columnWidth(c) - (v->showGrid() ? 1 : 0) - 2 * margin;
            // A number whose cell the right edge cuts shows only when the
            // part in view holds it whole.
            const int cellLeft = v->columnViewportPosition(c);
            const int roomInView = v->viewport()->width() - cellLeft - 2 * margin;
            const bool cutByEdge = cellLeft + v->columnWidth(c) > v->viewport()->width();
            static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([Ee][+-]?\\d+)?$"));
            if (v->isColumnHidden(c))
                shown.append(QString());
            else if (number.match(text).hasMatch() && QFontMetricsF(v->font()).horizontalAdvance(text) > room)
                shown.append(QString(qsizetype(std::max(0.0, room / QFontMetricsF(v->font()).horizontalAdvance(u'#'))), u'#'));
            else if (number.match(text).hasMatch() && cutByEdge && QFontMetricsF(v->font()).horizontalAdvance(text) > roomInView)
                shown.append(QString());
            else
                shown.append(shownFonts.elidedText(text, Qt::ElideRight, room));
        }
        // The columns of the row whose cells stand partly in view: cut at
        // the left (under the key column or the record selectors) or at the
        // right edge of the rows' room.
        QJsonArray cutLeft, cutRight;
        const QTableView* key = v->findChild<QTableView*>(QStringLiteral("keyColumn"), Qt::FindDirectChildrenOnly);
        const int left = key && key->isVisible() ? key->geometry().right() + 1 - v->viewport()->geometry().left() : 0;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QRect cell = v->visualRect(m->index(r, c));
            if (cell.isEmpty() || cell.right() < left || cell.left() >= v->viewport()->width())
                continue;
            if (cell.left() < left)
                cutLeft.append(c);
            else if (cell.right() >= v->viewport()->width())
                cutRight.append(c);
        }
        rows.append(QJsonObject{{QStringLiteral("row"), r},
                                {QStringLiteral("texts"), texts},
                                {QStringLiteral("shown"), shown},
                                {QStringLiteral("cutLeft"), cutLeft},
                                {QStringLiteral("cutRight"), cutRight},
                                {QStringLiteral("y"), v->viewport()->mapToGlobal(QPoint(0, top)).y()},
                                {QStringLiteral("h"), v->rowHeight(r)}});
    }
    // The columns whose cells are wholly in view.
    QJsonArray shownColumns;
    const int anyRow = cur.isValid() ? cur.row() : 0;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QRect vr = v->visualRect(m->index(anyRow, c));
        if (!vr.isEmpty() && vr.left() >= 0 && vr.right() < v->viewport()->width())
            shownColumns.append(c);
    }
    QJsonObject o{{QStringLiteral("row"), cur.row()},
                  {QStringLiteral("shownColumns"), shownColumns},
                  {QStringLiteral("column"), cur.column()},
                  {QStringLiteral("rows"), m->rowCount()},
                  {QStringLiteral("headers"), headers},
                  {QStringLiteral("current"), row},
                  {QStringLiteral("visible"), rows},
                  {QStringLiteral("editing"), QApplication::focusWidget() && v->viewport()->isAncestorOf(QApplication::focusWidget())},
                  {QStringLiteral("focus"), v->hasFocus()},
                  {QStringLiteral("rect"), rectOf(globalRect(v, v->rect()))},
                  {QStringLiteral("viewport"), rectOf(globalRect(v->viewport(), v->viewport()->rect()))}};
    o[QStringLiteral("keyColumn")] = keyColumnFacts();
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()); editor && v->viewport()->isAncestorOf(editor))
        o[QStringLiteral("editText")] = editor->text();
    QJsonArray selected;
    if (v->selectionModel())
        for (const QModelIndex& i : v->selectionModel()->selectedRows())
            selected.append(i.row());
    o[QStringLiteral("selectedRows")] = selected;
    return o;
}

QJsonObject cellRect(int row, int column, bool header)
{
    QTableView* v = frontGrid();
    if (!v)
        return {{QStringLiteral("none"), true}};
    const QModelIndex i = v->model()->index(row, column);
    if (header) {
        QHeaderView* h = v->verticalHeader();
        const QRect r(0, h->sectionViewportPosition(row), h->width(), h->sectionSize(row));
        return {{QStringLiteral("rect"), rectOf(globalRect(h->viewport(), r))}};
    }
    return {{QStringLiteral("rect"), rectOf(globalRect(v->viewport(), v->visualRect(i)))}};
}

QJsonObject entryFacts()
{
    QJsonArray items;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QLineEdit* text : top->findChildren<QLineEdit*>()) {
            const QString name = text->objectName();
            if (!text->isVisible() || !name.startsWith(QStringLiteral("Text1(")))
                continue;
            QString caption;
            QRect captionRoom;
            if (auto* label = text->parentWidget()->findChild<QLabel*>(QStringLiteral("Label1(") + name.mid(6),
                                                                       Qt::FindDirectChildrenOnly)) {
                caption = label->text().trimmed();
                captionRoom = globalRect(label, label->contentsRect());
            }
            items.append(QJsonObject{{QStringLiteral("caption"), caption},
                                     {QStringLiteral("text"), text->text()},
                                     {QStringLiteral("name"), name},
                                     {QStringLiteral("enabled"), text->isEnabled()},
                                     {QStringLiteral("focus"), text->hasFocus()},
                                     {QStringLiteral("placeholder"), text->placeholderText()},
                                     {QStringLiteral("readOnly"), text->isReadOnly()},
                                     {QStringLiteral("captionRoom"), rectOf(captionRoom)},
                                     {QStringLiteral("rect"), rectOf(globalRect(text, text->rect()))}});
        }
    }
    return {{QStringLiteral("items"), items}};
}

QJsonObject actionFacts(const QString& name)
{
    auto matches = [&](const QAction* a) {
        return a->objectName() == name || QString(a->text()).remove(u'&') == name;
    };
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QWidget*> holders{top};
        holders += top->findChildren<QWidget*>();
        for (QWidget* w : holders) {
            if (!w->isVisible())
                continue;
            for (QAction* a : w->actions()) {
                if (!matches(a) || a->isSeparator())
                    continue;
                QRect r;
                if (auto* menu = qobject_cast<QMenu*>(w))
                    r = globalRect(menu, menu->actionGeometry(a));
                else if (auto* bar = qobject_cast<QMenuBar*>(w))
                    r = globalRect(bar, bar->actionGeometry(a));
                else if (auto* tools = qobject_cast<QToolBar*>(w)) {
                    if (QWidget* b = tools->widgetForAction(a))
                        r = globalRect(b, b->rect());
                } else
                    continue;
                if (r.isEmpty())
                    continue;
                return {{QStringLiteral("found"), true},
                        {QStringLiteral("shown"), true},
                        {QStringLiteral("enabled"), a->isEnabled()},
                        {QStringLiteral("checked"), a->isChecked()},
                        {QStringLiteral("text"), a->text()},
                        {QStringLiteral("rect"), rectOf(r)}};
            }
        }
    }
    // Not shown: its state only.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAction* a : top->findChildren<QAction*>())
            if (matches(a) && !a->isSeparator())
                return {{QStringLiteral("found"), true},
                        {QStringLiteral("shown"), false},
                        {QStringLiteral("enabled"), a->isEnabled()},
                        {QStringLiteral("checked"), a->isChecked()},
                        {QStringLiteral("text"), a->text()}};
    return {{QStringLiteral("found"), false}};
}

QJsonObject answer(const QString& line)
{
    const QString command = line.section(u' ', 0, 0);
    const QString rest = line.section(u' ', 1);
    if (command == QStringLiteral("windows")) {
        QJsonArray tops;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                tops.append(windowFacts(w));
        QJsonObject o{{QStringLiteral("windows"), tops}};
        if (QWidget* modal = QApplication::activeModalWidget())
            o[QStringLiteral("modal")] = windowFacts(modal);
        if (QWidget* popup = QApplication::activePopupWidget())
            o[QStringLiteral("popup")] = widgetFacts(popup);
        if (QWidget* active = QApplication::activeWindow())
            o[QStringLiteral("active")] = widgetFacts(active);
        return o;
    }
    if (command == QStringLiteral("widgets")) {
        QJsonArray found;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (top->objectName() == rest)
                found.append(widgetFacts(top));
            for (QWidget* w : top->findChildren<QWidget*>(rest))
                if (w->isVisible())
                    found.append(widgetFacts(w));
        }
        return {{QStringLiteral("widgets"), found}};
    }
    if (command == QStringLiteral("lines")) {
        QJsonArray lines;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QListWidget* list : top->findChildren<QListWidget*>(rest))
                for (int i = 0; i < list->count(); ++i)
                    lines.append(list->item(i)->text());
        return {{QStringLiteral("lines"), lines}};
    }
    if (command == QStringLiteral("button")) {
        // The first visible button whose caption, without its "&", begins
        // with the text.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text().remove(u'&').startsWith(rest))
                    return widgetFacts(b);
        }
        return {};
    }
    if (command == QStringLiteral("cut")) {
        // The visible controls of the visible windows that do not stand
        // whole on the screen or inside their window.
        QJsonArray cut;
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect shown = screen ? screen->geometry() : QRect();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            const QRect window = globalRect(top, top->rect());
            QList<QWidget*> parts{top};
            for (QWidget* w : top->findChildren<QWidget*>())
                if (w->isVisibleTo(top) && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
                                            || qobject_cast<QComboBox*>(w) || qobject_cast<QLabel*>(w)
                                            || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabBar*>(w)))
                    parts << w;
            for (QWidget* w : parts) {
                const QRect r = globalRect(w, w->rect());
                if (!shown.contains(r) || (w != top && !window.contains(r))) {
                    QJsonObject o = widgetFacts(w);
                    o[QStringLiteral("window")] = top->windowTitle();
                    cut.append(o);
                }
            }
        }
        return {{QStringLiteral("cut"), cut}};
    }
    if (command == QStringLiteral("at")) {
        QWidget* w = QApplication::widgetAt(rest.section(u' ', 0, 0).toInt(), rest.section(u' ', 1, 1).toInt());
        return w ? widgetFacts(w) : QJsonObject{{QStringLiteral("none"), true}};
    }
    if (command == QStringLiteral("tabs")) {
        // The first visible tab bar of that name: its tabs and the current one.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (QTabBar* bar : top->findChildren<QTabBar*>(rest)) {
                if (!bar->isVisible())
                    continue;
                QJsonArray tabs;
                for (int i = 0; i < bar->count(); ++i)
                    tabs.append(QJsonObject{{QStringLiteral("text"), bar->tabText(i)},
                                            {QStringLiteral("rect"), rectOf(globalRect(bar, bar->tabRect(i)))}});
                QJsonObject o = widgetFacts(bar);
                o[QStringLiteral("tabs")] = tabs;
                o[QStringLiteral("current")] = bar->currentIndex();
                return o;
            }
        }
        return {};
    }
    if (command == QStringLiteral("action"))
        return actionFacts(rest);
    if (command == QStringLiteral("grid"))
        return gridFacts();
    if (command == QStringLiteral("cell") || command == QStringLiteral("rowheader"))
        return cellRect(rest.section(u' ', 0, 0).toInt(), rest.section(u' ', 1, 1).toInt(),
                        command == QStringLiteral("rowheader"));
    if (command == QStringLiteral("items")) {
        // The rows of the list of the open pop-up (a combo box's list).
        QJsonArray items;
        if (QWidget* popup = QApplication::activePopupWidget())
            if (auto* list = popup->findChild<QListView*>())
                for (int r = 0; r < list->model()->rowCount(); ++r) {
                    const QModelIndex i = list->model()->index(r, list->modelColumn());
                    items.append(QJsonObject{{QStringLiteral("text"), i.data().toString()},
                                             {QStringLiteral("rect"), rectOf(globalRect(list->viewport(), list->visualRect(i)))}});
                }
        return {{QStringLiteral("items"), items}};
    }
    if (command == QStringLiteral("sheetcell")) {
        // A cell of the first visible sheet view (a preview's or a
        // workbook window's): its text, where it lies and where the view
        // shows cells, on the screen.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (QTableView* t : top->findChildren<QTableView*>(QStringLiteral("sheetTable"))) {
                if (!t->isVisible())
                    continue;
                const QModelIndex i = t->model()->index(rest.section(u' ', 0, 0).toInt(), rest.section(u' ', 1, 1).toInt());
                QJsonObject o = widgetFacts(t);
                o[QStringLiteral("text")] = i.data().toString();
                o[QStringLiteral("cell")] = rectOf(globalRect(t->viewport(), t->visualRect(i)));
                o[QStringLiteral("viewport")] = rectOf(globalRect(t->viewport(), t->viewport()->rect()));
                return o;
            }
        }
        return {};
    }
    if (command == QStringLiteral("entry"))
        return entryFacts();
    if (command == QStringLiteral("focus")) {
        QWidget* f = QApplication::focusWidget();
        return f ? widgetFacts(f) : QJsonObject{{QStringLiteral("none"), true}};
    }
    if (command == QStringLiteral("grab")) {
        QScreen* screen = QGuiApplication::primaryScreen();
        return {{QStringLiteral("saved"), screen && screen->grabWindow(0).save(rest, "PNG")}};
    }
    return {{QStringLiteral("error"), QStringLiteral("unknown question")}};
}

class Probe : public QObject {
public:
    Probe()
    {
        // Answers only once the widgets exist, from the event loop.
        QTimer::singleShot(0, this, [this] {
            QString name = qEnvironmentVariable("VELK_PROBE_SOCKET");
            if (name.isEmpty())
                return;
            // A program started by the probed one (a companion of velk6)
            // answers beside it, on the name followed by its own.
            const QString owner = qEnvironmentVariable("VELK_PROBE_PROGRAM");
            if (!owner.isEmpty() && owner != QCoreApplication::applicationName())
                name += u'.' + QCoreApplication::applicationName();
            QLocalServer::removeServer(name);
            m_server.listen(name);
        });
        QObject::connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                    while (s->canReadLine()) {
                        const QString line = QString::fromUtf8(s->readLine()).trimmed();
                        s->write(QJsonDocument(answer(line)).toJson(QJsonDocument::Compact) + '\n');
                        s->flush();
                    }
                });
            }
        });
    }

private:
    QLocalServer m_server;
};

} // namespace

class ProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
public:
    QObject* create(const QString& name, const QString&) override
    {
        return name.compare(QStringLiteral("velkprobe"), Qt::CaseInsensitive) == 0 ? new Probe : nullptr;
    }
};

#include "probe.moc"
