#include "velk6/tablewindow/recordgrid.h"
#include "common/columnfit.h"

#include "platform/db/recordset.h"
#include "platform/db/jetvalue.h"
#include "platform/winui/twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tablewindow {

namespace {
constexpr int kRowCacheSize = 512;

// The cell editor reports every change of its text (the grid's Change).
class ChangeDelegate : public QStyledItemDelegate {
public:
    ChangeDelegate(RecordGrid& grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            QObject::connect(line, &QLineEdit::textEdited, &m_grid, [g = &m_grid] { emit g->Change(); });
        return editor;
    }

    // Keys typed into the cell editor reach the grid's KeyDown first; a key
    // whose KeyDown closed the editor is done.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            // A key the editor leaves goes on to the view, which must not
            // report it twice; releases always reach the view.
            m_grid.m_reportedKey = event;
            emit m_grid.KeyDown(k->key(), RecordGrid::shiftSum(k->modifiers()));
            if (!m_grid.editActive())
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // The cell cursor (the grid's MarqueeStyle) marks the current cell in
    // place of the view's focus rectangle: 1 a solid border round the cell,
    // 2 the cell highlighted, 3 its row highlighted, 4 the row highlighted
    // and the cell raised, 5 no mark at all.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        o.state &= ~QStyle::State_HasFocus;
        const QModelIndex current = m_grid.selectionModel()->currentIndex();
        const int style = m_grid.marqueeStyle();
        const bool onRow = current.isValid() && index.row() == current.row();
        const bool onCell = onRow && index.column() == current.column();
        // A click selects its cell: what marks the current cell is the
        // cursor, unless its whole row or column is selected. The view has
        // filled a selected cell already; the cell's own fill goes over it.
        QBrush fill;
        if (onCell && (o.state & QStyle::State_Selected) && !m_grid.selectionModel()->isRowSelected(index.row())
            && !m_grid.selectionModel()->isColumnSelected(index.column())) {
            o.state &= ~QStyle::State_Selected;
            fill = o.palette.base();
        }
        if ((style == 2 && onCell) || ((style == 3 || style == 4) && onRow))
            o.state |= QStyle::State_Selected;
        if (style == 4 && onCell) {
            o.state &= ~QStyle::State_Selected;
            fill = o.palette.button();
            o.palette.setColor(QPalette::Text, o.palette.color(QPalette::ButtonText));
        }
        if (fill.style() != Qt::NoBrush)
            painter->fillRect(option.rect, fill);
        QStyledItemDelegate::paint(painter, o, index);
        if (!onCell)
            return;
        const QRect r = option.rect;
        painter->save();
        if (style == 1) {
            painter->setPen(QPen(option.palette.color(QPalette::WindowText), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(r.adjusted(1, 1, -1, -1));
        } else if (style == 4) {
            const QRect b = r.adjusted(0, 0, -1, -1);
            painter->setPen(option.palette.color(QPalette::Light));
            painter->drawLine(b.topLeft(), b.topRight());
            painter->drawLine(b.topLeft(), b.bottomLeft());
            painter->setPen(option.palette.color(QPalette::Dark));
            painter->drawLine(b.bottomLeft(), b.bottomRight());
            painter->drawLine(b.topRight(), b.bottomRight());
        }
        painter->restore();
    }

private:
    RecordGrid& m_grid;
};
} // namespace

// ---- RecordModel --------------------------------------------------------------------

RecordModel::RecordModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordModel::setRecordset(db::Recordset* rs)
{
    beginResetModel();
    m_rs = rs;
    m_cache.clear();
    m_columns = rs && rs->isOpen() ? rs->fieldNames() : QStringList();
    m_rows = rs && rs->isOpen() ? int(std::max<qint64>(0, rs->recordCount())) : 0;
    endResetModel();
}

void RecordModel::reload() { setRecordset(m_rs); }

void RecordModel::forgetRows()
{
    m_cache.clear();
    if (m_rs && m_rs->isOpen() && m_rs->recordCount() != m_rows) {
        reload();
        return;
    }
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

int RecordModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int RecordModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

const QVariantList& RecordModel::row(int r) const
{
    if (auto it = m_cache.constFind(r); it != m_cache.constEnd())
        return it.value();
    if (m_cache.size() >= kRowCacheSize)
        m_cache.clear();
    QVariantList values;
    values.reserve(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c) {
        auto v = m_rs->valueAt(double(r + 1), c);
        values << (v ? v.value() : QVariant());
    }
    return *m_cache.insert(r, values);
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    if (!m_rs || !index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != kNullRole)
        return {};
    const QVariant& v = row(index.row()).at(index.column());
    if (role == kNullRole)
        return v.isNull();
    if (v.isNull())
        return role == Qt::EditRole ? QVariant(QString()) : QVariant();
    return db::value::vbText(v);
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_columns.value(section);
    return QVariant();
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_rs || role != Qt::EditRole || !index.isValid())
        return false;
    if (m_accept && !m_accept(index.column(), value))
        return false;
    if (!m_rs->setBookmark(double(index.row() + 1)))
        return false;
    if (!m_rs->setValue(index.column(), value) || !m_rs->update()) {
        (void)m_rs->cancelUpdate();
        return false;
    }
    m_cache.remove(index.row());
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), int(m_columns.size()) - 1));
    emit rowWritten(index.row());
    return true;
}

