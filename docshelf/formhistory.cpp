/*
 * Shows 历史 rows of flist.dat and restores or deletes the cache files behind them. A view condition
 * drives it: setViewCondition() stores the condition, and refreshView() queries the rows, writes
 * fresh cache facts to the table and reads the rows again. Restore and delete act on the current
 * row and first ask ownsItsCache() whether the numbered files still belong to it. After a restore
 * the user can have the new document opened, which leaves a request in the list window's state and
 * closes both windows.
 */
#include "docshelf/formhistory.h"
#include "platform/winui/widgets/windowend.h"

#include "docshelf/form4.h"
#include "docshelf/listdb.h"

#include "common/filehold.h"
#include "common/historyowners.h"
#include "common/msgbox.h"
#include "platform/db/container.h"
#include "platform/db/jetreader.h"
#include "platform/text/seqfile.h"
#include "platform/text/syserror.h"
#include "platform/text/vberror.h"
#include "platform/winui/programfolder.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTableView>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace docshelf {

namespace {

const QChar LF(10);

QString cacheFile(qint64 n, const char* extension)
{
    return winui::programFolder() + u'/' + QString::number(n) + QString::fromLatin1(extension);
}

// What a row's cache can give: a document only when both files are there
// and whole (a header copy that reads as one, and a working copy that is a
// sound database, or a Jet image of the Windows system).
enum class CacheState { Whole, Missing, Damaged };

struct CacheCheck {
    CacheState state = CacheState::Missing;
    std::optional<db::ContainerHeader> header;
    bool jet = false;
    QString detail;   // Damaged: what was found
};

// An empty top path, which the restore passes for a row that no longer owns its files, counts as
// missing, and so does a .tmp of zero bytes.
CacheCheck checkCache(const QString& top, const QString& tmp)
{
    CacheCheck c;
    if (top.isEmpty() || !QFileInfo(top).isFile() || !QFileInfo(tmp).isFile() || QFileInfo(tmp).size() == 0)
        return c;
    // The files exist from here on, so Damaged is set in advance: an early return only adds its
    // detail, and Whole is reached only past the last check.
    c.state = CacheState::Damaged;
    const auto header = db::readContainerHeader(top);
    if (!header) {
        c.detail = header.error().description;
        return c;
    }
    c.header = *header;
    if (db::jetImageAt(tmp)) {
        c.jet = true;
    } else {
        db::Connection conn;
        db::Status st = conn.open(tmp, db::Connection::Mode::ReadOnly);
        if (st)
            st = conn.checkIntegrity();
        if (!st) {
            c.detail = st.error().description;
            return c;
        }
    }
    c.state = CacheState::Whole;
    return c;
}

// Writes the document of a whole cache into target: its header, then the
// working copy's image, read under SQLite's shared lock when it is a
// database, so a save of velk6 in progress is never caught half-way; a Jet
// image byte for byte. Nothing stays at target on a failure.
db::Status writeRestored(const QString& target, const CacheCheck& cache, const QString& top, const QString& tmp)
{
    // Needs a cache that checkCache() found Whole, since the header is dereferenced without a
    // test.
    if (!cache.jet)
        return db::writeContainer(target, *cache.header, tmp);
    text::FileBeside out(target);
    // The order matters: the document is the bytes of .top followed by those of .tmp. Pieces of up
    // to 1 MiB (1 << 20 = 1048576 bytes) keep a large image from being held whole in memory.
    for (const QString& part : {top, tmp}) {
        QFile in(part);
        if (!in.open(QIODevice::ReadOnly))
            return db::Status::failure(db::err::ContainerIo, in.errorString());
        QByteArray chunk;
        while (!(chunk = in.read(1 << 20)).isEmpty())
            if (!out.write(chunk))
                return db::Status::failure(db::err::ContainerIo, text::systemErrorText(out.error()));
        // read() returns an empty array at the end of the file and on an error alike; without this
        // test a broken read would pass for a complete copy.
        if (in.error() != QFile::NoError)
            return db::Status::failure(db::err::ContainerIo, in.errorString());
    }
    if (!out.finish() || !out.replace())
        return db::Status::failure(db::err::ContainerIo, text::systemErrorText(out.error()));
    return {};
}

} // namespace

ViewCondition ViewCondition::sameDocument(const QString& fullPath)
{
    return {QStringLiteral(" 文件全名 = ?"), {fullPath}};
}

// An always true condition, because historyQuery() puts the text between parentheses and empty
// ones are not valid SQL.
ViewCondition ViewCondition::all() { return {QStringLiteral(" 1=1"), {}}; }

ViewCondition ViewCondition::missingDocuments()
{
    return {QStringLiteral("文件全名 not in (select 路径 + '/' + 文件名 as 全名 from 列表 where 路径 + '/' + 文件名 = 文件全名)"),
            {}};
}

