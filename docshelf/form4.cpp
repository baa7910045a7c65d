#include "docshelf/form4.h"
#include "platform/winui/widgets/windowend.h"
#include "common/columnfit.h"

#include "docshelf/filedialog.h"
#include "docshelf/formhistory.h"
#include "docshelf/listdb.h"
#include "docshelf/repair.h"

#include "common/ddeclient.h"
#include "common/lockfile.h"
#include "common/msgbox.h"
#include "platform/db/errordetail.h"
#include "platform/db/jetreader.h"
#include "platform/text/vbdate.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTableView>

namespace docshelf {

namespace {

const QChar LF(10);
const QChar kSep(5);
constexpr int kTopLine = 285;                 // twips: the path line above the grid
constexpr int kPanelWidth = 1500;             // twips
constexpr std::array<int, 6> kLoadWidths = {800, 1800, 1000, 800, 1000, 800};

int px(int twips) { return winui::twipsToPixels(twips); }

// A column narrower than its caption or than a text of the first screen of
// rows is widened to show them whole; the folder column keeps its width (the
// box above the list shows the whole path).
void widenToContents(QTableView& grid, const QAbstractItemModel& model)
{
    const QFontMetrics heads(grid.horizontalHeader()->font()), cells(grid.font());
    const int rows = std::max(1, grid.viewport()->height() / std::max(1, grid.verticalHeader()->defaultSectionSize()));
    for (int c = 0; c < 6; ++c)
        if (model.headerData(c, Qt::Horizontal).toString() != QStringLiteral("路径"))
            grid.setColumnWidth(c, std::max(grid.columnWidth(c), common::columnContentWidth(model, c, rows, heads, cells)));
}

// The panel's caption, white and large: drawn in the window's font scaled
// up, rather than in a font of its own size, which a start would load for
// these four characters alone.
class PanelCaption : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        constexpr qreal kPixels = 20;
        const QFontInfo shown(font());
        const qreal k = shown.pixelSize() > 0 ? kPixels / shown.pixelSize() : 1;
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::white);
        p.scale(k, k);
        p.drawText(QRectF(0, 0, width() / k, height() / k), Qt::AlignCenter, text());
    }
};

QString versionText()
{
    return QStringLiteral(" V%1.%2.%3").arg(VELK_VERSION_MAJOR).arg(VELK_VERSION_MINOR).arg(VELK_VERSION_PATCH);
}

} // namespace

std::optional<QString> initialSortKey(const QString& commandLine)
{
    if (commandLine.isEmpty())
        return std::nullopt;
    const QString key = commandLine.startsWith(u':') ? commandLine.mid(1) : commandLine;
    // velk6 never builds a key with a control character, and one would go
    // back in the reply, where Chr(5) starts an open request (and a C1
    // character, NEL or CSI, means a line break or a terminal sequence to
    // whatever shows the text): such a key is no key (natural order,
    // nothing of it sent back).
    for (const QChar c : key)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            return QString();
    return key;
}

QString docListReturn(const ShelfState& state)
{
    return QString(kSep) + state.docListSortKey + state.pendingOpen;
}