// ---- GridView ---------------------------------------------------------------------------

GridView::GridView(RecordGrid& grid, QWidget* parent) : QTableView(parent), m_grid(grid)
{
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumWidth(14);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
}

void GridView::keyPressEvent(QKeyEvent* e)
{
    m_grid.m_headerSelecting = false;
    if (m_grid.m_reportedKey != e)
        emit m_grid.KeyDown(e->key(), RecordGrid::shiftSum(e->modifiers()));
    m_grid.m_reportedKey = nullptr;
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
    m_grid.m_headerSelecting = false;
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
    if (i >= 0 && i != m_grid.m_currentSplit) {
        m_grid.m_currentSplit = i;
        emit m_grid.SplitChange();
    }
    QTableView::focusInEvent(e);
}

void GridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (!m_grid.m_syncing) {
        int cancel = 0;
        emit m_grid.Scroll(&cancel);
    }
}

// ---- RecordGrid ---------------------------------------------------------------------------

RecordGrid::RecordGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DataGrid1"));
    m_model = new RecordModel(this);
    m_selection = new QItemSelectionModel(m_model, this);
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
    m_font = font();
    m_headFont = font();
    m_fore = palette().color(QPalette::Text);
    m_back = palette().color(QPalette::Base);
    addSplit(0);
    connect(m_selection, &QItemSelectionModel::currentChanged, this, &RecordGrid::onCurrentChanged);
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] { onSelectionChanged(); });
    connect(m_model, &RecordModel::rowWritten, this, [this] { emit AfterUpdate(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_selBookmarks.clear();
        m_selBefore.clear();
    });
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = m_splitter->sizes();
        double total = 0;
        for (int s : sizes)
            total += s;
        if (total <= 0)
            return;
        for (int i = 0; i < sizes.size() && i < m_weights.size(); ++i)
            m_weights[i] = std::round(sizes[i] * sizes.size() / total * 10000) / 10000;
        emit SplitChange();
    });
}

RecordGrid::~RecordGrid() = default;

void RecordGrid::setMarqueeStyle(int style)
{
    m_marqueeStyle = style;
    for (GridView* v : m_views)
        v->viewport()->update();
}

int RecordGrid::shiftSum(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0) + (m & Qt::AltModifier ? 4 : 0);
}

void RecordGrid::wireView(GridView* v)
{
    v->setModel(m_model);
    v->setSelectionModel(m_selection);
    applyLook(v);
    connect(v->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, v](int value) { syncRows(v, value); });
    connect(v->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this, v](int col, int oldSize, int newSize) { onSectionResized(v, col, oldSize, newSize); });
    connect(v->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int, int oldSize, int newSize) { onRowResized(oldSize, newSize); });
    connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) { emit HeadClick(col); });
    connect(v->horizontalHeader(), &QHeaderView::sectionPressed, this, [this] { m_headerSelecting = true; });
    v->setItemDelegate(new ChangeDelegate(*this, v));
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

