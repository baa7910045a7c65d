/*
 * Runs the script editor's main window: a list of script lines that works beside a separate
 * workbook window and an optional record document. m_lines holds the script with its selection and
 * current row; the list widget mirrors it, written by refreshList and read back by
 * listSelectionChanged, with m_syncing keeping the two from feeding each other. Menu commands pass
 * through run, which refreshes the list afterwards. A non-empty m_reportPath means a report is
 * open, and m_newReport that it has no name of its own yet. start opens the template before any
 * document or report, and closeEvent asks its questions before it releases anything.
 */
#include "rptcraft/scripteditor/designerwindow.h"
#include "platform/winui/widgets/windowend.h"

#include "common/containerwaiting.h"
#include "common/msgbox.h"
#include "rptcraft/scripteditor/findwindow.h"
#include "rptcraft/filterbuilder.h"
#include "rptcraft/instructioneditor.h"
#include "rptcraft/reporttype.h"
#include "rptcraft/viewhelp.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "rptcraft/scripteditor/targets.h"
#include "rptcraft/scripteditor/workbookwindow.h"
#include "platform/db/jetreader.h"
#include "platform/text/clock.h"
#include "platform/text/seqfile.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "platform/winui/twips.h"
#include "platform/winui/widgets/savedialog.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook_ui/sheetview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace rptcraft {

namespace rs = reportscript;

namespace {

const QString LF = QStringLiteral("\n");
const QString kSettingsApp = QStringLiteral("kvor");
const QString kRecentSection = QStringLiteral("recentFiles");
const QString kWorkbookExt = QStringLiteral(".xlsx");
const QString kNoReportLabel = QStringLiteral("报表名：(双击打开一个报表)");
// What the spreadsheet program calls a new workbook.
const QString kNewWorkbookName = QStringLiteral("Book1");

QString versionText()
{
    return QStringLiteral("%1.%2.%3").arg(VELK_VERSION_MAJOR).arg(VELK_VERSION_MINOR).arg(VELK_VERSION_PATCH);
}

// How a line shows in the list: the field separator and line feeds visible.
QString shownText(const QString& line)
{
    // Works on a copy, so the stored line keeps its real separators. Both replacements are one
    // character for one. widestItemWidth measures this text, not the stored one, because this is
    // what gets painted.
    QString s = line;
    s.replace(QChar(7), QChar(0x2502));
    s.replace(QLatin1Char('\n'), QChar(0x21B5));
    return s;
}

QString folder()
{
    return winui::programFolder();
}

// The message box answers with text, and "2" is the answer that stops the action in progress.
// Other answers are compared where they matter: "6" leads to saving, "7" refuses a replacement.
bool cancelled(const QString& answer)
{
    return answer == QLatin1String("2");
}

} // namespace

// The line list's rows: the lines of the script as shown. Every row has the
// size of the widest line, so the list scrolls sideways to the end of it.
class LineListModel : public QAbstractListModel {
public:
    // The view becomes the parent, so the model goes when the list does. The lines are held by
    // reference and stay the window's own.
    LineListModel(const ScriptLines& lines, QListView* view) : QAbstractListModel(view), m_lines(lines), m_view(view) {}

    // Gives the count last announced by sync, not the live m_lines.count(). A view must see its
    // row count change only inside a reset, so between a change of the lines and the next sync the
    // two may differ.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return shownText(m_lines.line(index.row()));
        if (role == Qt::SizeHintRole)
            return QSize(m_widest, m_view->fontMetrics().height() + 2);
        return {};
    }
    // Takes up the lines: a reset when their number changed, else a change of every row.
    void sync()
    {
        // Measured before either signal goes out, since the view asks for size hints again in
        // answer to them and must get the new width.
        m_widest = widestItemWidth();
        if (m_rows != m_lines.count()) {
            beginResetModel();
            m_rows = m_lines.count();
            endResetModel();
        } else if (m_rows > 0) {
            // With an unchanged count the view keeps its selection and scroll position. A reset
            // loses the selection, which is why refreshList applies it again after every sync.
            emit dataChanged(index(0), index(m_rows - 1));
        }
    }

private:
    // The widest line in pixels plus 8. Lines are first ranked by a cheap
    // estimate (a wide character counts two); only the leading few are
    // measured, each text once.
    int widestItemWidth()
    {
        // The cached widths hold for one font only. Switching between the large and small list
        // font would otherwise leave rows sized for the old one.
        if (m_view->font() != m_font) {
            m_font = m_view->font();
            m_widths.clear();
        }
        const QFontMetrics fm(m_font);
        constexpr int kMeasured = 8;
        std::vector<std::pair<int, int>> ranked;   // estimate, row
        ranked.reserve(size_t(m_lines.count()));
        for (int i = 0; i < m_lines.count(); ++i) {
            const QString& line = m_lines.line(i);
            int units = 0;
            // The estimate for "ab中" is 1 + 1 + 2 = 4 units. It is used only to choose which lines
            // to measure, so it need not be exact, merely cheap enough to run over the whole
            // script on each refresh.
            for (QChar c : line)
                units += c.unicode() < 0x80 ? 1 : 2;
            ranked.emplace_back(units, i);
        }
        // A script shorter than eight lines has all its lines measured, and an empty one none,
        // leaving just the margin of 8. Without the min, partial_sort would be given a middle
        // beyond the end.
        const size_t top = std::min(ranked.size(), size_t(kMeasured));
        std::partial_sort(ranked.begin(), ranked.begin() + qsizetype(top), ranked.end(), std::greater<>());
        int widest = 0;
        for (size_t k = 0; k < top; ++k) {
            const QString text = shownText(m_lines.line(ranked[k].second));
            auto found = m_widths.constFind(text);
            if (found == m_widths.cend())
                found = m_widths.insert(text, fm.horizontalAdvance(text));
            widest = std::max(widest, *found);
        }
        return widest + 8;
    }

    const ScriptLines& m_lines;
    QListView* m_view;
    int m_rows = 0;
    int m_widest = 0;
    QFont m_font;
    QHash<QString, int> m_widths;
};

// Reads the single argument in which control characters mark the parts: character 1 opens and
// closes it, character 2 parts the report from the document. With those written as <1> and <2>,
// "<1>base<2>doc<1>" gives basePath "base" and documentPath "doc". "<1><1>" has an empty base and
// length 2, which asks for a new report, while a lone "<1>" opens none. Text without the leading
// mark gives nullopt. openReport builds its argument for a second designer in the same form.
std::optional<DesignerArgs> parseDesignerArgs(const QString& commandLine)
{
    if (!commandLine.startsWith(QChar(1)))
        return std::nullopt;
    DesignerArgs a;
    QString rest = commandLine;
    rest.remove(QChar(1));
    if (rest.contains(QChar(2))) {
        const QStringList pieces = rest.split(QChar(2));
        a.basePath = pieces.at(0);
        a.documentPath = pieces.value(1);
        a.hasDocument = true;
    } else {
        a.basePath = rest;
    }
    a.newReport = a.basePath.isEmpty() && commandLine.size() == 2;
    return a;
}