Form4::Form4(ShelfState& state, QWidget* parent) : QMainWindow(parent), m_state(state)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* central = new QWidget;
    setCentralWidget(central);
    central->installEventFilter(this);
    Text1 = new QLineEdit(central);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Picture1 = new QWidget(central);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    Picture1->setBackgroundRole(QPalette::Dark);
    Image3 = new PanelCaption(Picture1);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setText(QStringLiteral("记录\n文档"));
    Text2 = new QLineEdit(Picture1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setFrame(false);

    DataGrid1 = new QTableView(central);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    m_model = new RecordsetModel(this);
    setUpGrid(DataGrid1, m_model, [this] { return m_menu; });
    DataGrid1->verticalHeader()->setDefaultSectionSize(px(255));
    connect(DataGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &Form4::DataGrid1_HeadClick);
    connect(DataGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { rowColChange(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { rowColChange(); });
    connect(DataGrid1, &QTableView::doubleClicked, this, [this] { 历史缓存_Click(); });
    buildMenus();
    resize(px(10800), px(6600));
}

Form4::~Form4()
{
    winui::endWindowConnections(this);
    for (const QPointer<FormHistory>& w : m_state.historyWindows)
        delete w.data();
    m_state.historyWindows.clear();
}

void Form4::buildMenus()
{
    m_menu = menuBar()->addMenu(QStringLiteral("操作(&G)"));
    m_menu->setObjectName(QStringLiteral("操作"));
    m_actions = addMenuItems(m_menu, {
        {"显示", "在文件菜单中显示(&T)", "Ctrl+T", [this] { 显示_Click(); }},
        {"隐藏", "在文件菜单中隐藏(&F)", "Ctrl+F", [this] { 隐藏_Click(); }},
        {"排序", "在文件菜单中排序(&S)...", "", [this] { 排序_Click(); }},
        {nullptr, nullptr, nullptr, {}},
        {"添加", "添加新文档信息(&N)", "", [this] { 添加_Click(); }},
        {"清除", "清除该文档信息(&Y)", "", [this] { 清除_Click(); }},
        {"清除默认打印任务", "清除该文档的默认打印任务(&P)", "", [this] { 清除默认打印任务_Click(); }},
        {nullptr, nullptr, nullptr, {}},
        {"共享打开", "共享打开(&O)", "", [this] { 共享打开_Click(); }},
        {"独占打开", "独占打开(&L)", "", [this] { 独占打开_Click(); }},
        {"修复文件", "文档修复与压缩(&Z)", "", [this] { 修复文件_Click(); }},
        {"删除", "删除该记录文档(&D)", "", [this] { 删除_Click(); }},
        {nullptr, nullptr, nullptr, {}},
        {"历史缓存", "历史(&H)...", "", [this] { 历史缓存_Click(); }},
        {"存档备份", "备份(&B)...", "", [this] { 存档备份_Click(); }},
        {nullptr, nullptr, nullptr, {}},
        {"刷新", "刷新(&E)", "", [this] { 刷新_Click(); }},
        {"显示所有列", "显示所有列(&A)", "", [this] { 显示所有列_Click(); }},
    });
    m_menu->setDefaultAction(m_actions.value(QStringLiteral("历史缓存")));
    QAction* quit = menuBar()->addAction(QStringLiteral("退出(&X)"));
    quit->setObjectName(QStringLiteral("退出"));
    connect(quit, &QAction::triggered, this, &Form4::退出_Click);
    m_actions.insert(quit->objectName(), quit);
}

// ---- loading ---------------------------------------------------------------

void Form4::showListError(const db::Status& st)
{
    // A document list of the Windows system that could not be converted:
    // the start's box said so, and why; the list stays empty.
    if (db::jetImageAt(listDatabasePath())) {
        m_state.docListSortKey = QStringLiteral("修改时间");
        return;
    }
    common::myMsgBox(this, QStringLiteral("发生错误：") + LF + QString::number(st.number()) + u' ' + st.error().description,
                     QStringLiteral("常用文档管理"), 16);
    m_state.docListSortKey = QStringLiteral("修改时间");
}

bool Form4::runQuery(const QString& orderKey)
{
    const db::Status st = m_model->open(m_conn, listQuery(orderKey), listQueryParams());
    if (!st)
        showListError(st);
    return st.ok();
}

void Form4::Form_Load()
{
    setWindowTitle(QStringLiteral("记录文档管理器") + versionText());
    m_model->close();
    m_conn.close();
    db::Status st;
    std::optional<PreparedList> list;
    if (m_prepared.valid()) {
        list = m_prepared.get();
        m_conn = list->conn;
        st = list->status;
        // The dialog log takes an error's engine detail from the thread that
        // shows the box.
        db::noteErrorDetail(std::move(list->detail));
    } else {
        st = openList(m_conn);
        if (st)
            st = refreshFileFacts(m_conn);
    }
    if (!st) {
        showListError(st);
        setColumnWidths(kLoadWidths);
        return;
    }
    // The start's rows were read beside the window's building, in the
    // loading order of the key it began with, which nothing changed since.
    if (list && list->rows.isOpen()) {
        m_model->adopt(std::move(list->rows));
    } else if (list && !list->query) {
        showListError(list->query);
        return;
    } else if (!runQuery(loadingOrder(m_state.docListSortKey))) {
        return;
    }
    setColumnWidths(kLoadWidths);
    widenToContents(*DataGrid1, *m_model);
    // The rows were read a moment ago: no second query (listReDraw) here.
    setCurrentRow(m_model->rowCount() > 0 ? 0 : -1);
    rowColChange();
}

// ---- the grid ----------------------------------------------------------------

int Form4::rowCount() const { return m_model->rowCount(); }

int Form4::currentRow() const
{
    const QModelIndex i = DataGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void Form4::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int column = std::max(0, DataGrid1->currentIndex().column());
    DataGrid1->setCurrentIndex(m_model->index(row, column));
    DataGrid1->scrollTo(m_model->index(row, column));
}

QString Form4::rowText(int row, const QString& field) const { return m_model->text(row, field); }

QString Form4::currentPath() const
{
    const int row = currentRow();
    if (row < 0)
        return {};
    return joinPath(rowText(row, QStringLiteral("路径")), rowText(row, QStringLiteral("文件名")));
}

std::array<int, 6> Form4::columnWidths() const
{
    std::array<int, 6> w {};
    for (int c = 0; c < 6; ++c)
        w[size_t(c)] = winui::pixelsToTwips(DataGrid1->columnWidth(c));
    return w;
}

void Form4::setColumnWidths(const std::array<int, 6>& twips)
{
    for (int c = 0; c < 6; ++c)
        DataGrid1->setColumnWidth(c, px(twips[size_t(c)]));
}

void Form4::rowColChange()
{
    const int row = currentRow();
    if (row >= 0) {
        DataGrid1->selectionModel()->select(m_model->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Text1->setText(currentPath());
        Text2->setText(QStringLiteral("第%1，共%2").arg(row + 1).arg(m_model->rowCount()));
    } else {
        Text2->setText(QStringLiteral("第0，共%1").arg(m_model->rowCount()));
    }
}

void Form4::listReDraw()
{
    const std::array<int, 6> widths = columnWidths();
    if (m_model->recordset().isOpen())
        (void)m_model->requery();
    setColumnWidths(widths);
    if (m_model->rowCount() > 0 && currentRow() < 0)
        setCurrentRow(0);
}

void Form4::restorePlace(const QString& strName, const QString& datDate)
{
    const QDateTime wanted = text::parseDate(datDate).value_or(QDateTime());
    for (int i = 0; i < m_model->rowCount(); ++i) {
        if (joinPath(rowText(i, QStringLiteral("路径")), rowText(i, QStringLiteral("文件名"))) != strName)
            continue;
        const QString time = rowText(i, QStringLiteral("修改时间"));
        if (time == datDate || (wanted.isValid() && text::parseDate(time).value_or(QDateTime()) == wanted)) {
            setCurrentRow(i);
            return;
        }
    }
}

void Form4::listF(const QString& tempMark)
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString folder = rowText(row, QStringLiteral("路径"));
    const QString name = rowText(row, QStringLiteral("文件名"));
    const QString time = rowText(row, QStringLiteral("修改时间"));
    if (!setShownMark(m_conn, folder, name, tempMark))
        return;
    listReDraw();
    restorePlace(joinPath(folder, name), time);
}

void Form4::DataGrid1_HeadClick(int column)
{
    const QString name = column >= 0 && column < m_model->columnCount()
                             ? m_model->headerData(column, Qt::Horizontal).toString()
                             : QString();
    if (!name.isEmpty() && name == m_state.docListSortKey)
        m_state.docListSortKey = name + QStringLiteral(" DESC");
    else
        m_state.docListSortKey = name;
    const int row = currentRow();
    const QString path = currentPath();
    const QString time = row >= 0 ? rowText(row, QStringLiteral("修改时间")) : QString();
    const std::array<int, 6> widths = columnWidths();
    if (!runQuery(m_state.docListSortKey))
        return;
    setColumnWidths(widths);
    listReDraw();
    restorePlace(path, time);
}

void Form4::fitColumns()
{
    const double u = (width() - Picture1->width() - 3.0 * DataGrid1->verticalHeader()->width()) / 6.0;
    const double ratio[6] = {0.25, 2.75, 1, 0.5, 1, 0.5};
    for (int c = 0; c < 6; ++c)
        DataGrid1->setColumnWidth(c, int(u * ratio[c]));
}

// ---- layout ----------------------------------------------------------------

void Form4::layoutControls()
{
    const QWidget* c = centralWidget();
    const int w = c->width(), h = c->height();
    const int panel = px(kPanelWidth), top = px(kTopLine);
    Text1->setGeometry(0, 0, w, top);
    Picture1->setGeometry(0, top, panel, std::max(0, h - top));
    const int lineHeight = Text1->sizeHint().height();
    Text2->setGeometry(0, std::max(0, Picture1->height() - lineHeight), std::max(0, panel - 1), lineHeight);
    Image3->setGeometry(0, 0, panel, std::max(0, Picture1->height() - lineHeight));
    DataGrid1->setGeometry(panel, top, std::max(0, w - panel), std::max(0, h - top));
    if (isMaximized())
        fitColumns();
}

bool Form4::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == centralWidget() && e->type() == QEvent::Resize)
        layoutControls();
    return QMainWindow::eventFilter(watched, e);
}