bool RecordGrid::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease) {
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            auto* e = static_cast<QMouseEvent*>(event);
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

void RecordGrid::setRecordset(db::Recordset* rs)
{
    QVariant previous;
    m_model->setRecordset(rs);
    if (rs && rs->isOpen() && rs->recordCount() > 0) {
        const qint64 bm = rs->bookmark() > 0 ? qint64(rs->bookmark()) : 1;
        m_selection->setCurrentIndex(m_model->index(int(bm - 1), std::max(0, col())), QItemSelectionModel::NoUpdate);
    }
}

int RecordGrid::columnIndex(const QString& name) const
{
    const QStringList cols = m_model->columnNames();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i] == name)
            return i;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qint64 RecordGrid::bookmark() const
{
    const QModelIndex i = m_selection->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

bool RecordGrid::setBookmark(qint64 bm)
{
    if (bm < 1 || bm > m_model->rowCount())
        return false;
    setCurrent(m_model->index(int(bm - 1), std::max(0, col())));
    // The row comes into view; the split keeps its left column.
    if (GridView* v = split(m_currentSplit))
        v->scrollTo(m_model->index(int(bm - 1), leftCol(m_currentSplit)));
    return true;
}

int RecordGrid::col() const
{
    const QModelIndex i = m_selection->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void RecordGrid::setCol(int c)
{
    if (c < 0 || c >= m_model->columnCount())
        return;
    const int r = m_selection->currentIndex().isValid() ? m_selection->currentIndex().row() : 0;
    if (m_model->rowCount() == 0)
        return;
    setCurrent(m_model->index(r, c));
}

void RecordGrid::setCurrent(const QModelIndex& index)
{
    // A current cell the program sets does not scroll the splits sideways.
    for (GridView* v : m_views)
        v->setAutoScroll(false);
    m_selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    for (GridView* v : m_views)
        v->setAutoScroll(true);
}

QVariant RecordGrid::cellValue(qint64 bm, int c) const
{
    if (bm == 0)
        bm = bookmark();
    if (bm < 1 || bm > m_model->rowCount() || c < 0 || c >= m_model->columnCount())
        return {};
    const QModelIndex i = m_model->index(int(bm - 1), c);
    if (m_model->data(i, kNullRole).toBool())
        return {};
    return m_model->data(i, Qt::DisplayRole);
}

QString RecordGrid::cellText(qint64 bm, int c) const { return cellValue(bm, c).toString(); }

void RecordGrid::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (current.isValid() && previous.isValid() && current.row() == previous.row() && current.column() == previous.column())
        return;
    // A cursor that marks the whole row repaints the rows it leaves and reaches.
    if ((m_marqueeStyle == 3 || m_marqueeStyle == 4) && current.row() != previous.row())
        for (GridView* v : m_views)
            v->viewport()->update();
    const QVariant last = previous.isValid() ? QVariant(qint64(previous.row() + 1)) : QVariant();
    emit RowColChange(last, previous.isValid() ? previous.column() : -1);
}

void RecordGrid::addSelBookmark(qint64 bm)
{
    if (bm < 1 || bm > m_model->rowCount())
        return;
    if (!m_selBookmarks.contains(bm))
        m_selBookmarks << bm;
    m_selecting = true;
    m_selection->select(m_model->index(int(bm - 1), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_selecting = false;
    m_selBefore = m_selBookmarks;
}

void RecordGrid::addSelBookmarks(const QList<qint64>& bookmarks)
{
    QSet<qint64> have(m_selBookmarks.begin(), m_selBookmarks.end());
    QItemSelection rows;
    const int lastCol = std::max(0, m_model->columnCount() - 1);
    qint64 runFirst = -1, runLast = -1;
    auto closeRun = [&] {
        if (runFirst > 0)
            rows.select(m_model->index(int(runFirst - 1), 0), m_model->index(int(runLast - 1), lastCol));
    };
    for (qint64 bm : bookmarks) {
        if (bm < 1 || bm > m_model->rowCount() || have.contains(bm))
            continue;
        have.insert(bm);
        m_selBookmarks << bm;
        if (runFirst > 0 && (bm == runLast + 1 || bm == runFirst - 1)) {
            runLast = std::max(runLast, bm);
            runFirst = std::min(runFirst, bm);
        } else {
            closeRun();
            runFirst = runLast = bm;
        }
    }
    closeRun();
    m_selecting = true;
    m_selection->select(rows, QItemSelectionModel::Select);
    m_selecting = false;
    m_selBefore = m_selBookmarks;
}

void RecordGrid::clearSelBookmarks()
{
    m_selBookmarks.clear();
    m_selBefore.clear();
    // Whole rows are selected when a range spans every column (asking for
    // the selected rows themselves would visit every row of the table).
    const int lastCol = m_model->columnCount() - 1;
    const QItemSelection ranges = m_selection->selection();
    if (std::none_of(ranges.begin(), ranges.end(),
                     [lastCol](const QItemSelectionRange& r) { return r.left() == 0 && r.right() == lastCol; }))
        return;
    // Whole columns selected stay selected.
    const int first = selStartCol(), last = selEndCol();
    m_selecting = true;
    m_selection->clearSelection();
    if (first >= 0 && m_model->rowCount() > 0)
        m_selection->select(QItemSelection(m_model->index(0, first), m_model->index(m_model->rowCount() - 1, last)),
                            QItemSelectionModel::Select);
    m_selecting = false;
}

bool RecordGrid::columnsSelectable() const
{
    // In a one-row table a selected cell covers its whole column: a column
    // counts as selected there only when its header selected it.
    return m_model->rowCount() > 1 || (m_model->rowCount() == 1 && m_headerSelecting);
}

int RecordGrid::selStartCol() const
{
    if (!columnsSelectable())
        return -1;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_selection->isColumnSelected(c))
            return c;
    return -1;
}

int RecordGrid::selEndCol() const
{
    if (!columnsSelectable())
        return -1;
    for (int c = m_model->columnCount() - 1; c >= 0; --c)
        if (m_selection->isColumnSelected(c))
            return c;
    return -1;
}

void RecordGrid::clearSelCols()
{
    const int first = selStartCol();
    if (first < 0)
        return;
    const int last = selEndCol();
    m_selecting = true;
    m_selection->select(QItemSelection(m_model->index(0, first), m_model->index(m_model->rowCount() - 1, last)),
                        QItemSelectionModel::Deselect);
    for (qint64 bm : m_selBookmarks)
        m_selection->select(m_model->index(int(bm - 1), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_selecting = false;
    m_colsBefore = {-1, -1};
}

void RecordGrid::selectAllRows()
{
    const int n = m_model->rowCount();
    m_selBookmarks.clear();
    m_selBookmarks.reserve(n);
    for (int r = 1; r <= n; ++r)
        m_selBookmarks << r;
    if (n > 0 && m_model->columnCount() > 0) {
        m_selecting = true;
        m_selection->select(QItemSelection(m_model->index(0, 0), m_model->index(n - 1, m_model->columnCount() - 1)),
                            QItemSelectionModel::Select);
        m_selecting = false;
    }
    m_selBefore = m_selBookmarks;
}

void RecordGrid::onSelectionChanged()
{
    if (m_selecting)
        return;
    // The selected whole rows: those kept in their order, then new ones ascending.
    QList<qint64> now;
    for (qint64 bm : m_selBookmarks)
        if (bm <= m_model->rowCount() && m_selection->isRowSelected(int(bm - 1)))
            now << bm;
    QList<int> added;
    for (const QModelIndex& i : m_selection->selectedRows())
        if (!now.contains(i.row() + 1))
            added << i.row();
    std::sort(added.begin(), added.end());
    for (int r : added)
        now << r + 1;
    const QList<qint64> before = m_selBookmarks;
    const std::pair<int, int> cols {selStartCol(), selEndCol()};
    // Only a change of the whole rows or whole columns selected is a SelChange.
    if (now == before && cols == m_colsBefore)
        return;
    m_selBookmarks = now;
    const std::pair<int, int> colsBefore = m_colsBefore;
    m_colsBefore = cols;
    int cancel = 0;
    emit SelChange(&cancel);
    if (cancel != 0) {
        m_selecting = true;
        m_selection->clearSelection();
        for (qint64 bm : before)
            m_selection->select(m_model->index(int(bm - 1), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_selecting = false;
        m_selBookmarks = before;
        m_colsBefore = colsBefore;
    }
}

// ---- splits -------------------------------------------------------------------------------

void RecordGrid::addSplit(int at)
{
    auto* v = new GridView(*this, nullptr);
    v->setObjectName(QStringLiteral("Split"));
    at = std::clamp(at, 0, int(m_views.size()));
    m_splitter->insertWidget(at, v);
    m_views.insert(at, v);
    m_weights.insert(at, 1.0);
    m_scrollGroups.insert(at, 1);
    wireView(v);
    // A new split shows the columns of its neighbour.
    if (GridView* other = m_views.value(at + 1, m_views.value(at - 1))) {
        if (other != v) {
            for (int c = 0; c < m_model->columnCount(); ++c) {
                v->setColumnWidth(c, other->columnWidth(c));
                v->setColumnHidden(c, other->isColumnHidden(c));
            }
        }
    }
    for (int i = 0; i < m_views.size(); ++i)
        m_views[i]->setObjectName(QStringLiteral("Split(%1)").arg(i));
    if (at <= m_currentSplit && m_views.size() > 1)
        ++m_currentSplit;
    applySplitSizes();
    setScrollGroup(at, 1);
}

void RecordGrid::removeSplit(int at)
{
    if (m_views.size() <= 1 || at < 0 || at >= m_views.size())
        return;
    GridView* v = m_views.takeAt(at);
    m_weights.removeAt(at);
    m_scrollGroups.removeAt(at);
    // Out of the splitter at once; it stays the grid's child until it goes,
    // so it never outlives the grid it reports to.
    v->hide();
    v->setParent(this);
    v->hide();
    v->deleteLater();
    for (int i = 0; i < m_views.size(); ++i)
        m_views[i]->setObjectName(QStringLiteral("Split(%1)").arg(i));
    if (m_currentSplit >= at && m_currentSplit > 0)
        --m_currentSplit;
    applySplitSizes();
}

void RecordGrid::setCurrentSplit(int i)
{
    if (i >= 0 && i < m_views.size())
        m_currentSplit = i;
}

double RecordGrid::splitSize(int i) const { return m_weights.value(i, 1.0); }

void RecordGrid::setSplitSize(int i, double weight)
{
    if (i < 0 || i >= m_weights.size() || !(weight > 0))
        return;
    m_weights[i] = weight;
    applySplitSizes();
}

void RecordGrid::applySplitSizes()
{
    const int total = std::max(m_splitter->width(), 100 * int(m_views.size()));
    double sum = 0;
    for (double w : m_weights)
        sum += w;
    QList<int> sizes;
    for (double w : m_weights)
        sizes << int(total * w / sum);
    m_splitter->setSizes(sizes);
}

int RecordGrid::leftCol(int s) const
{
    GridView* v = split(s);
    if (!v)
        return 0;
    const int first = v->horizontalHeader()->logicalIndexAt(0);
    return first < 0 ? 0 : first;
}

void RecordGrid::setLeftCol(int s, int c)
{
    GridView* v = split(s);
    if (!v || c < 0 || c >= m_model->columnCount())
        return;
    QHeaderView* h = v->horizontalHeader();
    const int visual = h->visualIndex(c);
    int shown = 0;
    for (int i = 0; i < visual; ++i)
        if (!h->isSectionHidden(h->logicalIndex(i)))
            ++shown;
    v->refreshGeometry();
    v->horizontalScrollBar()->setValue(shown);
}

double RecordGrid::columnWidth(int s, int c) const
{
    GridView* v = split(s);
    return v ? double(v->horizontalHeader()->sectionSize(c) * winui::twipsPerPixel) : 0;
}

void RecordGrid::setColumnWidth(int s, int c, double twips)
{
    GridView* v = split(s);
    if (!v || c < 0 || c >= m_model->columnCount() || twips < 0)
        return;
    m_syncing = true;
    v->setColumnWidth(c, int(std::lround(twips / winui::twipsPerPixel)));
    m_syncing = false;
}

bool RecordGrid::columnHidden(int s, int c) const
{
    GridView* v = split(s);
    return v && v->isColumnHidden(c);
}

void RecordGrid::setColumnHidden(int s, int c, bool hidden)
{
    if (GridView* v = split(s))
        v->setColumnHidden(c, hidden);
}

void RecordGrid::fitColumnsToContents()
{
    // The caption and the first rows, whether or not the grid is laid out yet.
    const QFontMetrics cells(m_font), heads(m_headFont);
    const int rows = 40;
    m_syncing = true;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int w = common::columnContentWidth(*m_model, c, rows, heads, cells);
        for (GridView* v : m_views)
            v->setColumnWidth(c, std::min(w, 480));
    }
    m_syncing = false;
}

void RecordGrid::onSectionResized(GridView*, int col, int oldSize, int newSize)
{
    if (m_syncing || oldSize == 0 || newSize == 0)
        return;
    int cancel = 0;
    emit ColResize(col, &cancel);
    Q_UNUSED(cancel);
}

void RecordGrid::onRowResized(int oldSize, int newSize)
{
    if (m_syncing || oldSize == newSize)
        return;
    // A row height drawn by the user applies to every row of every split.
    m_rowHeightPx = newSize;
    m_syncing = true;
    for (GridView* v : m_views)
        setRowsHeight(v, newSize);
    m_syncing = false;
    int cancel = 0;
    emit RowResize(&cancel);
}

void RecordGrid::syncRows(GridView* source, int value)
{
    if (m_syncing)
        return;
    const int group = scrollGroup(int(m_views.indexOf(source)));
    m_syncing = true;
    for (int i = 0; i < m_views.size(); ++i)
        if (m_views[i] != source && scrollGroup(i) == group)
            m_views[i]->verticalScrollBar()->setValue(value);
    m_syncing = false;
}

bool RecordGrid::setScrollGroup(int split, int group)
{
    if (split < 0 || split >= m_views.size())
        return false;
    m_scrollGroups[split] = group;
    for (int i = 0; i < m_views.size(); ++i) {
        if (i != split && scrollGroup(i) == group) {
            GridView* v = m_views[split];
            v->refreshGeometry();
            m_syncing = true;
            v->verticalScrollBar()->setValue(m_views[i]->verticalScrollBar()->value());
            m_syncing = false;
            break;
        }
    }
    return true;
}

// ---- look --------------------------------------------------------------------------------

void RecordGrid::applyLook(GridView* v)
{
    m_syncing = true;
    v->setFont(m_font);
    v->horizontalHeader()->setFont(m_headFont);
    QPalette p = v->palette();
    p.setColor(QPalette::Text, m_fore);
    p.setColor(QPalette::Base, m_back);
    v->setPalette(p);
    v->verticalHeader()->setMinimumSectionSize(1);
    setRowsHeight(v, m_rowHeightPx);
    m_syncing = false;
}

int RecordGrid::rowHeight() const { return m_rowHeightPx * winui::twipsPerPixel; }

void RecordGrid::setRowHeight(int twips)
{
    const int px = std::max(1, int(std::lround(double(twips) / winui::twipsPerPixel)));
    m_rowHeightPx = px;
    m_syncing = true;
    for (GridView* v : m_views)
        setRowsHeight(v, px);
    m_syncing = false;
}

void RecordGrid::setRowsHeight(GridView* v, int px)
{
    // Resizing every row of a large table costs a signal a row: only when
    // the height changes.
    if (v->verticalHeader()->defaultSectionSize() != px)
        v->verticalHeader()->setDefaultSectionSize(px);
}

void RecordGrid::setGridFont(const QFont& font, bool rowsFollow)
{
    m_font = font;
    if (rowsFollow)
        m_rowHeightPx = QFontMetrics(font).height() + 4;
    applyLookToAll();
}

void RecordGrid::applyLookToAll()
{
    for (GridView* v : m_views)
        applyLook(v);
}

void RecordGrid::setHeadLines(int lines)
{
    m_headLines = std::max(1, lines);
    const int height = m_headLines * QFontMetrics(m_headFont).height() + 6;
    for (GridView* v : m_views)
        v->horizontalHeader()->setFixedHeight(height);
}

void RecordGrid::setHeadFont(const QFont& font)
{
    m_headFont = font;
    for (GridView* v : m_views)
        v->horizontalHeader()->setFont(font);
}

void RecordGrid::setForeColor(const QColor& c)
{
    m_fore = c;
    applyLookToAll();
}

void RecordGrid::setBackColor(const QColor& c)
{
    m_back = c;
    applyLookToAll();
}

QString RecordGrid::caption() const { return m_caption->text(); }

void RecordGrid::setCaption(const QString& caption)
{
    m_caption->setText(caption);
    m_caption->setFont(m_headFont);
}

void RecordGrid::setAllowUpdate(bool on) { m_model->setEditable(on); }

qint64 RecordGrid::firstRow() const
{
    GridView* v = split(m_currentSplit);
    if (!v || m_model->rowCount() == 0)
        return 0;
    return v->rowAt(0) + 1;
}

int RecordGrid::visibleRows() const
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return 0;
    return std::max(1, v->viewport()->height() / std::max(1, m_rowHeightPx));
}

void RecordGrid::scrollRows(int rows)
{
    if (GridView* v = split(m_currentSplit))
        v->verticalScrollBar()->setValue(v->verticalScrollBar()->value() + rows);
}

void RecordGrid::scrollColumns(int columns)
{
    if (GridView* v = split(m_currentSplit))
        v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->value() + columns);
}

// ---- geometry -------------------------------------------------------------------------

namespace {
double twips(double px) { return px * winui::twipsPerPixel; }
} // namespace

double RecordGrid::captionBottom() const { return twips(m_caption->isVisible() ? m_caption->geometry().bottom() + 1 : 0); }

double RecordGrid::headerBottom() const
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return captionBottom();
    return twips(v->viewport()->mapTo(this, QPoint(0, 0)).y());
}

double RecordGrid::selectorRight() const
{
    GridView* v = split(0);
    if (!v)
        return 0;
    return twips(v->viewport()->mapTo(this, QPoint(0, 0)).x());
}

double RecordGrid::gridWidth() const { return twips(width()); }

GridView* RecordGrid::viewAt(double x) const
{
    const int px = int(x / winui::twipsPerPixel);
    for (GridView* v : m_views) {
        const int left = v->mapTo(this, QPoint(0, 0)).x();
        if (px >= left && px < left + v->width())
            return v;
    }
    return nullptr;
}

int RecordGrid::rowContaining(double y) const
{
    GridView* v = split(m_currentSplit);
    if (!v || m_model->rowCount() == 0)
        return -1;
    const int py = int(y / winui::twipsPerPixel) - v->viewport()->mapTo(this, QPoint(0, 0)).y();
    if (py < 0 || py >= v->viewport()->height())
        return -1;
    const int row = v->rowAt(py);
    if (row < 0)
        return -1;
    return row - int(firstRow() - 1);
}

int RecordGrid::colContaining(double x) const
{
    GridView* v = viewAt(x);
    if (!v)
        return -1;
    const int px = int(x / winui::twipsPerPixel) - v->viewport()->mapTo(this, QPoint(0, 0)).x();
    if (px < 0 || px >= v->viewport()->width())
        return -1;
    return v->columnAt(px);
}

double RecordGrid::rowTop(int visibleRow) const
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return 0;
    return twips(v->viewport()->mapTo(this, QPoint(0, 0)).y() + visibleRow * m_rowHeightPx);
}

double RecordGrid::colLeft(int c) const
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return 0;
    return twips(v->viewport()->mapTo(this, QPoint(0, 0)).x() + v->columnViewportPosition(c));
}