FormHistory::FormHistory(Form4* list) : m_list(list)
{
    setObjectName(QStringLiteral("Form历史"));
    // Closing deletes the window, so it has to be created with new and its pointer must not be
    // kept in use afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    DataGrid1 = new QTableView;
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    setCentralWidget(DataGrid1);
    Label1 = new QLabel(DataGrid1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->hide();
    m_model = new RecordsetModel(this);
    // The grid's own tooltip tells the current position; cell tips would hide it.
    m_model->setCellTips(false);
    // The menu goes in through a lambda because m_menu is still null here; it is read when the
    // lambda runs.
    setUpGrid(DataGrid1, m_model, [this] { return m_menu; });
    connect(DataGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &FormHistory::DataGrid1_HeadClick);
    // A view has no selection model until it has a model, so this connection must come after
    // setUpGrid().
    connect(DataGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { rowColChange(); });

    m_menu = menuBar()->addMenu(QStringLiteral("操作(&G)"));
    m_menu->setObjectName(QStringLiteral("操作"));
    m_actions = addMenuItems(m_menu, {
        {"还原历史", "还原(&R)", "", [this] { 还原历史_Click(); }},
        {"删除历史", "删除(&D)", "F4", [this] { 删除历史_Click(); }},
        {nullptr, nullptr, nullptr, {}},
        {"显示该文档历史", "同一文档的历史(&H)", "", [this] { 显示该文档历史_Click(); }},
        {"查看所有历史", "所有文档的历史(&O)", "", [this] { 查看所有历史_Click(); }},
        {"查看被删除文档的历史", "失踪文档的历史(&N)", "", [this] { 查看被删除文档的历史_Click(); }},
        {nullptr, nullptr, nullptr, {}},
        {"显示所有列", "显示所有列(&A)", "", [this] { 显示所有列_Click(); }},
        {"关闭", "关闭(&Q)", "", [this] { 关闭_Click(); }},
    });

    // Form_Load.
    (void)openList(m_conn);
    // No rows are read yet: the condition stays empty until the first setViewCondition(), which
    // therefore has to come before any refreshView().
    m_historyOrder = QStringLiteral(" order by 文件打开时间");
    resize(760, 300);
}

FormHistory::~FormHistory()
{
    winui::endWindowConnections(this);
}

// Windows step 24 pixels right and down, and the steps start over after eight: k = 0 gives an
// offset of (40, 60), k = 3 gives (112, 132), k = 8 gives (40, 60) again. Without a list window
// the offset counts from the corner of the primary screen's free area.
void FormHistory::placeBeside(QWidget* list, int k)
{
    const QScreen* screen = list && list->screen() ? list->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    // What a window manager adds: a title bar above, a border around.
    constexpr int kTitle = 32, kBorder = 4;
    // Cutting the size to the free area first keeps the lower bound of both clamps from passing
    // the upper one, which std::clamp requires.
    const QSize size = this->size().boundedTo(QSize(avail.width() - 2 * kBorder, avail.height() - kTitle - kBorder));
    resize(size);
    QPoint at = (list ? list->geometry().topLeft() : avail.topLeft()) + QPoint(40, 60) + QPoint(24, 24) * (k % 8);
    // QRect::right() is the last pixel inside, hence the + 1. On a free area 1920 wide from 0, a
    // window of 760 gets x between 4 and 1919 - 4 - 760 + 1 = 1156, so it ends at pixel 1915 and
    // leaves 4 for the border.
    at.setX(std::clamp(at.x(), avail.left() + kBorder, avail.right() - kBorder - size.width() + 1));
    at.setY(std::clamp(at.y(), avail.top() + kTitle, avail.bottom() - kBorder - size.height() + 1));
    move(at);
}

int FormHistory::currentRow() const
{
    const QModelIndex i = DataGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void FormHistory::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Keeps the current column; without a current cell that column is -1, which max() turns into
    // the first one.
    DataGrid1->setCurrentIndex(m_model->index(row, std::max(0, DataGrid1->currentIndex().column())));
}

QList<int> FormHistory::widths() const
{
    QList<int> w;
    for (int c = 0; c < m_model->columnCount(); ++c)
        w << DataGrid1->columnWidth(c);
    return w;
}

void FormHistory::setWidths(const QList<int>& w)
{
    for (int c = 0; c < w.size(); ++c)
        DataGrid1->setColumnWidth(c, w[c]);
}

void FormHistory::setViewCondition(const ViewCondition& condition)
{
    m_condition = condition;
    Label1->setText(condition.where);
    refreshView();
}

void FormHistory::refreshView()
{
    const QList<int> kept = widths();
    if (!m_model->open(m_conn, historyQuery(m_condition.where, m_historyOrder), historyQueryParams(m_condition.params)))
        return;
    // The rows come from the first query, their facts go to the table, and only the requery brings
    // those facts into the grid.
    QList<CacheRow> rows;
    for (int i = 0; i < m_model->rowCount(); ++i)
        rows.append(cacheRow(i));
    (void)refreshCacheFacts(m_conn, rows, winui::programFolder());
    (void)m_model->requery();
    if (!kept.isEmpty())
        setWidths(kept);
    setCurrentRow(0);
    // Called directly because setCurrentRow() does nothing on an empty grid, where the tooltip
    // still has to be cleared.
    rowColChange();
}

// These three values together identify a 历史 row for the updates and the delete. A cache number
// that is blank or not a whole number becomes 0.
CacheRow FormHistory::cacheRow(int row) const
{
    return {rowText(row, QStringLiteral("文件全名")), rowText(row, QStringLiteral("缓存号")).trimmed().toLongLong(),
            m_model->value(row, QStringLiteral("文件打开时间")).toDateTime()};
}

// Asks for the newest openings at each call instead of keeping them, so an opening recorded since
// the rows were shown still counts before files are restored or deleted.
bool FormHistory::ownsItsCache(const CacheRow& row)
{
    // A list that cannot be read says nothing of a later opening: the files are taken as the row's.
    const db::Result<QHash<qint64, QDateTime>> newest = common::newestOpenings(m_conn);
    return !newest || common::ownsCache(*newest, row.cacheNo, row.openTime);
}

void FormHistory::rowColChange()
{
    const int row = currentRow();
    DataGrid1->setToolTip(row < 0 ? QString()
                                  : QStringLiteral("当前位置： %1/%2").arg(row + 1).arg(m_model->rowCount()));
}

// Sorts by the clicked column, then finds the former row again by its cache number, as its
// position changes with the order. If several rows share the number, the first in the new order
// becomes current.
void FormHistory::DataGrid1_HeadClick(int column)
{
    const QList<int> kept = widths();
    const int row = currentRow();
    const QString cache = row >= 0 ? rowText(row, QStringLiteral("缓存号")) : QString();
    const QString caption = m_model->headerData(column, Qt::Horizontal).toString();
    if (caption.isEmpty())
        return;
    // The header text goes into the SQL as the column name, so the captions must stay equal to the
    // column names of 历史.
    m_historyOrder = QStringLiteral(" order by ") + caption;
    refreshView();
    if (!cache.isEmpty())
        for (int i = 0; i < m_model->rowCount(); ++i)
            if (rowText(i, QStringLiteral("缓存号")).trimmed().toDouble() == cache.trimmed().toDouble()) {
                setCurrentRow(i);
                break;
            }
    setWidths(kept);
}

void FormHistory::还原历史_Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const CacheRow cache = cacheRow(row);
    const qint64 n = cache.cacheNo;
    const QString title = QStringLiteral("还原历史");
    // The files of a number that a later opening took are that opening's:
    // this row's cache is gone, and nothing of theirs is restored from it.
    const bool own = ownsItsCache(cache);
    // Empty paths make checkCache() answer Missing, so a row that lost its number gets the same
    // message as one whose files are gone.
    const QString top = own ? cacheFile(n, ".top") : QString(), tmp = own ? cacheFile(n, ".tmp") : QString();
    // A restore writes a document only from a cache that can give one: a
    // file made of what is left would be no document of that time.
    const CacheCheck check = checkCache(top, tmp);
    if (check.state == CacheState::Missing) {
        common::myMsgBox(this,
                         QStringLiteral("第%1号缓存文件丢失，可能已被移除。").arg(n) + LF
                             + QStringLiteral("无法还原这个历史，没有写入任何文件。"),
                         title, 16, QStringLiteral("知道了"));
        return;
    }
    if (check.state == CacheState::Damaged) {
        common::myMsgBox(this,
                         QStringLiteral("第%1号缓存文件已损坏，无法还原这个历史，没有写入任何文件。").arg(n) + LF + LF
                             + check.detail,
                         title, 16, QStringLiteral("知道了"));
        return;
    }
    const QString fullName = rowText(row, QStringLiteral("文件全名"));
    // Drops the five characters of the extension: /a/plan.rcdf becomes /a/plan, and the first name
    // tried is /a/plan(还原1).rcdf. max() makes the length 0 for names shorter than that.
    const QString stem = fullName.left(std::max<qsizetype>(0, fullName.size() - 5));
    QString target;
    for (int i = 1;; ++i) {
        target = stem + QStringLiteral("(还原%1).rcdf").arg(i);
        if (!QFileInfo::exists(target))
            break;
    }
    if (common::myMsgBox(this, QStringLiteral("即将恢复这个文档的历史原貌到以下文件中:") + LF + target, title, 65,
                         QStringLiteral("开始"))
        == QStringLiteral("2"))
        return;
    if (const db::Status written = writeRestored(target, check, top, tmp); !written) {
        common::myMsgBox(this, QStringLiteral("还原失败,原因是：") + written.message(), title, 16,
                         QStringLiteral("知道了"));
        return;
    }
    if (common::myMsgBox(this, QStringLiteral("历史还原成功，是否立即返回主窗口打开还原的文档？"), title, 65,
                         QStringLiteral("打开"))
        == QStringLiteral("2"))
        return;
    // Must be set before the list window closes, because its reply to velk6 on closing carries
    // pendingOpen.
    m_list->state().pendingOpen = QChar(5) + target + QChar(5) + QStringLiteral("2");
    hide();
    m_list->hide();
    close();
    // m_list can still be read after close() because Qt leaves the deletion of a WA_DeleteOnClose
    // window to the event loop.
    m_list->close();
}

