#include "velk6/tablewindow/recordgrid.h"
#include "platform/winui/widgets/windowend.h"
#include "velk6/tablewindow/recordgriddelegate.h"

#include "common/msgbox.h"
#include "platform/winui/twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tablewindow {

// ---- GridView ---------------------------------------------------------------------------

namespace {

// A split's headers: the column captions along the top and the record
// selectors down the left. The view asks a header for the room of up to 200
// sections each time it lays out its geometry; every record selector is
// alike (no text), and a caption asks for the same room each time, so the
// room a text asks for is measured once and kept until the header's font,
// its style or its sort mark changes. A section the model gives a font, a
// picture or a size of its own is measured each time, as by any header.
class MeasuredHeader : public QHeaderView {
public:
    MeasuredHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent)
    {
        // As the table view's own headers.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    // Room added beside the record selectors, where the key column stands
    // while the split is scrolled sideways.
    void setExtraWidth(int px)
    {
        if (m_extra != px) {
            m_extra = px;
            updateGeometry();
        }
    }
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        if (orientation() == Qt::Vertical && m_extra > 0)
            s.setWidth(std::max(s.width(), minimumWidth()) + m_extra);
        return s;
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QAbstractItemModel* m = model();
        if (!m)
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        for (const int role : {int(Qt::SizeHintRole), int(Qt::FontRole), int(Qt::DecorationRole)})
            if (m->headerData(logicalIndex, orientation(), role).isValid())
                return QHeaderView::sectionSizeFromContents(logicalIndex);
        // The font and the style are asked each time: a change reaches the
        // header's viewport, which lays the view out anew, before the header.
        if (m_sortShown != isSortIndicatorShown() || m_style != style() || m_font != font()) {
            m_sizes.clear();
            m_sortShown = isSortIndicatorShown();
            m_style = style();
            m_font = font();
        }
        const QString text = m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        auto it = m_sizes.constFind(text);
        if (it == m_sizes.constEnd())
            it = m_sizes.insert(text, QHeaderView::sectionSizeFromContents(logicalIndex));
        return it.value();
    }

private:
    mutable QHash<QString, QSize> m_sizes;
    mutable bool m_sortShown = false;
    mutable const QStyle* m_style = nullptr;
    mutable QFont m_font;
    int m_extra = 0;
};

} // namespace

// The key column of the first split while it is scrolled sideways: column 0
// of the split's model and selection, in the split's look, its rows
// scrolled with the split's. It never takes the focus: a press on it shows
// the split from its first column and goes to the split there, so the
// current cell, the selection and the editing are the split's own.
class KeyColumn : public QTableView {
public:
    KeyColumn(RecordGrid& grid, GridView& host) : QTableView(&host), m_host(host), m_hostViewport(host.viewport())
    {
        setObjectName(QStringLiteral("keyColumn"));
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        verticalHeader()->hide();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setWordWrap(false);
        horizontalHeader()->setHighlightSections(false);
        setModel(host.model());
        setSelectionModel(host.selectionModel());
        setItemDelegate(new RecordGridDelegate(grid, this));
        viewport()->installEventFilter(this);
        horizontalHeader()->viewport()->installEventFilter(this);
        connect(host.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { alignRows(); });
        // The split paints what changed; so does its key column.
        m_hostViewport->installEventFilter(this);
        hide();
    }

    // Over the record selectors' right part, width wide, the split's rows
    // and look. The rows are the split's own: as high (no minimum of the key
    // pane's header holds them apart), scrolled to the same offset, the
    // viewport as high and at the same height on the screen. Where they
    // cannot be the same, the key column is not shown.
    void follow(int width)
    {
        if (width <= 0) {
            hide();
            return;
        }
        setFont(m_host.font());
        setPalette(m_host.palette());
        QHeaderView* head = horizontalHeader();
        const QHeaderView* hostHead = m_host.horizontalHeader();
        head->setFont(hostHead->font());
        head->setFixedHeight(hostHead->height());
        QHeaderView* rows = verticalHeader();
        rows->setSectionResizeMode(QHeaderView::Fixed);
        rows->setMinimumSectionSize(1);
        rows->setDefaultSectionSize(m_host.verticalHeader()->defaultSectionSize());
        setShowGrid(m_host.showGrid());
        for (int c = 1; c < model()->columnCount(); ++c)
            setColumnHidden(c, true);
        setColumnHidden(0, false);
        setColumnWidth(0, width);
        const QRect vp = m_host.viewport()->geometry();
        setGeometry(vp.left() - width, hostHead->geometry().top(), width, vp.bottom() + 1 - hostHead->geometry().top());
        updateGeometries();
        alignRows();
        if (!inLine()) {
            hide();
            return;
        }
        show();
        raise();
    }