int RecordGrid::visibleCols() const
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return 0;
    int n = 0;
    for (int c = leftCol(m_currentSplit); c < m_model->columnCount(); ++c) {
        if (v->isColumnHidden(c))
            continue;
        if (v->columnViewportPosition(c) >= v->viewport()->width())
            break;
        ++n;
    }
    return n;
}

bool RecordGrid::editActive() const
{
    GridView* v = split(m_currentSplit);
    return v && v->editing();
}

void RecordGrid::setEditActive(bool on)
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return;
    if (on) {
        if (!v->editing() && v->currentIndex().isValid() && m_model->editable())
            v->edit(v->currentIndex());
    } else {
        v->commitEdit();
    }
}

QString RecordGrid::editText() const
{
    GridView* v = split(m_currentSplit);
    QLineEdit* e = v ? v->cellEditor() : nullptr;
    return e ? e->text() : QString();
}

void RecordGrid::setEditText(const QString& text)
{
    GridView* v = split(m_currentSplit);
    if (QLineEdit* e = v ? v->cellEditor() : nullptr)
        e->setText(text);
}

void RecordGrid::sendKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return;
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers);
    QCoreApplication::sendEvent(v, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers);
    QCoreApplication::sendEvent(v, &release);
}

} // namespace tablewindow