// Removes the files first and the row last, so a refusal over files in use leaves the row in place
// for another try.
void FormHistory::删除历史_Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString number = rowText(row, QStringLiteral("缓存号")).trimmed();
    const qint64 n = number.toLongLong();
    const QString title = QStringLiteral("删除历史缓存");
    if (common::myMsgBox(this, QStringLiteral("确定删除历史缓存 ") + number + QStringLiteral(" 吗？"), title, 65,
                         QStringLiteral("删除"))
        == QStringLiteral("2"))
        return;
    // The files go through the row whose opening made them; a row whose
    // number a later opening took goes alone.
    const CacheRow cache = cacheRow(row);
    if (ownsItsCache(cache)) {
        // A cache in use (a working copy velk6 holds, a file another program
        // has open) stays, and so does everything else of it.
        const QString tmp = cacheFile(n, ".tmp");
        int error = 0;
        // Both files are tested before either is removed, so one in use does not cost the other.
        if (common::fileInUse(tmp) || common::fileInUse(cacheFile(n, ".top")))
            error = 70;
        else if (::unlink(QFile::encodeName(tmp).constData()) != 0 && (errno == EACCES || errno == EPERM || errno == EBUSY))
            error = 70;
        // A .tmp that is already gone fails with ENOENT, which sets no error here, so a row
        // without files can still be deleted.
        if (error) {
            common::myMsgBox(this, QStringLiteral("无法删除正在使用的历史缓存 ") + number + LF + text::errorDescription(70),
                             title, 16, QStringLiteral("确定"));
            return;
        }
        QFile::remove(cacheFile(n, ".top"));
    }
    const QList<int> kept = widths();
    if (const db::Status st = deleteHistoryRow(m_conn, cache); !st) {
        common::myMsgBox(this, QStringLiteral("删除历史记录失败,原因是：") + st.message(), title, 16,
                         QStringLiteral("确定"));
        return;
    }
    (void)m_model->requery();
    setWidths(kept);
    // After the requery the same index holds the row that followed the deleted one. Deleting the
    // last of five rows, index 4, leaves four; 4 < 4 fails and the first row becomes current.
    if (row < m_model->rowCount())
        setCurrentRow(row);
    else
        setCurrentRow(0);
    rowColChange();
}