    // The rows stand where the split's stand: the same offset, whatever
    // scroll range the key column's own size gives.
    void alignRows()
    {
        const QScrollBar* hostBar = m_host.verticalScrollBar();
        QScrollBar* bar = verticalScrollBar();
        bar->setRange(hostBar->minimum(), hostBar->maximum());
        bar->setValue(hostBar->value());
        if (verticalHeader()->offset() != m_host.verticalHeader()->offset()) {
            verticalHeader()->setOffset(m_host.verticalHeader()->offset());
            viewport()->update();
        }
    }

    // Every row of the key column at the height of the split's same row.
    bool inLine() const
    {
        const QHeaderView* mine = verticalHeader();
        const QHeaderView* theirs = m_host.verticalHeader();
        return mine->defaultSectionSize() == theirs->defaultSectionSize() && mine->count() == theirs->count()
               && mine->offset() == theirs->offset() && viewport()->height() == m_host.viewport()->height()
               && viewport()->mapToGlobal(QPoint(0, 0)).y() == m_host.viewport()->mapToGlobal(QPoint(0, 0)).y()
               && (theirs->count() == 0
                   || (mine->sectionSize(0) == theirs->sectionSize(0)
                       && mine->sectionPosition(theirs->count() - 1) == theirs->sectionPosition(theirs->count() - 1)));
    }

protected:
    // Its own layout (a resize, rows read in) keeps the split's offset.
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        alignRows();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The split's viewport is known by the pointer taken at the start:
        // while the split is destroyed its viewport still sends events here,
        // and the split is no longer one to ask.
        if (watched == m_hostViewport) {
            if (event->type() == QEvent::Paint && isVisible()) {
                // Rows that came apart (a new height, font or size not yet
                // laid out) are put in line again, or the column goes.
                if (!inLine())
                    follow(width());
                viewport()->update();
            }
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            handOver(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return true;
        case QEvent::Wheel:
            QCoreApplication::sendEvent(m_host.viewport(), event);
            return true;
        default:
            return false;
        }
    }

private:
    // The split shown from its first column, where the key column now stands
    // in its own place, and the press given to what lies there.
    void handOver(QMouseEvent* e)
    {
        const QPointF global = e->globalPosition();
        m_host.horizontalScrollBar()->setValue(0);
        QWidget* target = m_host.childAt(m_host.mapFromGlobal(global.toPoint()));
        if (!target || target == this || isAncestorOf(target))
            return;
        QMouseEvent press(QEvent::MouseButtonPress, target->mapFromGlobal(global), global, e->button(), e->buttons(),
                          e->modifiers());
        QCoreApplication::sendEvent(target, &press);
    }

    GridView& m_host;
    QWidget* const m_hostViewport;
};

GridView::GridView(RecordGrid& grid, QWidget* parent) : QTableView(parent), m_grid(grid)
{
    setHorizontalHeader(new MeasuredHeader(Qt::Horizontal, this));
    setVerticalHeader(new MeasuredHeader(Qt::Vertical, this));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // A record selector's lower border dragged sets the height of every row
    // (RowResize).
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumWidth(14);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    // Scrolled to or from the first column: the key column comes or goes.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if ((keyColumnWidth() > 0) != (keyColumn() != nullptr))
            updateGeometries();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col) {
        if (col == 0)
            updateGeometries();
    });
}

QTableView* GridView::keyColumn() const { return m_keyColumn && m_keyColumn->isVisible() ? m_keyColumn : nullptr; }

int GridView::keyColumnWidth() const
{
    // The first split only, scrolled past its first shown column, with room
    // left for the columns scrolled to.
    if (m_grid.m_views.value(0) != this || !model() || model()->columnCount() == 0 || isColumnHidden(0)
        || horizontalScrollBar()->value() <= 0)
        return 0;
    const int w = columnWidth(0);
    return w > 0 && 3 * w <= width() ? w : 0;
}