DesignerWindow::DesignerWindow(QWidget* parent) : QMainWindow(parent), m_lines(this)
{
    setObjectName(QStringLiteral("Form1"));
    // The title is also the name of the settings section that restorePlacement reads and
    // storePlacement writes. As it carries the version number, a changed version finds no stored
    // placement and starts from the defaults.
    setWindowTitle(QStringLiteral("报表脚本编辑器 V") + versionText());

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(1, 0, 1, 0);
    column->setSpacing(0);
    m_reportLabel = new QLabel(kNoReportLabel, central);
    m_reportLabel->setObjectName(QStringLiteral("Label1_0"));
    m_reportLabel->setToolTip(QStringLiteral("双击打开报表"));
    // A QLabel has no double-click signal, so both labels are watched through eventFilter.
    m_reportLabel->installEventFilter(this);
    m_documentLabel = new QLabel(QStringLiteral("记录文档名：(双击打开文档)"), central);
    m_documentLabel->setObjectName(QStringLiteral("Label1_1"));
    m_documentLabel->setToolTip(QStringLiteral("双击打开文档"));
    m_documentLabel->installEventFilter(this);
    m_list = new QListView(central);
    m_list->setObjectName(QStringLiteral("List1"));
    m_model = new LineListModel(m_lines, m_list);
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->installEventFilter(this);
    // The viewport needs a filter of its own: mouse events arrive there, while key presses arrive
    // at the list itself.
    m_list->viewport()->installEventFilter(this);
    // Without tracking, moves would be reported only while a button is held, and the row number in
    // the tooltip would not follow the pointer.
    m_list->setMouseTracking(true);
    column->addWidget(m_reportLabel);
    column->addWidget(m_documentLabel);
    column->addWidget(m_list, 1);

    auto* strip = new QWidget(central);
    strip->setObjectName(QStringLiteral("Frame1"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 2, 8, 2);
    m_keepVisible = new QCheckBox(QStringLiteral("窗口保持可见(&T)"), strip);
    m_keepVisible->setObjectName(QStringLiteral("Check1"));
    m_capture = new QCheckBox(QStringLiteral("目标捕捉(&B)"), strip);
    m_capture->setObjectName(QStringLiteral("Check2"));
    m_capture->setToolTip(QStringLiteral("“当前行目标”与 “Excel单元格”同步显示"));
    row->addWidget(m_keepVisible);
    row->addWidget(m_capture);
    const char* tips[3] = {"当前行", "选定行数/总行数", "复制或剪切内容的数量"};
    for (int i = 0; i < 3; ++i) {
        m_status[i] = new QLabel(strip);
        m_status[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        m_status[i]->setToolTip(QString::fromUtf8(tips[i]));
        m_status[i]->setMinimumWidth(winui::twipsToPixels(i == 0 ? 1200 : 1440));
        row->addWidget(m_status[i]);
    }
    row->addStretch(1);
    column->addWidget(strip);
    setCentralWidget(central);

    m_windows.setOpen(DesignerWindows::Main, this);
    m_windows.setMainKeepVisible([this] { return m_keepVisible->isChecked(); });
    connect(m_keepVisible, &QCheckBox::toggled, this, [this] {
        m_windows.applyTopmost(DesignerWindows::Main, false, false);
        activateWindow();
    });
    // Without an open report the box only changes its mark. Switching it off doesn't cancel a tick
    // already scheduled; captureTick finds m_polling false and returns.
    connect(m_capture, &QCheckBox::toggled, this, [this](bool on) {
        if (m_reportPath.isEmpty())
            return;
        if (on)
            do目标捕捉();
        else
            m_polling = false;
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { listSelectionChanged(); });
    // the selection changes before the current row moves: a new current row is taken up apart
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& at) {
        // A current row that moved without being selected, as Ctrl with an arrow key does in
        // extended selection, is left alone. Moves made by refreshList are kept out by m_syncing.
        if (!m_syncing && at.isValid() && at.row() != m_lines.current() && m_list->selectionModel()->isSelected(at))
            listSelectionChanged();
    });
    connect(m_list, &QListView::doubleClicked, this, [this] { modifyCurrent(); });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex hit = m_list->indexAt(pos);
        if (!hit.isValid())
            return;
        const int row = hit.row();
        // The row under the pointer joins the selection without clearing the rest, and becomes
        // current, so the menu's commands act on it as well as on lines chosen before.
        m_lines.setSelected(row, true);
        m_lines.setCurrent(row);
        // m_lines was changed directly here, so the list has to catch up before the menu opens
        // over it.
        refreshList();
        m_editMenu->setDefaultAction(action(QStringLiteral("修改")));
        m_editMenu->exec(m_list->viewport()->mapToGlobal(pos));
    });

    m_lines.onListClick = [this] { listClicked(); };
    m_lines.stopCapture = [this] { stopCapture(); };
    // The menus come before the first refresh because updateCommands looks its item up by object
    // name. In the other order it would find nothing and leave the relocation command enabled with
    // no report open.
    buildMenus();
    refreshList();
}

QString DesignerWindow::pickOpenFile(const QString& filter, const QString& title)
{
    return QFileDialog::getOpenFileName(this, title, folder(), filter);
}

QString DesignerWindow::pickSaveFile(const QString& filter, const QString& title, const QString& proposed)
{
    // The dialog's own overwrite question is turned off because saveAsCommand asks one that covers
    // both files of a report, the workbook and the script; the dialog would know of the workbook
    // alone.
    return winui::getSaveFileName(this, title, proposed, filter.split(QStringLiteral(";;")), nullptr,
                                  QFileDialog::DontConfirmOverwrite);
}

WorkbookWindow* DesignerWindow::workbookWindow() const
{
    return m_book;
}

FindWindow* DesignerWindow::findWindow() const
{
    return m_find;
}

// Neither window is handed this one as parent when created, so both are deleted here. The find
// window must not outlive m_lines, to which it is given access, nor the callbacks that capture
// this. The tests cover windows that were not created or are already gone.
DesignerWindow::~DesignerWindow()
{
    winui::endWindowConnections(this);
    if (m_find)
        delete m_find.data();
    if (m_book)
        delete m_book.data();
}

// The object name is the key by which action finds the item again, so renaming one means changing
// the texts used in updateCommands, keepWindowVisible, modifyCurrent and the context menu too. The
// caption is display only and can change freely.
QAction* DesignerWindow::item(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key,
                              std::function<void()> command)
{
    auto* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    // The command is copied into the connection and runs through run, so an entry that changes
    // m_lines needs no refresh of its own.
    if (command)
        connect(a, &QAction::triggered, this, [this, command] { run(command); });
    else
        a->setEnabled(false);   // the window that runs it is not part of this program yet
    return a;
}