void FormHistory::显示该文档历史_Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    setViewCondition(ViewCondition::sameDocument(rowText(row, QStringLiteral("文件全名"))));
}

void FormHistory::查看所有历史_Click() { setViewCondition(ViewCondition::all()); }

void FormHistory::查看被删除文档的历史_Click() { setViewCondition(ViewCondition::missingDocuments()); }

// The ratios add up to 7, so the columns fill the window width less three row header widths: with
// 760 and a header of 20, a is 700 / 7 = 100 and the columns get 250, 100, 100, 100, 25, 100 and
// 25.
void FormHistory::显示所有列_Click()
{
    if (m_model->columnCount() < 7)
        return;
    const double a = (width() - 3.0 * DataGrid1->verticalHeader()->width()) / 7.0;
    const double ratio[7] = {2.5, 1, 1, 1, 0.25, 1, 0.25};
    for (int c = 0; c < 7; ++c)
        DataGrid1->setColumnWidth(c, int(a * ratio[c]));
}

void FormHistory::关闭_Click() { close(); }

void FormHistory::closeEvent(QCloseEvent* e)
{
    // The model reads through m_conn, so it is closed before the connection.
    m_model->close();
    m_conn.close();
    e->accept();
}

void FormHistory::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // Only a maximized window refits its columns; at other sizes the widths set by the user stay.
    if (isMaximized())
        显示所有列_Click();
}

void FormHistory::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        raise();
}

} // namespace docshelf