void GridView::updateGeometries()
{
    const int key = keyColumnWidth();
    // The current cell that stood whole in view before the key column came
    // stays in view beside it.
    const QModelIndex current = currentIndex();
    const QRect before = key > 0 && !keyColumn() && current.isValid() ? visualRect(current) : QRect();
    const bool keep = before.isValid() && before.left() >= 0 && before.right() < viewport()->width();
    static_cast<MeasuredHeader*>(verticalHeader())->setExtraWidth(key);
    QTableView::updateGeometries();
    // The record selectors keep their own width; the room beside them is
    // the key column's.
    if (key > 0) {
        QRect selectors = verticalHeader()->geometry();
        selectors.setWidth(std::max(1, selectors.width() - key));
        verticalHeader()->setGeometry(selectors);
    }
    if (key > 0 && !m_keyColumn)
        m_keyColumn = new KeyColumn(m_grid, *this);
    if (m_keyColumn)
        m_keyColumn->follow(key);
    QScrollBar* across = horizontalScrollBar();
    while (keep && visualRect(current).right() >= viewport()->width() && across->value() < across->maximum())
        across->setValue(across->value() + 1);
    keepFirstColumnWhole();
}

void GridView::keepFirstColumnWhole()
{
    // The split scrolls by whole columns: the first column shown starts at
    // the scroll's column, whole. The view would not always put it there.
    // Scrolled to its end, it lines the last column up with the right edge
    // and slides part of the column before under the left one (the key
    // column's, or the record selectors'); the room at the right stays empty
    // instead (the scroll's end is the first column from which the rest
    // fit). And when other columns came in under a scroll that kept its
    // value (another table shown), it keeps the offset of the columns before,
    // which falls inside one of the new ones.
    if (horizontalScrollMode() != QAbstractItemView::ScrollPerItem)
        return;
    const QScrollBar* across = horizontalScrollBar();
    QHeaderView* head = horizontalHeader();
    const int before = head->offset();
    head->setOffsetToSectionPosition(across->value());
    if (head->offset() != before)
        viewport()->update();
}

void GridView::selectColumn(int column)
{
    m_grid.setCellSelecting(false);
    QTableView::selectColumn(column);
}

void GridView::keyPressEvent(QKeyEvent* e)
{
    m_grid.setHeaderSelecting(false);
    if (e->modifiers().testFlag(Qt::ShiftModifier))
        m_grid.setCellSelecting(true);
    if (m_grid.m_reportedKey != e)
        emit m_grid.KeyDown(e->key(), RecordGrid::shiftSum(e->modifiers()));
    m_grid.m_reportedKey = nullptr;
    // Ctrl+Space adds the current row to the rows selected or takes it out,
    // as Ctrl with a click on its header does (the view would select the
    // cell alone).
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::ControlModifier && !editing()) {
        if (currentIndex().isValid())
            m_grid.toggleSelectedRow(currentIndex().row());
        e->accept();
        return;
    }
    // Copying is the 复制 command's (whole records or a cell range, as the
    // paste reads them back); the view's own copy of the current cell alone
    // would answer the key while that command is unavailable.
    if (e->matches(QKeySequence::Copy)) {
        e->ignore();
        return;
    }
    QTableView::keyPressEvent(e);
}

void GridView::keyReleaseEvent(QKeyEvent* e)
{
    QTableView::keyReleaseEvent(e);
    emit m_grid.KeyUp(e->key(), RecordGrid::shiftSum(e->modifiers()));
}

namespace {
int buttonCode(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}
} // namespace