void DesignerWindow::buildMenus()
{
    ScriptLines* L = &m_lines;
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    m_fileMenu = file;
    file->setObjectName(QStringLiteral("文件"));
    item(file, QStringLiteral("新建报表"), QStringLiteral("新建报表(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N),
         [this] { newReportCommand(); });
    item(file, QStringLiteral("打开报表"), QStringLiteral("打开报表(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O),
         [this] { openReportCommand(); });
    item(file, QStringLiteral("保存"), QStringLiteral("保存脚本(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S),
         [this] { saveCommand(); });
    item(file, QStringLiteral("保存表格"), QStringLiteral("保存表格(&W)"), QKeySequence(Qt::CTRL | Qt::Key_W),
         [this] { saveWorkbookCommand(); });
    item(file, QStringLiteral("另存为"), QStringLiteral("另存为(&A)..."), {}, [this] { saveAsCommand(); });
    item(file, QStringLiteral("关闭报表"), QStringLiteral("关闭报表(&C)"), {}, [this] { closeReportCommand(); });
    file->addSeparator();
    item(file, QStringLiteral("打开记录"), QStringLiteral("打开记录(&R)"), QKeySequence(Qt::CTRL | Qt::Key_R),
         [this] { openRecordCommand(); });
    item(file, QStringLiteral("关闭记录"), QStringLiteral("关闭记录(&Q)"), {}, [this] { closeRecordCommand(); });
    file->addSeparator();
    item(file, QStringLiteral("退出"), QStringLiteral("退出(&X)"), {}, [this] { close(); });
    m_recentSeparator = file->addSeparator();
    m_recentSeparator->setObjectName(QStringLiteral("常用方案_0"));

    m_editMenu = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    QMenu* edit = m_editMenu;
    edit->setObjectName(QStringLiteral("编辑"));
    item(edit, QStringLiteral("修改"), QStringLiteral("修改当前行(&M)"), QKeySequence(Qt::CTRL | Qt::Key_M),
         [this] { modifyCurrent(); });
    item(edit, QStringLiteral("插入"), QStringLiteral("插入空行(&N)"), QKeySequence(Qt::CTRL | Qt::Key_I),
         [L] { L->insertEmpty(); });
    item(edit, QStringLiteral("删除"), QStringLiteral("删除选定行(&K)"), {}, [L] { L->deleteSelected(); });
    edit->addSeparator();
    item(edit, QStringLiteral("全选"), QStringLiteral("全选(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A),
         [L] { L->selectAll(); });
    item(edit, QStringLiteral("剪切"), QStringLiteral("剪切(&X)"), QKeySequence(Qt::CTRL | Qt::Key_X),
         [L] { L->cut(); });
    item(edit, QStringLiteral("复制"), QStringLiteral("复制(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C),
         [L] { L->copyClip(); });
    QAction* paste = item(edit, QStringLiteral("粘贴"), QStringLiteral("粘贴(&V)"),
                          QKeySequence(Qt::CTRL | Qt::Key_V), [L] { L->paste(); });
    // The clipboard can change while the menu is closed, so it is read each time the menu opens.
    // The list's context menu is this same menu and passes through here too.
    connect(edit, &QMenu::aboutToShow, this, [this, paste] {
        paste->setEnabled(!m_lines.readClipboard().isEmpty());
        updateCommands();
    });
    edit->addSeparator();
    item(edit, QStringLiteral("findText"), QStringLiteral("查找与替换(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F),
         [this] { showFindWindow(); });
    edit->addSeparator();
    item(edit, QStringLiteral("上移"), QStringLiteral("上移一行(&U)"), QKeySequence(Qt::CTRL | Qt::Key_U),
         [L] { L->doUpDown(1); });
    item(edit, QStringLiteral("下移"), QStringLiteral("下移一行(&D)"), QKeySequence(Qt::CTRL | Qt::Key_D),
         [L] { L->doUpDown(2); });
    edit->addSeparator();
    QMenu* insert = edit->addMenu(QStringLiteral("插入(&R)"));
    insert->setObjectName(QStringLiteral("插入菜单"));
    // insertReportType says whether the dialog is wanted; with another answer nothing more is done
    // here.
    item(insert, QStringLiteral("类型"), QStringLiteral("插入报表类型(&S)"), {}, [this] {
        if (m_lines.insertReportType() == ScriptLines::Modify::ReportTypeDialog)
            editReportType(m_lines, this);
    });
    item(insert, QStringLiteral("插入报表说明"), QStringLiteral("插入报表说明(&E)"), {},
         [L] { L->insertDescription(); });
    item(insert, QStringLiteral("插入注释"), QStringLiteral("插入注释(&R)"), {}, [L] { L->insertNote(); });
    item(insert, QStringLiteral("插入条件"), QStringLiteral("插入执行条件(&C)"), {}, [L] { L->insertCondition(); });
    item(insert, QStringLiteral("插入暂停符"), QStringLiteral("插入暂停符(&T)"), {}, [L] { L->insertPause(); });
    item(insert, QStringLiteral("插入分组符"), QStringLiteral("插入分组符(&S)"), {}, [L] { L->insertGroupEnd(); });
    item(insert, QStringLiteral("插入结束符"), QStringLiteral("插入结束符(&X)"), {}, [L] { L->insertEnd(); });
    QMenu* marks = edit->addMenu(QStringLiteral("标记(&Y)"));
    marks->setObjectName(QStringLiteral("标记菜单"));
    item(marks, QStringLiteral("设为标题"), QStringLiteral("标记为页标题(&T)"), {}, [L] { L->markPageTitle(); });
    item(marks, QStringLiteral("设为引用源"), QStringLiteral("标记为宏(&A)"), {}, [L] { L->markMacro(); });
    item(marks, QStringLiteral("作废"), QStringLiteral("标记为作废(&F)"), {}, [L] { L->markVoid(); });
    marks->addSeparator();
    item(marks, QStringLiteral("取消标记"), QStringLiteral("取消标记(&Z)"), {}, [L] { L->do取消标记(); });
    edit->addSeparator();
    item(edit, QStringLiteral("目标定位"), QStringLiteral("按批注重定目标(&Z)"), {}, [this] { relocateTargets(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("查看(&V)"));
    view->setObjectName(QStringLiteral("查看"));
    item(view, QStringLiteral("显示相同筛选条件"), QStringLiteral("相同筛选条件(&S)"), QKeySequence(Qt::Key_F11),
         [L] { L->sameFilter(); });
    item(view, QStringLiteral("相同目标"), QStringLiteral("相同目标(&O)"), QKeySequence(Qt::CTRL | Qt::Key_F11),
         [L] { L->sameTarget(); });
    auto references = [this, L](int mode) {
        L->do显示引用关系(mode);
        common::myMsgBox(this, QStringLiteral("引用关系查找完毕"), QStringLiteral("引用关系"), 64);
    };
    item(view, QStringLiteral("显示引用关系_0"), QStringLiteral("宏展开(&Y)"), QKeySequence(Qt::Key_F12),
         [references] { references(0); });
    item(view, QStringLiteral("显示引用关系_1"), QStringLiteral("宏定义(&D)"), QKeySequence(Qt::SHIFT | Qt::Key_F12),
         [references] { references(1); });
    view->addSeparator();
    item(view, QStringLiteral("所有重复的目标"), QStringLiteral("所有重复的目标(&O)"), {},
         [L] { L->allDuplicateTargets(); });
    view->addSeparator();
    item(view, QStringLiteral("字体"), QStringLiteral("大字/小字(&F)"), {}, [this] { toggleListFont(m_list); });

    QMenu* windows = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    windows->setObjectName(QStringLiteral("窗口"));
    m_windows.setMenuItem(DesignerWindows::Editor,
                          item(windows, QStringLiteral("显示编辑窗口"), QStringLiteral("编辑窗口保持可见(&E)"), {},
                               [this] { keepWindowVisible(DesignerWindows::Editor); }));
    m_windows.setMenuItem(DesignerWindows::Builder,
                          item(windows, QStringLiteral("显示筛选窗口"), QStringLiteral("筛选窗口保持可见(&S)"), {},
                               [this] { keepWindowVisible(DesignerWindows::Builder); }));
    m_windows.setMenuItem(DesignerWindows::Preview,
                          item(windows, QStringLiteral("显示预览窗口"), QStringLiteral("预览窗口保持可见(&V)"), {},
                               [this] { keepWindowVisible(DesignerWindows::Preview); }));
    windows->addSeparator();
    // The workbook window of the open report, which the maximised designer
    // may cover.
    QAction* book = item(windows, QStringLiteral("显示报表表格"), QStringLiteral("报表表格(&B)"), {},
                         [this] { bringWorkbookForward(); });
    // Both conditions are needed: releaseWorkbook hides the window and keeps it for the next
    // report, so an existing m_book doesn't mean that a report is open.
    connect(windows, &QMenu::aboutToShow, this,
            [this, book] { book->setEnabled(m_book && !m_reportPath.isEmpty()); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("帮助"));
    item(help, QStringLiteral("使用说明"), QStringLiteral("使用说明(&H)"), {}, [] { openHelp(); });
    item(help, QStringLiteral("关于"), QStringLiteral("关于(&A)"), {},
         [this] { m_windows.setOpen(DesignerWindows::About, showAbout(this)); });
}

// Gives null for an unknown name, which is why callers that use the result themselves test it
// first.
QAction* DesignerWindow::action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

void DesignerWindow::run(const std::function<void()>& command)
{
    command();
    refreshList();
}

// Brings the list widget into line with m_lines. m_syncing is set throughout, so the selection
// signals raised here don't come back through listSelectionChanged and overwrite the lines' own
// selection.
void DesignerWindow::refreshList()
{
    m_syncing = true;
    // Must come before the selection is built, as the indexes below need the new row count and a
    // reset would drop a selection made earlier.
    m_model->sync();
    // the list's selection made like the model's, in one step when it differs
    QItemSelection wanted;
    const QList<int> rows = m_lines.selectedRows();
    // Neighbouring rows are joined into ranges: rows 2, 3, 4 and 7 give 2 to 4 and 7 to 7. The
    // joining counts on ascending rows, so that after a select-all the widget gets one range
    // instead of one per line.
    for (qsizetype k = 0; k < rows.size();) {
        qsizetype end = k;
        while (end + 1 < rows.size() && rows.at(end + 1) == rows.at(end) + 1)
            ++end;
        wanted.select(m_model->index(rows.at(k)), m_model->index(rows.at(end)));
        k = end + 1;
    }
    QItemSelectionModel* selection = m_list->selectionModel();
    if (selection->selection() != wanted)
        selection->select(wanted, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row without touching the selection just applied.
    if (m_lines.current() >= 0 && selection->currentIndex().row() != m_lines.current())
        selection->setCurrentIndex(m_model->index(m_lines.current()), QItemSelectionModel::NoUpdate);
    m_syncing = false;
    // While m_lines has suppressListClick set, the status labels keep their text, though rows and
    // selection are still refreshed.
    if (!m_lines.suppressListClick)
        updateLabels();
    updateCommands();
}

// The way back from refreshList: the widget's selection replaces the one in m_lines completely. It
// returns at once while refreshList is at work, since the clearSelection below would otherwise
// wipe the very state being shown.
void DesignerWindow::listSelectionChanged()
{
    if (m_syncing)
        return;
    m_lines.clearSelection();
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            m_lines.setSelected(r, true);
    const QModelIndex at = m_list->currentIndex();
    const int row = at.isValid() ? at.row() : -1;
    // A new current row is taken over only if it is selected. In the other cases, such as a
    // selection extended around the same current row, listClick reports the change instead.
    if (row >= 0 && row != m_lines.current() && m_lines.isSelected(row)) {
        m_lines.setCurrent(row);
    } else {
        m_lines.listClick();
    }
    updateCommands();
}

// With capture on, the sheet follows the list: a click on a line with a target moves to its cell.
// An empty line names no target and leaves the sheet where it is.
void DesignerWindow::listClicked()
{
    updateLabels();
    if (m_capture->isChecked() && !m_lines.line(m_lines.current()).isEmpty())
        do目标捕捉();
}

void DesignerWindow::updateLabels()
{
    m_status[0]->setText(m_lines.lineLabel());
    m_status[1]->setText(m_lines.selectionLabel());
    m_status[2]->setText(m_lines.clipboardLabel());
}

void DesignerWindow::updateCommands()
{
    if (QAction* a = action(QStringLiteral("目标定位")))
        a->setEnabled(!m_reportPath.isEmpty());
}

// m_lines judges the kind of the current line and says which window edits it. The type dialog is
// finished when its call returns. The instruction editor takes a callback to refreshList for
// changes it makes later, since the refresh at the end here only covers what has happened so far.
void DesignerWindow::modifyCurrent()
{
    if (m_windows.windowOpenFlags(DesignerWindows::Editor))
        return;   // one editor at a time; the list and the menus wait for it
    const ScriptLines::Modify what = m_lines.modifyCurrent();
    if (what == ScriptLines::Modify::ReportTypeDialog) {
        editReportType(m_lines, this);
    } else if (what == ScriptLines::Modify::InstructionEditor) {
        // Capture would go on changing selected lines as the active cell moves, which must not
        // happen to the line being edited.
        stopCapture();
        InstructionEditor::Context host;
        // The context holds functions, not values, so the editor gets the connections, the path
        // and the workbook as they stand when it asks. The workbook is given as null without an
        // open report, even if a hidden window is still kept.
        host.templateConnection = [this] { return m_template.connection(); };
        host.recordConnection = [this] { return m_recordConnection; };
        host.recordDocumentPath = [this] { return m_recordDocumentPath; };
        host.reportWorkbook = [this]() -> WorkbookWindow* { return m_reportPath.isEmpty() ? nullptr : m_book.data(); };
        host.windows = &m_windows;
        openInstructionEditor(m_lines, std::move(host), this, {m_list, m_capture},
                              {findChild<QMenu*>(QStringLiteral("文件"))->menuAction(), m_editMenu->menuAction(),
                               findChild<QMenu*>(QStringLiteral("查看"))->menuAction()},
                              [this] { refreshList(); });
    }
    refreshList();
}

// Takes the editor, builder or preview number; any other number would pick the preview's menu
// item. A window that isn't there ends the call.
void DesignerWindow::keepWindowVisible(int no)
{
    QAction* item = action(no == DesignerWindows::Editor    ? QStringLiteral("显示编辑窗口")
                           : no == DesignerWindows::Builder ? QStringLiteral("显示筛选窗口")
                                                            : QStringLiteral("显示预览窗口"));
    QWidget* w = m_windows.window(no);
    if (!item || !w)
        return;
    // The action has already reversed its mark.
    const bool on = item->isChecked();
    // The editor and the builder have a check box for this state, so the box is set and the
    // window's own handling follows from it. Other windows have none and go to applyTopmost
    // directly.
    if (auto* editor = qobject_cast<InstructionEditor*>(w))
        editor->keepVisibleBox()->setChecked(on);
    else if (auto* builder = qobject_cast<FilterBuilder*>(w))
        builder->keepVisibleBox()->setChecked(on);
    else
        m_windows.applyTopmost(no, on, false);
    // The item takes its mark from the recorded state, not from the click, so it shows what really
    // came of it. The flags count from 0 and the window numbers from 1, hence no - 1.
    item->setChecked(m_windows.keepVisibleFlags(no - 1));
    w->show();
    w->raise();
    w->activateWindow();
}

// The window is made on first use and then kept, so later calls only bring it forward. Its second
// callback writes the first two status labels directly, without going through updateLabels.
void DesignerWindow::showFindWindow()
{
    if (!m_find) {
        m_find = new FindWindow(
            m_lines, [this] { refreshList(); },
            [this](const QString& line, const QString& selection) {
                m_status[0]->setText(line);
                m_status[1]->setText(selection);
            });
    }
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
}

bool DesignerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            modifyCurrent();
            // Returning true keeps the key from the list view, which would otherwise handle Enter
            // as well.
            return true;
        }
    }
    // A press with another button than the right ends the following of the sheet, so a tick still
    // pending can't replace the selection the user is making. If capture is still checked,
    // listClicked starts it again for the new line.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
        m_polling = false;
    if (watched == m_list->viewport() && event->type() == QEvent::MouseMove) {
        const QModelIndex at = m_list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Rows count from 0 and the tooltip from 1, so the top line shows 第1行. Below the last row
        // the tooltip is cleared.
        m_list->setToolTip(at.isValid() ? QStringLiteral("第%1行").arg(at.row() + 1) : QString());
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_reportLabel) {
            // Goes through run like the menu entry, so the list is refreshed after the report is
            // opened.
            run([this] { openReportCommand(); });
            return true;
        }
        if (watched == m_documentLabel) {
            run([this] { openRecordCommand(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- start --------------------------------------------------------------------

void DesignerWindow::placeAsStored()
{
    // Only the first call places the window. A caller may thus place it before start, and start
    // won't move it again.
    if (m_placedAsStored)
        return;
    m_placedAsStored = true;
    restorePlacement();
}

// Returns false when the designer can't go on; by then the template is closed and the workbook
// released. The template comes first, then the record document, then the report.
bool DesignerWindow::start(const DesignerArgs& args)
{
    placeAsStored();
    auto failed = [this](const QString& description, const QString& detail) {
        common::myMsgBox(this, QStringLiteral("即将退出报表设计，原因是：") + LF + description + LF + detail,
                         QStringLiteral("退出"), 16, QStringLiteral("退出"));
        m_template.close();
        releaseWorkbook();
        return false;
    };
    if (auto failure = m_template.open(this, folder())) {
        if (!failure->cancelled)
            return failed(failure->description, failure->detail);
        // 取消: the designer ends without its template, and without a word.
        m_template.close();
        releaseWorkbook();
        return false;
    }
    m_lines.editLineIndex = -1;
    // A document that can't be opened doesn't stop the start: openVELK shows its own message, and
    // the report is opened all the same.
    if (args.hasDocument)
        openVELK(args.documentPath);
    QString error;
    if (!openReportAtStart(args, &error))
        return failed(error, QString());
    // Set after the report is loaded, so that filling the list doesn't count as a change to be
    // saved.
    m_lines.scriptSaved = true;
    refreshSchemeMenu();
    // The list is given at least one line and a current row, because commands such as
    // modifyCurrent work on the current line.
    if (m_lines.count() == 0)
        m_lines.setLines({QString()});
    if (m_lines.current() < 0)
        m_lines.setCurrent(0);
    refreshList();
    return true;
}

// Handles three starts: a named report, a new one, or none, which also counts as success. A named
// workbook that fails to open sets *error and returns false, which ends the start; openReport
// carries on in the same case.
bool DesignerWindow::openReportAtStart(const DesignerArgs& args, QString* error)
{
    if (!args.basePath.isEmpty()) {
        setReportLabel(QStringLiteral("正在打开，请稍候......"), true);
        m_reportPath = args.basePath + kWorkbookExt;
        if (workbook::Result r = reportWorkbookWindow()->openFile(m_reportPath); !r) {
            *error = r.error;
            return false;
        }
        setReportLabel(QStringLiteral("报表名：") + args.basePath, true);
    } else if (args.newReport) {
        setReportLabel(QStringLiteral("正在新建，请稍候......"), true);
        reportWorkbookWindow()->newWorkbook(kNewWorkbookName);
        // The path only reserves a place in the program folder; the workbook isn't written there.
        // It gives loadScript a script path and makes m_reportPath non-empty, so the report counts
        // as open.
        m_reportPath = folder() + QLatin1Char('/') + kNewWorkbookName + kWorkbookExt;
        m_newReport = true;
        setReportLabel(QStringLiteral("报表名："), true);
        placeNewWorkbookWindow();
    } else {
        return true;
    }
    // m_book can't be null here: both branches that get this far have called reportWorkbookWindow.
    m_book->show();
    loadScript(m_reportPath);
    return true;
}

// The tooltip offers the double click only while no report is open.
void DesignerWindow::setReportLabel(const QString& text, bool open)
{
    m_reportLabel->setText(text);
    m_reportLabel->setToolTip(open ? QString() : QStringLiteral("双击打开报表"));
}

// Gives an empty workbook window, making it on first use. Each call clears what the window holds,
// so it is for opening a report only; workbookWindow is the one to use for looking. The signals
// are connected once, at creation, since connecting on every call would schedule the same tick
// several times over.
WorkbookWindow* DesignerWindow::reportWorkbookWindow()
{
    if (!m_book) {
        m_book = new WorkbookWindow;
        connect(m_book->view(), &workbook_ui::SheetView::activeCellChanged, this, [this] { scheduleCaptureTick(); });
        connect(m_book->view(), &workbook_ui::SheetView::currentSheetChanged, this, [this] { scheduleCaptureTick(); });
    }
    m_book->clear();
    return m_book;
}

// A new report's workbook window opens below the designer's menu bar and
// 报表名 line, which stay in view and at hand; it keeps within the screen.
void DesignerWindow::placeNewWorkbookWindow()
{
    // A window already on screen stays where it is. The callers place it before they show it, so
    // the test lets a hidden window through.
    if (!m_book || m_book->isVisible() || !isVisible())
        return;
    const QPoint below = m_reportLabel->mapToGlobal(QPoint(0, m_reportLabel->height()));
    QRect frame(QPoint(frameGeometry().left(), below.y() + 1), m_book->frameGeometry().size());
    if (const QScreen* shown = screen()) {
        const QRect room = shown->availableGeometry();
        // With a room from 0 to 1919 and a frame 800 wide, the largest left is 1919 - 800 + 1 =
        // 1120, so a left of 1500 becomes 1120. A frame wider than the room would push that limit
        // below room.left(), which std::clamp doesn't allow; the max holds it there.
        frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)));
        // setBottom keeps the top and shortens the frame, so the window still begins below the
        // label.
        if (frame.bottom() > room.bottom())
            frame.setBottom(room.bottom());
    }
    // move places the outer frame but resize sets the inner size, so the width and height of the
    // borders and title are taken off before resizing.
    const QSize frameExtra = m_book->frameGeometry().size() - m_book->size();
    m_book->move(frame.topLeft());
    m_book->resize(frame.size() - frameExtra);
}

// Empties and hides the window without deleting it, so its signal connections serve the next
// report. Polling stops first, so that a tick still pending returns before it looks at the
// workbook.
void DesignerWindow::releaseWorkbook()
{
    m_polling = false;
    if (m_book) {
        m_book->clear();
        m_book->hide();
    }
}

// ---- the script -----------------------------------------------------------------

bool DesignerWindow::loadScript(const QString& workbookPath)
{
    const rs::ReadResult r = rs::readScript(rs::scriptPathFor(workbookPath), true);
    // For a new report the result of the read is not used, and no message appears if it failed.
    if (m_newReport) {
        // The list stays as it is, with its first line current and shown
        // selected, for 修改当前行 to edit.
        if (m_lines.count() == 0)
            m_lines.setLines({QString()});
        m_lines.clearSelection();
        m_lines.setCurrent(0);
        refreshList();
        return true;
    }
    activateWindow();
    if (!r.ok) {
        common::myMsgBox(this, QStringLiteral("无法打开这个报表执行方案！") + LF, QStringLiteral("打开报表"), 16);
        return false;
    }
    QStringList lines = r.lines;
    // An empty script still gets one empty line to edit, but the result is false, as it is for one
    // that can't be read. Both callers leave the workbook open either way.
    const bool empty = lines.isEmpty();
    if (empty) {
        common::myMsgBox(this, QStringLiteral("这个报表执行方案内容为空！") + LF, QStringLiteral("打开报表"), 64);
        lines.append(QString());
    }
    m_lines.setLines(lines);
    refreshList();
    return !empty;
}

// Writes the script and, for a report outside the program folder, remembers its path for the File
// menu. False may also mean that the script was written but the menu entry was not. m_newReport is
// cleared only at the end, so after a failure the report still counts as new.
bool DesignerWindow::saveScript(const QString& workbookPath)
{
    QString error;
    if (!rs::writeScript(rs::scriptPathFor(workbookPath), m_lines.lines(), &error)) {
        activateWindow();
        common::myMsgBox(this, QStringLiteral("保存失败！") + LF + error, QStringLiteral("保存设计"), 16);
        return false;
    }
    // Reports inside the program folder need no entry, because refreshSchemeMenu finds their
    // scripts by listing that folder.
    if (!workbookPath.startsWith(folder() + QLatin1Char('/'))) {
        const QFileInfo info(workbookPath);
        const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
        bool listed = false;
        for (QAction* a : m_recent)
            listed = listed || a->text().contains(base);
        if (!listed) {
            // The time makes the key differ for two reports of the same name in different folders.
            // The value is the path without extension, which the menu uses for both files.
            const QString key = info.completeBaseName()
                                + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
            const auto written = winui::settings::saveSetting(kSettingsApp, kRecentSection, key, base);
            if (!written.ok) {
                common::myMsgBox(this, QStringLiteral("保存失败！") + LF + written.error, QStringLiteral("保存设计"), 16);
                return false;
            }
        }
    }
    activateWindow();
    common::myMsgBox(this, QStringLiteral("保存完毕...") + LF, QStringLiteral("保存设计"), 64);
    // The menu is rebuilt after the setting is stored, so that the new entry is in it.
    refreshSchemeMenu();
    m_newReport = false;
    return true;
}

// ---- reports ------------------------------------------------------------------

void DesignerWindow::openReport(const QString& basePath)
{
    // A missing workbook is reported but doesn't end the opening, so a script without its table
    // can still be edited.
    if (!basePath.isEmpty() && !QFileInfo::exists(basePath + kWorkbookExt))
        common::myMsgBox(this, QStringLiteral("下面的EXCEL工作簿没找到：") + LF + basePath + kWorkbookExt,
                         QStringLiteral("打开报表"), 16);
    if (!m_reportPath.isEmpty()) {
        // One window holds one report, so with m_reportPath set a second process is offered and
        // this window stays as it is. An empty basePath leaves two marks with nothing between
        // them, which parseDesignerArgs reads as a new report.
        if (cancelled(common::myMsgBox(this, QStringLiteral("无法同时打开两个文件,在新窗口中打开？"),
                                       QStringLiteral("打开报表"), 65)))
            return;
        // A second designer of this program folder, for the report alone.
        QProcess::startDetached(folder() + QStringLiteral("/rptcraft"), {QString(QChar(1)) + basePath + QChar(1)});
        return;
    }
    setReportLabel(QStringLiteral("正在打开，请稍候......"), true);
    reportWorkbookWindow();
    if (basePath.isEmpty()) {
        m_book->newWorkbook(kNewWorkbookName);
        m_reportPath = folder() + QLatin1Char('/') + kNewWorkbookName + kWorkbookExt;
        m_newReport = true;
        placeNewWorkbookWindow();
    } else {
        (void)m_book->openFile(basePath + kWorkbookExt);   // a missing workbook was reported above
        m_reportPath = basePath + kWorkbookExt;
        m_newReport = false;
    }
    m_book->show();
    loadScript(m_reportPath);
    // Follows loadScript, since a script just read has nothing to save. No line counts as being
    // edited yet either.
    m_lines.scriptSaved = true;
    m_lines.editLineIndex = -1;
    setReportLabel(QStringLiteral("报表名：") + basePath, true);
    refreshSchemeMenu();
    bringWorkbookForward();
}

void DesignerWindow::bringWorkbookForward()
{
    if (!m_book || m_reportPath.isEmpty())
        return;
    // showNormal would also undo a maximised window, so it is kept for the minimised case.
    if (m_book->isMinimized())
        m_book->showNormal();
    else
        m_book->show();
    m_book->raise();
    m_book->activateWindow();
}

// Settles only what happens to the script; the closing itself is closeWorkbook's work. True means
// that closing may go on, whether the script was saved or its changes given up.
bool DesignerWindow::closeReport()
{
    if (m_lines.scriptSaved)
        return true;
    const QString answer = common::myMsgBox(this, QStringLiteral("当前报表的脚本已改变，是否保存？"),
                                            QStringLiteral("关闭当前报表"), 67);
    if (cancelled(answer))
        return false;
    // Cancel has returned above, so an answer other than "6" here means going on without saving.
    if (answer != QLatin1String("6"))
        return true;
    saveCommand();
    // saveCommand returns nothing and can end early, at the title warnings or in the file dialog.
    // scriptSaved tells whether it got through; if not, the user is asked once more before changes
    // are lost.
    if (m_lines.scriptSaved)
        return true;
    return !cancelled(common::myMsgBox(
        this,
        QStringLiteral("脚本未保存，如果还要关闭当前报表，那么其脚本中新修改的内容会丢失。") + LF + LF
            + QStringLiteral("关闭吗？"),
        QStringLiteral("关闭报表"), 65, QStringLiteral("关闭")));
}

// Returns false, with the report still open, if the user cancels or the workbook can't be saved.
// After that point it can't be refused, and the window goes back to one empty line and no report.
bool DesignerWindow::closeWorkbook()
{
    if (m_book && m_book->book()) {
        m_book->show();
        m_book->raise();
        if (m_book->needsSaving()) {
            // the spreadsheet program's own question: save, discard or cancel
            const QString answer = common::myMsgBox(
                m_book, QStringLiteral("是否保存对“%1”的更改？").arg(m_book->name()), QStringLiteral("报表表格"),
                common::YesNoCancel | common::Exclamation);
            if (cancelled(answer))
                return false;
            if (answer == QLatin1String("6")) {
                // Two ways of not saving are kept apart: no value means that the file dialog was
                // left, which needs no message, while a failed result is shown with its error.
                const std::optional<workbook::Result> saved = saveWorkbook();
                if (!saved)
                    return false;
                if (!*saved) {
                    common::myMsgBox(m_book, QStringLiteral("保存失败！") + LF + saved->error,
                                     QStringLiteral("报表表格"), 16);
                    return false;
                }
            }
        }
    }
    setReportLabel(kNoReportLabel, false);
    // Has to run before m_reportPath and m_newReport are reset below, as it needs both to find the
    // leftover script.
    if (m_newReport)
        dropEmptyNewScript(m_reportPath);
    m_reportPath.clear();
    m_lines.setLines({QString()});
    m_lines.editLineIndex = -1;
    m_newReport = false;
    QCoreApplication::processEvents();
    releaseWorkbook();
    refreshList();
    return true;
}

// A new report's script is made empty as it opens: once the report has a
// name of its own, or is closed unsaved, the empty script of the new name
// would stand in the task editor's list as a report that cannot be found.
// A script with content, or one beside a workbook, is a report and stays.
void DesignerWindow::dropEmptyNewScript(const QString& workbookPath)
{
    const QFileInfo script(rs::scriptPathFor(workbookPath));
    if (script.isFile() && script.size() == 0 && !QFileInfo::exists(workbookPath))
        QFile::remove(script.filePath());
}

// ---- the File menu --------------------------------------------------------------

void DesignerWindow::newReportCommand()
{
    openReport(QString());
}

void DesignerWindow::openReportCommand()
{
    QString path = pickOpenFile(QStringLiteral("报表文件(*.rdsl);;Excel报表(*.xlsx);;所有文件(*)"),
                                QStringLiteral("打开报表文件"));
    path.remove(QChar(0));
    if (path.isEmpty())
        return;
    // The last dot counts: "a.b.xlsx" gives the extension "xlsx" and the base "a.b". Either file
    // of a pair leads to the same base, so picking the script opens its workbook too. A name
    // without a dot has an empty extension and gets the message.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : path.mid(dot + 1);
    if (ext == QLatin1String("xlsx") || ext == QLatin1String("rdsl"))
        openReport(path.left(dot));
    else
        common::myMsgBox(this, QStringLiteral("这不是报表文件：") + LF + path, QStringLiteral("打开报表"), 16);
}

void DesignerWindow::saveCommand()
{
    const QString warnings = rs::checkPageTitles(m_lines.lines());
    if (!warnings.isEmpty()
        && cancelled(common::myMsgBox(this, warnings + LF + QStringLiteral("继续保存吗？"), QStringLiteral("保存"),
                                      49, QStringLiteral("保存"))))
        return;
    if (m_reportPath.isEmpty()) {
        common::myMsgBox(this, QStringLiteral("没有打开的报表文件，无法保存脚本内容。"), QStringLiteral("保存"), 16);
        refreshSchemeMenu();
        return;
    }
    // A new report has only its reserved path, so saving becomes saving under a new name, workbook
    // included. saveAsCommand checks the page titles again and sets scriptSaved itself.
    if (m_newReport) {
        common::myMsgBox(this, QStringLiteral("这是新建报表，需将脚本和表格另存为..."), QStringLiteral("保存新建报表"),
                         64);
        saveAsCommand();
        return;
    }
    // Takes the result as it is, so a failed save leaves the script marked as changed.
    m_lines.scriptSaved = saveScript(m_reportPath);
}

void DesignerWindow::saveWorkbookCommand()
{
    if (m_reportPath.isEmpty())
        return;
    if (cancelled(common::myMsgBox(this, QStringLiteral("保存Excel表格吗？"), QStringLiteral("保存"), 49,
                                   QStringLiteral("保存"))))
        return;
    if (!m_book || !m_book->book())
        return;
    // No value means that the user left the file dialog, and is passed over silently.
    if (const std::optional<workbook::Result> saved = saveWorkbook(); saved && !*saved)
        common::myMsgBox(this, QStringLiteral("保存失败！") + LF + saved->error, QStringLiteral("保存"), 16);
}

// Needs an m_book with a workbook in it, which both callers test first. A workbook that has a file
// is saved there; another asks for a name. Leaving that dialog gives nullopt, apart from a Result
// that carries success or failure.
std::optional<workbook::Result> DesignerWindow::saveWorkbook()
{
    if (m_book->hasFile())
        return m_book->save();
    // never saved: the spreadsheet program asks where
    QString path = pickSaveFile(QStringLiteral("Excel工作簿 (*.xlsx)"), QStringLiteral("另存为"),
                                folder() + QLatin1Char('/') + m_book->name() + kWorkbookExt);
    if (path.isEmpty())
        return std::nullopt;
    if (!path.endsWith(kWorkbookExt))
        path += kWorkbookExt;
    return m_book->saveAs(path);
}

void DesignerWindow::saveAsCommand()
{
    if (m_reportPath.isEmpty())
        return;
    const QString warnings = rs::checkPageTitles(m_lines.lines());
    if (!warnings.isEmpty()
        && cancelled(common::myMsgBox(this, warnings + LF + QStringLiteral("继续另存为吗？"),
                                      QStringLiteral("另存为"), 49, QStringLiteral("另存为"))))
        return;
    QString path = pickSaveFile(QStringLiteral("报表文件 (*.xlsx)"), QStringLiteral("另存为..."),
                                folder() + QLatin1Char('/'));
    // Text from a NUL onward is cut off, so the tests on the ending below see the real end of the
    // name.
    path = path.section(QChar(0), 0, 0);
    if (path.isEmpty())
        return;
    if (!path.endsWith(kWorkbookExt))
        path += kWorkbookExt;
    // The base is the name shared by both files: a path ending in "a.xlsx" gives "a", and the
    // script is looked for as "a.rdsl".
    const QString base = path.chopped(kWorkbookExt.size());
    // A report is found by its name: a pair named ".xlsx" and ".rdsl" would
    // be hidden files no list shows.
    if (QFileInfo(base).fileName().isEmpty() || QFileInfo(base).isDir()) {
        common::myMsgBox(this, QStringLiteral("报表名不能为空！"), QStringLiteral("另存为"), 48);
        return;
    }
    // a new name is taken; either file of an existing pair is replaced only on Yes
    QStringList existing;
    for (const QString& p : {path, base + QStringLiteral(".rdsl")})
        if (QFileInfo::exists(p))
            existing << p;
    if (!existing.isEmpty()
        && common::myMsgBox(this, QStringLiteral("下面的文件已存在：") + LF + existing.join(LF) + LF + LF
                                      + QStringLiteral("要替换吗？"),
                            QStringLiteral("另存为"), 308)
               == QLatin1String("7"))
        return;
    // Both are noted before they change: m_reportPath is replaced below, and saveScript clears
    // m_newReport when it succeeds.
    const QString before = m_reportPath;
    const bool wasNew = m_newReport;
    const workbook::Result saved = m_book && m_book->book()
                                       ? m_book->saveAs(path)
                                       : workbook::Result::failure(QStringLiteral("没有打开的工作簿"));
    // The workbook is written first. If that fails, the report keeps its old path and its script
    // hasn't been touched.
    if (!saved) {
        common::myMsgBox(this, QStringLiteral("操作失败!") + LF + saved.error, QStringLiteral("另存为"), 32);
        return;
    }
    m_reportPath = path;
    setReportLabel(QStringLiteral("报表名：<") + base + QLatin1Char('>'), true);
    m_lines.scriptSaved = saveScript(path);
    // With the same name there is no leftover to remove; with another one the reserved script of
    // the new report goes.
    if (wasNew && before != path)
        dropEmptyNewScript(before);
    // The folder of the path must equal the program folder exactly, so a report saved in a
    // subfolder of it gets the notice too.
    if (path.left(path.lastIndexOf(QLatin1Char('/'))) != folder())
        common::myMsgBox(this,
                         QStringLiteral("提示：只有保存到工作路径(") + folder()
                             + QStringLiteral(")的报表才可以打印! 其它路径中的报表只能作为备份。"),
                         QStringLiteral("另存为"), 48);
}

void DesignerWindow::closeReportCommand()
{
    if (m_reportPath.isEmpty())
        return;
    // Unchecking runs the toggled handler, which applies the topmost state again and activates the
    // window before the questions appear. The box stays unchecked even if the closing is then
    // refused.
    m_keepVisible->setChecked(false);
    if (closeReport())
        closeWorkbook();
}

QList<QAction*> DesignerWindow::recentItems() const
{
    return m_recent;
}

// Rebuilds the numbered report entries at the end of the File menu: first the scripts in the
// program folder, by name, then the stored paths from elsewhere. It runs after each opening or
// saving that may change them.
void DesignerWindow::refreshSchemeMenu()
{
    for (QAction* a : std::as_const(m_recent)) {
        m_fileMenu->removeAction(a);
        a->deleteLater();   // an item may be running the opening that rebuilds the list
    }
    m_recent.clear();
    const QString dir = folder();
    auto add = [this](const QString& caption, bool enabled) {
        auto* a = new QAction(QStringLiteral("&%1：").arg(m_recent.size() + 1) + caption, this);
        a->setObjectName(QStringLiteral("常用方案_%1").arg(m_recent.size() + 1));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, a] {
            // The caption itself carries the path. "&1：月报【无表】" loses all up to the first wide
            // colon, then the mark, and leaves "月报"; without a slash it is taken from the program
            // folder. Changing the caption's form in add means changing this reading too.
            QString base = a->text().section(QStringLiteral("："), 1);
            base.remove(QStringLiteral("【无表】"));
            if (!base.contains(QLatin1Char('/')))
                base = folder() + QLatin1Char('/') + base;
            run([this, base] { openReport(base); });
        });
        m_fileMenu->addAction(a);
        m_recent.append(a);
    };
    const QStringList scripts = QDir(dir).entryList({QStringLiteral("*.rdsl")}, QDir::Files, QDir::Name);
    for (const QString& file : scripts) {
        // Five is the length of ".rdsl", which the name filter has made certain.
        const QString name = file.chopped(5);
        add(name + (QFileInfo::exists(dir + QLatin1Char('/') + name + kWorkbookExt) ? QString()
                                                                                    : QStringLiteral("【无表】")),
            true);
    }
    for (const auto& [key, base] : winui::settings::getAllSettings(kSettingsApp, kRecentSection)) {
        const bool script = QFileInfo::exists(base + QStringLiteral(".rdsl"));
        const bool book = QFileInfo::exists(base + kWorkbookExt);
        // A stored entry is deleted only when both files are gone. With one of them left it stays
        // in the menu but disabled, so it comes back to use once the other file returns.
        if (!script && !book) {
            winui::settings::deleteSetting(kSettingsApp, kRecentSection, key);
            continue;
        }
        add(base, script && book);
    }
}

// ---- the record document ----------------------------------------------------------

void DesignerWindow::openRecordCommand()
{
    if (!m_recordDocumentPath.isEmpty()) {
        if (cancelled(common::myMsgBox(this, QStringLiteral("这将关闭当前已打开的记录文件：") + LF + m_recordDocumentPath,
                                       QStringLiteral("打开记录"), 65)))
            return;
        // The old document is closed before the new one is picked, so leaving the file dialog ends
        // with no document open.
        closeRecordCommand();
    }
    const QString path =
        pickOpenFile(QStringLiteral("记录文件(*.rcdf);;所有文件(*)"), QStringLiteral("打开记录文件")).trimmed();
    if (path.isEmpty())
        return;
    openVELK(path);
}

void DesignerWindow::closeRecordCommand()
{
    // The path and connection must still be set here, as the copy is closed by them; the path is
    // cleared afterwards.
    closeRecordCopy(m_recordDocumentPath, m_recordConnection);
    m_recordDocumentPath.clear();
    m_documentLabel->setText(QStringLiteral("记录文档名：（已关闭）"));
}

// Opens a record document through a copy and keeps its connection in m_recordConnection. On each
// failure it returns before m_recordDocumentPath and the label change, so neither names a document
// that wasn't opened.
void DesignerWindow::openVELK(const QString& path)
{
    // a dialog's trailing NUL ends the name, as the file system reads it
    if (!path.isEmpty() && !QFileInfo::exists(path.section(QChar(0), 0, 0))) {
        common::myMsgBox(this, QStringLiteral("下面的记录文件没找到：") + LF + path, QStringLiteral("打开记录"), 16);
        return;
    }
    const std::optional<QString> document = recordDocumentName(path);
    if (!document) {
        common::myMsgBox(this, QStringLiteral("这不是记录文件：") + LF + path, QStringLiteral("打开记录"), 16);
        return;
    }
    // the document is named only once its copy is open
    if (db::Status st = openRecordCopy(this, *document, m_recordConnection); !st) {
        if (st.number() == db::err::JetReadCancelled)
            return;   // 取消: no document, and no word
        common::myMsgBox(this, common::namedOnce(QStringLiteral("无法打开下面的记录文件：") + LF, *document, st.message()),
                         QStringLiteral("打开记录"), 16);
        return;
    }
    m_recordDocumentPath = *document;
    m_documentLabel->setText(QStringLiteral("记录文档：") + *document);
}

// ---- capture and relocation ---------------------------------------------------------

void DesignerWindow::do目标捕捉()
{
    const QString line = m_lines.line(m_lines.current());
    // Lines that begin with this mark skip the jump to a cell and go straight to following the
    // sheet.
    if (!line.startsWith(QStringLiteral(" 【"))) {
        const std::optional<LineTarget> target = lineTarget(line);
        if (!target || !m_book || !m_book->book())
            return;
        m_book->activateTarget(target->sheet, target->cell);
        // The sheet and cell have been passed on already; a target that isn't a plain cell name
        // just doesn't start the following.
        if (!workbook::parseCellName(target->cell))
            return;
    }
    m_polling = true;
    scheduleCaptureTick();
}

// Joins several changes into one tick: moving to another sheet can change both the sheet and the
// active cell, yet the lines are searched once. The zero timer runs it after the current event,
// when the view has settled.
void DesignerWindow::scheduleCaptureTick()
{
    if (m_tickPending)
        return;
    m_tickPending = true;
    QTimer::singleShot(0, this, [this] { captureTick(); });
}

void DesignerWindow::captureTick()
{
    // Cleared first, so that the work below can schedule a further tick.
    m_tickPending = false;
    if (!m_polling)
        return;
    QString sheet, cell;
    if (m_book && m_book->book()) {
        const workbook_ui::SheetView* view = m_book->view();
        sheet = m_book->book()->sheet(view->currentSheet()).name();
        const workbook::CellAddress a = view->activeCell();
        // The view counts columns and rows from 0, cellAddress from 1.
        cell = rs::cellAddress(a.col + 1, a.row + 1);
    }
    const QString pattern = targetPattern(sheet, cell);
    bool changed = false;
    for (int i = 0; i < m_lines.count(); ++i) {
        // A line is selected exactly when it contains the pattern for the active cell, so lines
        // the user had selected are dropped if they don't match.
        const bool on = m_lines.line(i).contains(pattern);
        if (m_lines.isSelected(i) != on) {
            m_lines.setSelected(i, on);
            changed = true;
        }
    }
    // This ends the cycle. A changed selection calls listClick, which can lead through listClicked
    // and do目标捕捉 to another tick; that one finds the selection already right and stops here.
    if (!changed)
        return;
    refreshList();
    m_lines.listClick();
}

// m_polling is cleared separately because the box gives no signal if it was already unchecked, and
// its handler returns early without an open report.
void DesignerWindow::stopCapture()
{
    m_capture->setChecked(false);
    m_polling = false;
}

// Finds new target cells for the selected lines by their comments, within a range the user types.
// Cancelling either question leaves the script as it was. What moved and what failed is added to
// the script as notes and written to a text file.
void DesignerWindow::relocateTargets()
{
    const int n = m_lines.selectedCount();
    if (cancelled(common::myMsgBox(
            this,
            QStringLiteral("根据批注自动寻找目标单元格。") + LF
                + QStringLiteral("如果目标单元格批注与设计不同则自动搜寻有相同批注的单元格作为目标。") + LF + LF
                + QStringLiteral("您共选择了%1行，重新确定它们的目标单元格？").arg(n),
            QStringLiteral("寻找原目标"), 49)))
        return;
    const QString range = common::msgDialogLog(this,
                                               QStringLiteral("请按格式输入工作表中的搜寻范围") + LF
                                                   + QStringLiteral("格式为：  起始单元格-结束单元格"),
                                               QStringLiteral("搜寻范围"), QStringLiteral("A1-Z50"), true);
    if (range.isEmpty() || range == QString(QChar(0)))
        return;
    // sheet is a reference, so it needs an object that stays alive when no workbook is open. The
    // static empty sheet is that object, and the search then runs over no cells.
    static const workbook::Worksheet noSheet;
    const workbook::Worksheet& sheet =
        m_book && m_book->book() ? m_book->book()->sheet(m_book->view()->currentSheet()) : noSheet;
    // The search changes a copy, and only the lines it lists as changed are put back, each through
    // setLine.
    QStringList lines = m_lines.lines();
    const Relocation moved = rptcraft::relocateTargets(lines, m_lines.selectedRows(), sheet, range);
    for (int i : moved.changedLines)
        m_lines.setLine(i, lines.at(i));
    QString text;
    int style = 64;
    if (!moved.relocated.isEmpty()) {
        const QString R = QStringLiteral("被重新定位的目标：") + LF + moved.relocated;
        text = R + LF;
        const QDateTime now = text::clock::now();
        m_lines.appendLine(rs::directiveLine(QStringLiteral("注释"),
                                             R + QLatin1Char(' ') + now.toString(QStringLiteral("MM-dd-yyyy"))
                                                 + QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm:ss"))));
        m_lines.scriptSaved = false;
    }
    if (!moved.failed.isEmpty()) {
        style = 48;
        const QString F = QStringLiteral("重定位失败的目标：") + LF + moved.failed;
        text += F;
        m_lines.appendLine(rs::directiveLine(QStringLiteral("注释"), F));
    }
    refreshList();
    // No text means that nothing moved and nothing failed, so no note has been added and the
    // report file is left alone.
    if (text.isEmpty()) {
        common::myMsgBox(this, QStringLiteral("经过检查，选定行的目标定位没有任何改变。"), QStringLiteral("目标定位"), 64);
        return;
    }
    const QString report = folder() + QStringLiteral("/目标定位.txt");
    text::writeGbkFile(report, text + QStringLiteral("\r\n"));
    common::myMsgBox(this, QStringLiteral("以下内容请查阅“") + report + QStringLiteral("”") + LF + LF + text,
                     QStringLiteral("目标定位"), style);
}

// ---- closing --------------------------------------------------------------------

void DesignerWindow::closeEvent(QCloseEvent* event)
{
    // The other windows are hidden while the report is closed, and shown
    // again when the closing is refused.
    QList<QPointer<QWidget>> hidden;
    // The windows are kept in guarded pointers, because the questions below run event loops in
    // which one of them may be destroyed before refuse shows it again.
    for (QWidget* w : {m_windows.window(DesignerWindows::Editor), m_windows.window(DesignerWindows::Builder),
                       m_windows.window(DesignerWindows::Preview), m_windows.window(DesignerWindows::About),
                       static_cast<QWidget*>(m_find.data())})
        if (w && w->isVisible()) {
            hidden << w;
            w->hide();
        }
    auto refuse = [&] {
        for (const QPointer<QWidget>& w : std::as_const(hidden))
            if (w)
                w->show();
        event->ignore();
    };
    if (!m_reportPath.isEmpty()) {
        // The script is settled first, and closeWorkbook runs only if that was agreed. A refusal
        // by either puts the hidden windows back and keeps the designer open.
        if (!closeReport() || !closeWorkbook())
            return refuse();
    } else if (m_lines.count() > 0 && !m_lines.scriptSaved) {
        if (cancelled(common::myMsgBox(this, QStringLiteral("未保存，退出报表设计？") + LF, QStringLiteral("退出"), 65,
                                       QStringLiteral("退出"), QStringLiteral("不退出"))))
            return refuse();
    }
    // The last point of refusal is passed, so the placement is stored once, while the window still
    // has its geometry.
    storePlacement();
    // From the preview to the editor, so none is brought back by another's closing.
    for (int no : {DesignerWindows::Preview, DesignerWindows::Builder, DesignerWindows::Editor, DesignerWindows::About})
        if (QWidget* w = m_windows.window(no))
            w->close();
    if (m_find)
        m_find->close();
    releaseWorkbook();
    // The record copy and the template are closed after the windows, since the instruction editor
    // works with their connections.
    closeRecordCopy(m_recordDocumentPath, m_recordConnection);
    m_template.close();
    m_closed = true;
    event->accept();
}

// ---- placement ----------------------------------------------------------------

void DesignerWindow::restorePlacement()
{
    using namespace winui::settings;
    // With nothing stored, the defaults apply: these sizes in twips and state 2, which opens the
    // window maximised.
    const Section stored = readSection(kSettingsApp, windowTitle());
    const int left = stored.intValue(QStringLiteral("Left"), 3500);
    const int top = stored.intValue(QStringLiteral("Top"), 2000);
    const int width = stored.intValue(QStringLiteral("Width"), 8865);
    const int height = stored.intValue(QStringLiteral("Height"), 5900);
    const int state = stored.intValue(QStringLiteral("WindowState"), 2);
    setGeometry(winui::twipsToPixels(left), winui::twipsToPixels(top), winui::twipsToPixels(width),
                winui::twipsToPixels(height));
    // Keeps the stored twips beside the pixels they became, for storePlacement to compare. Taken
    // before the state is set, so it holds the normal geometry and not the maximised one.
    m_placed = {left, top, width, height, geometry()};
    if (state == 2)
        setWindowState(Qt::WindowMaximized);
    else if (state == 1)
        setWindowState(Qt::WindowMinimized);
}

void DesignerWindow::storePlacement()
{
    using namespace winui::settings;
    // A minimised window stores nothing, so the last placement written stays in force.
    if (isMinimized())
        return;
    const QString section = windowTitle();
    const bool max = isMaximized();
    // For a maximised window the position comes from its normal geometry, so the stored corner is
    // where it will be restored to, not the corner of the screen.
    const QRect g = max ? normalGeometry() : geometry();
    QList<QPair<QString, QString>> values;
    auto put = [&](const char* key, int twips) { values.append({QString::fromLatin1(key), QString::number(twips)}); };
    // A value the window still has in pixels goes back in the twips it came
    // in: pixels hold whole multiples of 15 twips, and 3500 must not come
    // back as 3495.
    auto twips = [](int pixels, int placedPixels, int placedTwips) {
        // Each of the four values is compared by itself, so moving the window sideways converts
        // only Left and leaves the others as they were read.
        return pixels == placedPixels ? placedTwips : winui::pixelsToTwips(pixels);
    };
    put("Left", twips(g.x(), m_placed.pixels.x(), m_placed.left));
    put("Top", twips(g.y(), m_placed.pixels.y(), m_placed.top));
    // A maximised window stores a fixed width and height instead of its own, along with state 2.
    put("width", max ? 10000 : twips(width(), m_placed.pixels.width(), m_placed.width));
    put("Height", max ? 6045 : twips(height(), m_placed.pixels.height(), m_placed.height));
    put("WindowState", max ? 2 : 0);
    saveSettings(kSettingsApp, section, values);
}

} // namespace rptcraft