void Form4::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        raise();
}

// ---- closing ------------------------------------------------------------------

void Form4::closingSteps()
{
    (void)common::sendDdeCommand(docListReturn(m_state));
    const QList<QPointer<FormHistory>> windows = m_state.historyWindows;
    m_state.historyWindows.clear();
    for (const QPointer<FormHistory>& w : windows)
        if (w)
            w->close();
}

void Form4::closeEvent(QCloseEvent* e)
{
    closingSteps();
    m_model->close();
    m_conn.close();
    e->accept();
    if (!m_rebuilding && m_end)
        m_end();
}

void Form4::rebuildListWindow()
{
    const int row = currentRow();
    const QString time = row >= 0 ? rowText(row, QStringLiteral("修改时间")) : QString();
    const QString path = currentPath();
    const std::array<int, 6> widths = columnWidths();
    const Qt::WindowStates windowState = this->windowState();
    const QSize size = this->size();

    // The window closes (reply, history windows) and loads again.
    m_rebuilding = true;
    closingSteps();
    m_model->close();
    m_conn.close();
    Form_Load();
    m_rebuilding = false;

    setWindowState(windowState);
    if (!(windowState & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        resize(size);
    setColumnWidths(widths);
    restorePlace(path, time);
}

void Form4::openAndClose(const QString& mode)
{
    m_state.pendingOpen = QString(kSep) + currentPath() + kSep + mode;
    hide();
    close();
}

// ---- the commands ------------------------------------------------------------

void Form4::显示_Click() { listF(QStringLiteral("显示")); }

void Form4::隐藏_Click() { listF(QString()); }

void Form4::排序_Click()
{
    QString bare = m_state.docListSortKey;
    bare.remove(QStringLiteral(" DESC"));
    const qsizetype index = bare.isEmpty() ? 6 : listColumns().indexOf(bare);
    const QString prompt = QStringList {QStringLiteral("设置主窗口“文件”菜单中常用文档的排列顺序"),
                                        QStringLiteral("(点击列标题可直接排序)。"),
                                        QString(),
                                        QStringLiteral("请输入排序关键字代码："),
                                        QStringLiteral("0 = 常用"),
                                        QStringLiteral("1 = 路径"),
                                        QStringLiteral("2 = 文件名"),
                                        QStringLiteral("3 = 打印任务"),
                                        QStringLiteral("4 = 修改时间"),
                                        QStringLiteral("5 = 文件字节"),
                                        QStringLiteral("6 = （自然顺序）")}
                               .join(LF);
    const QString answer = common::msgDialogLog(this, prompt, QStringLiteral("排序"),
                                                QString::number(index < 0 ? 6 : index), true);
    if (answer == QString(QChar(0)))
        return;
    // A number picks its column; anything else, like 6, the natural order.
    bool ok = false;
    const double value = answer.trimmed().toDouble(&ok);
    DataGrid1_HeadClick(ok ? qRound(value) : 6);
}

void Form4::添加_Click()
{
    db::Connection check;
    (void)openList(check);
    const QString path = openFileDialog(this, QStringLiteral("添加新文档到管理器"),
                                        {{QStringLiteral("记录文档(*.rcdf)"), QStringLiteral("*.rcdf")},
                                         {QStringLiteral("所有文件(*.*)"), QStringLiteral("*.*")}},
                                        QDir::currentPath());
    if (path.isEmpty())
        return;
    const QString title = QStringLiteral("添加");
    if (!QFileInfo::exists(path)) {
        common::myMsgBox(this, QStringLiteral("下面的记录文件没找到：") + LF + path, title, 16, QStringLiteral("知道了"));
        return;
    }
    const qsizetype at = path.lastIndexOf(QStringLiteral(".rcdf"));
    if (at < 0) {
        common::myMsgBox(this, QStringLiteral("这不是记录文件：") + LF + path, title, 16, QStringLiteral("知道了"));
        return;
    }
    const QString cut = path.left(at + 5);
    const qsizetype slash = cut.lastIndexOf(u'/');
    const QString folder = cut.left(std::max<qsizetype>(0, slash));
    const QString name = cut.mid(slash + 1);
    QString time;
    const auto exists = listRowExists(check, folder, name);
    if (exists && *exists) {
        common::myMsgBox(this, QStringLiteral("这个文档已在管理器中：") + LF + path, title, 16, QStringLiteral("知道了"));
    } else if (exists) {
        const QFileInfo info(cut);
        QDateTime modified;
        if (info.exists()) {
            modified = info.lastModified();
            modified.setMSecsSinceEpoch(modified.toMSecsSinceEpoch() / 1000 * 1000);
            time = text::generalDateText(modified);
        }
        (void)insertListRow(m_conn, folder, name, modified, info.exists() ? double(info.size()) : 0.0);
    }
    check.close();
    listReDraw();
    setCurrentRow(0);
    restorePlace(joinPath(folder, name), time);
}

void Form4::清除_Click()
{
    if (m_model->rowCount() == 1) {
        common::myMsgBox(this, QStringLiteral("至少保留一个记录！"), QStringLiteral("清除"), 16);
        return;
    }
    const int row = currentRow();
    if (row < 0)
        return;
    const QString answer =
        common::myMsgBox(this, QStringLiteral("即将清除以下文档信息(这不会真正删除磁盘文件):") + LF + QStringLiteral("( ")
                                   + currentPath() + QStringLiteral(" )"),
                         QStringLiteral("清除"), 65, QStringLiteral("清除信息"));
    if (answer == QStringLiteral("2"))
        return;
    if (deleteListRow(m_conn, rowText(row, QStringLiteral("路径")), rowText(row, QStringLiteral("文件名"))))
        listReDraw();
}

void Form4::清除默认打印任务_Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString task = rowText(row, QStringLiteral("打印任务"));
    if (task.isEmpty())
        return;
    const QString answer = common::myMsgBox(this, QStringLiteral("该文档默认打印任务“") + task + QStringLiteral("”将被清除。"),
                                            QStringLiteral("清除默认打印任务"), 65, QStringLiteral("清除"));
    if (answer == QStringLiteral("2"))
        return;
    m_state.logDocPath = currentPath();
    if (clearPrintTask(m_conn, rowText(row, QStringLiteral("路径")), rowText(row, QStringLiteral("文件名"))))
        listReDraw();
}

void Form4::共享打开_Click() { openAndClose(QStringLiteral("2")); }

void Form4::独占打开_Click() { openAndClose(QStringLiteral("1")); }

void Form4::修复文件_Click()
{
    if (currentRow() < 0)
        return;
    const QString path = currentPath();
    m_state.logDocPath = path;
    if (refuseWhileOpen(this, path))
        return;
    repairRecordFile(*this, path, databasePassword());
}

void Form4::删除_Click()
{
    if (m_model->rowCount() == 1) {
        common::myMsgBox(this, QStringLiteral("至少保留一个记录！"), QStringLiteral("删除文件"), 16, QStringLiteral("取消"));
        return;
    }
    const int row = currentRow();
    if (row < 0 || rowText(row, QStringLiteral("文件名")).trimmed().isEmpty())
        return;
    const QString path = currentPath();
    const QString answer = common::myMsgBox(
        this,
        QStringLiteral("            警  告 ！") + LF + LF + QStringLiteral("以下磁盘文件将被彻底删除 ：    ") + LF
            + QStringLiteral("( ") + path + QStringLiteral(" )"),
        QStringLiteral("删除"), 49, QStringLiteral("删除"));
    if (answer == QStringLiteral("2"))
        return;
    (void)deleteListRow(m_conn, rowText(row, QStringLiteral("路径")), rowText(row, QStringLiteral("文件名")));
    QFile::remove(path);
    listReDraw();
}

void Form4::历史缓存_Click()
{
    if (currentRow() < 0)
        return;
    auto* w = new FormHistory(this);
    m_state.historyWindows.append(w);
    w->placeBeside(this, int(m_state.historyWindows.size()) - 1);
    w->show();
    w->setViewCondition(ViewCondition::sameDocument(currentPath()));
    w->setWindowTitle(QStringLiteral("历史（%1）").arg(++m_state.historyCount));
}

void Form4::存档备份_Click()
{
    const QString answer = common::myMsgBox(this, QStringLiteral("查看该文档或全部文档的存档备份。"),
                                            QStringLiteral("存档备份"), 65, QStringLiteral("仅该文档"),
                                            QStringLiteral("全部"));
    QString path;
    const QString folder = winui::programFolder();
    if (answer == QStringLiteral("1")) {
        const int row = currentRow();
        path = openFileDialog(this, currentPath() + QStringLiteral("的存档备份"),
                              {{QStringLiteral("该文档的存档备份"),
                                QStringLiteral("(备份)") + (row >= 0 ? rowText(row, QStringLiteral("文件名")) : QString())},
                               {QStringLiteral("全部文档的存档备份"), QStringLiteral("(备份)*.rcdf")},
                               {QStringLiteral("记录文档"), QStringLiteral("*.rcdf")},
                               {QStringLiteral("所有文件"), QStringLiteral("*.*")}},
                              folder);
    } else {
        path = openFileDialog(this, QStringLiteral("打开或查看存档备份"),
                              {{QStringLiteral("存档备份"), QStringLiteral("(备份)*.rcdf")},
                               {QStringLiteral("记录文档"), QStringLiteral("*.rcdf")},
                               {QStringLiteral("所有文件"), QStringLiteral("*.*")}},
                              folder);
    }
    path.remove(QChar(0));
    path = path.trimmed();
    if (path.isEmpty())
        return;
    m_state.pendingOpen = QString(kSep) + path + kSep + QStringLiteral("2");
    hide();
    close();
}

void Form4::刷新_Click() { rebuildListWindow(); }

void Form4::显示所有列_Click() { fitColumns(); }

void Form4::退出_Click()
{
    const QString answer = common::myMsgBox(this, QStringLiteral("退出常用记录文档管理？") + LF, QStringLiteral("退出"), 65,
                                            QStringLiteral("退出"));
    if (answer == QStringLiteral("1"))
        close();
}

} // namespace docshelf