void GridView::mousePressEvent(QMouseEvent* e)
{
    m_grid.ignorePress = false;
    m_grid.setHeaderSelecting(false);
    m_grid.setCellSelecting(true);
    m_grid.emitMouse(QEvent::MouseButtonPress, buttonCode(e->button()), e->modifiers(),
                     QPointF(viewport()->mapTo(&m_grid, QPoint(0, 0))) + e->position());
    // A right press opens a menu over the selection as it stands.
    if (m_grid.ignorePress || e->button() == Qt::RightButton) {
        m_grid.ignorePress = false;
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

void GridView::mouseMoveEvent(QMouseEvent* e)
{
    m_grid.emitMouse(QEvent::MouseMove, buttonCode(e->buttons()), e->modifiers(),
                     QPointF(viewport()->mapTo(&m_grid, QPoint(0, 0))) + e->position());
    QTableView::mouseMoveEvent(e);
}

void GridView::mouseReleaseEvent(QMouseEvent* e)
{
    QTableView::mouseReleaseEvent(e);
    m_grid.emitMouse(QEvent::MouseButtonRelease, buttonCode(e->button()), e->modifiers(),
                     QPointF(viewport()->mapTo(&m_grid, QPoint(0, 0))) + e->position());
}

QLineEdit* GridView::cellEditor() const
{
    if (!editing())
        return nullptr;
    return qobject_cast<QLineEdit*>(indexWidget(currentIndex()));
}

void GridView::commitEdit()
{
    if (QLineEdit* editor = cellEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void GridView::focusInEvent(QFocusEvent* e)
{
    const int i = int(m_grid.m_views.indexOf(this));
    if (i >= 0 && i != m_grid.currentSplit()) {
        m_grid.setCurrentSplit(i);
        emit m_grid.SplitChange();
    }
    QTableView::focusInEvent(e);
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opens = index.isValid() && !editing() && (index.flags() & Qt::ItemIsEditable)
                       && (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (opens && !m_grid.model()->readAgainIfUnread(index.row())) {
        emit m_grid.UnreadEdit();
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

void GridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0)
        keepFirstColumnWhole();
    if (!m_grid.m_syncing) {
        int cancel = 0;
        emit m_grid.Scroll(&cancel);
    }
}

void GridView::paintEvent(QPaintEvent* e)
{
    m_grid.model()->checkFileVersion();
    QTableView::paintEvent(e);
}

void GridView::resizeEvent(QResizeEvent* e)
{
    // The rows' places do not depend on the room they have: where the current
    // row stands now is where it stood before the resize.
    const QModelIndex current = currentIndex();
    const QRect row = current.isValid() ? visualRect(current) : QRect();
    const bool wasInView = row.isValid() && e->oldSize().isValid() && row.top() >= 0
                           && row.bottom() < e->oldSize().height();
    QTableView::resizeEvent(e);
    // Only a row the resize itself pushed out is brought back: a scroll the
    // user or the program made before stays as it is.
    if (!wasInView || row.bottom() < viewport()->height())
        return;
    const int shownColumn = columnAt(0);
    scrollTo(model()->index(current.row(), shownColumn >= 0 ? shownColumn : current.column()));
}

// ---- RecordGrid ---------------------------------------------------------------------------

RecordGrid::RecordGrid(QWidget* parent)
    : QWidget(parent), RecordGridCursor(*this), RecordGridSelection(*this), RecordGridSplits(*this), RecordGridLook(*this)
{
    setObjectName(QStringLiteral("DataGrid1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFrameShape(QFrame::StyledPanel);
    m_caption->setMouseTracking(true);
    m_caption->installEventFilter(this);
    layout->addWidget(m_caption);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter, 1);
    addSplit(0);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) { onCurrentChanged(current, previous); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { onSelectionChanged(); });
    connect(model(), &RecordModel::rowWritten, this, [this] { emit AfterUpdate(); });
    // Told after the paint that met it, never inside it.
    connect(
        model(), &RecordModel::readFailed, this,
        [this](int number, const QString& description) {
            common::errorNumberBox(this, number, description, caption().section(QStringLiteral(" . "), 0, 0));
        },
        Qt::QueuedConnection);
    // The typed value is not in the document: the user is told at once.
    connect(model(), &RecordModel::writeFailed, this, [this](int, const QString& description) {
        common::myMsgBox(this, QStringLiteral("错误：") + description, QStringLiteral("记录表"), common::Critical);
    });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] {
        forgetSelBookmarks();
        valuesChanged();
    });
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] { valuesChanged(); });
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { onSplitterMoved(); });
}

RecordGrid::~RecordGrid()
{
    winui::endWindowConnections(this);
}

int RecordGrid::shiftSum(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0) + (m & Qt::AltModifier ? 4 : 0);
}

void RecordGrid::wireView(GridView* v)
{
    v->setModel(model());
    v->setSelectionModel(selectionModel());
    applyLook(v);
    connect(v->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, v](int value) {
        syncRows(v, value);
        valuesShown();
    });
    connect(v->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int oldSize, int newSize) { onSectionResized(col, oldSize, newSize); });
    connect(v->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int, int oldSize, int newSize) { onRowResized(oldSize, newSize); });
    connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) { emit HeadClick(col); });
    connect(v->horizontalHeader(), &QHeaderView::sectionPressed, this, [this] { setHeaderSelecting(true); });
    v->setItemDelegate(new RecordGridDelegate(*this, v));
    // Headers and the corner report the mouse as the grid's own parts.
    v->viewport()->setMouseTracking(true);
    for (QWidget* part : {v->horizontalHeader()->viewport(), v->verticalHeader()->viewport()}) {
        part->setMouseTracking(true);
        part->installEventFilter(this);
    }
    if (QWidget* corner = v->findChild<QAbstractButton*>())
        corner->installEventFilter(this);
}

void RecordGrid::emitMouse(QEvent::Type type, int button, Qt::KeyboardModifiers modifiers, QPointF p)
{
    const double x = p.x() * winui::twipsPerPixel, y = p.y() * winui::twipsPerPixel;
    const int shift = shiftSum(modifiers);
    if (type == QEvent::MouseButtonPress)
        emit MouseDown(button, shift, x, y);
    else if (type == QEvent::MouseMove)
        emit MouseMove(button, shift, x, y);
    else if (type == QEvent::MouseButtonRelease)
        emit MouseUp(button, shift, x, y);
}

void RecordGrid::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (GridView* v = split(currentSplit()))
        v->setFocus(e->reason());
}

bool RecordGrid::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease) {
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (auto* header = qobject_cast<QHeaderView*>(w->parentWidget())) {
                if (header->orientation() == Qt::Vertical) {
                    // Ctrl with a left press on a row's header: the row joins
                    // the rows selected or leaves them, the others stay.
                    const int row = header->logicalIndexAt(e->position().toPoint().y());
                    if (t == QEvent::MouseButtonPress && e->button() == Qt::LeftButton
                        && e->modifiers() == Qt::ControlModifier && row >= 0) {
                        ignorePress = false;
                        emitMouse(t, buttonCode(e->button()), e->modifiers(), QPointF(w->mapTo(this, QPoint(0, 0))) + e->position());
                        if (!std::exchange(ignorePress, false))
                            toggleSelectedRow(row);
                        return true;
                    }
                    if (t == QEvent::MouseButtonPress)
                        rowHeaderPressed();
                    else if (t == QEvent::MouseButtonRelease) {
                        rowHeaderReleased();
                        // After the header's own release has ended its drag.
                        QMetaObject::invokeMethod(this, [this] { rowDragEnded(); }, Qt::QueuedConnection);
                    }
                } else if (t == QEvent::MouseButtonPress) {
                    // Before the header selects: the columns it selects are columns.
                    setHeaderSelecting(true);
                }
            }
            const QPointF p = QPointF(w->mapTo(this, QPoint(0, 0))) + e->position();
            emitMouse(t, buttonCode(t == QEvent::MouseMove ? e->buttons() : Qt::MouseButtons(e->button())),
                      e->modifiers(), p);
            // The corner selects every row through the window, not by itself.
            if (qobject_cast<QAbstractButton*>(w))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RecordGrid::toggleSelectedRow(int row)
{
    if (row < 0 || row >= model()->rowCount())
        return;
    const qint64 bm = row + 1;
    QList<qint64> rows = selBookmarks();
    if (rows.contains(bm) && selectionModel()->isRowSelected(row)) {
        selectionModel()->select(model()->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return;
    }
    // The move to the row reads the panels anew, which clears the rows
    // selected; they come back with the row, in one change.
    rows.removeAll(bm);
    rows << bm;
    if (bookmark() != bm)
        setBookmark(bm);
    QItemSelection selection;
    const int lastCol = std::max(0, columnCount() - 1);
    for (qint64 r : rows)
        if (r >= 1 && r <= model()->rowCount())
            selection.select(model()->index(int(r - 1), 0), model()->index(int(r - 1), lastCol));
    selectionModel()->select(selection, QItemSelectionModel::Select);
}

void RecordGrid::setAllowUpdate(bool on) { model()->setEditable(on); }

bool RecordGrid::allowUpdate() const { return model()->editable(); }

bool RecordGrid::editActive() const
{
    GridView* v = split(currentSplit());
    return v && v->editing();
}

void RecordGrid::setEditActive(bool on)
{
    GridView* v = split(currentSplit());
    if (!v)
        return;
    if (on) {
        if (!v->editing() && v->currentIndex().isValid() && model()->editable())
            v->edit(v->currentIndex());
    } else {
        v->commitEdit();
    }
}

QString RecordGrid::editText() const
{
    GridView* v = split(currentSplit());
    QLineEdit* e = v ? v->cellEditor() : nullptr;
    return e ? e->text() : QString();
}

void RecordGrid::setEditText(const QString& text)
{
    GridView* v = split(currentSplit());
    if (QLineEdit* e = v ? v->cellEditor() : nullptr)
        e->setText(text);
}

void RecordGrid::sendKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    GridView* v = split(currentSplit());
    if (!v)
        return;
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers);
    QCoreApplication::sendEvent(v, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers);
    QCoreApplication::sendEvent(v, &release);
}

} // namespace tablewindow
