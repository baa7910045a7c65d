#include "rptcraft/scripteditor/designerwindow.h"

#include "common/msgbox.h"
#include "rptcraft/instructioneditor.h"
#include "rptcraft/reporttype.h"
#include "rptcraft/viewhelp.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "platform/winui/twips.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace rptcraft {

namespace rs = reportscript;

namespace {

const QString LF = QStringLiteral("\n");
const QString kSettingsApp = QStringLiteral("kvor");
const QString kRecentSection = QStringLiteral("recentFiles");

QString versionText()
{
    return QStringLiteral("%1.%2.%3").arg(VELK_VERSION_MAJOR).arg(VELK_VERSION_MINOR).arg(VELK_VERSION_PATCH);
}

// How a line shows in the list: the field separator and line feeds visible.
QString shownText(const QString& line)
{
    QString s = line;
    s.replace(QChar(7), QChar(0x2502));
    s.replace(QLatin1Char('\n'), QChar(0x21B5));
    return s;
}

} // namespace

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
    setWindowTitle(QStringLiteral("报表脚本编辑器 V") + versionText());

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(1, 0, 1, 0);
    column->setSpacing(0);
    m_reportLabel = new QLabel(QStringLiteral("报表名：(双击打开一个报表)"), central);
    m_reportLabel->setObjectName(QStringLiteral("Label1_0"));
    m_reportLabel->setToolTip(QStringLiteral("双击打开报表"));
    m_documentLabel = new QLabel(QStringLiteral("记录文档名：(双击打开文档)"), central);
    m_documentLabel->setObjectName(QStringLiteral("Label1_1"));
    m_documentLabel->setToolTip(QStringLiteral("双击打开文档"));
    m_list = new QListWidget(central);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->installEventFilter(this);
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
    m_capture->setEnabled(false);   // needs the report's workbook window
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

    connect(m_keepVisible, &QCheckBox::toggled, this, [this](bool on) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show();
        activateWindow();
    });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { listSelectionChanged(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { modifyCurrent(); });
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QListWidgetItem* hit = m_list->itemAt(pos);
        if (!hit)
            return;
        const int row = m_list->row(hit);
        m_lines.setSelected(row, true);
        m_lines.setCurrent(row);
        refreshList();
        m_editMenu->setDefaultAction(action(QStringLiteral("修改")));
        m_editMenu->exec(m_list->viewport()->mapToGlobal(pos));
    });

    m_lines.onListClick = [this] { updateLabels(); };
    buildMenus();
    refreshList();
}

QAction* DesignerWindow::item(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key,
                              std::function<void()> command)
{
    auto* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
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
    file->setObjectName(QStringLiteral("文件"));
    item(file, QStringLiteral("新建报表"), QStringLiteral("新建报表(&N)"), QKeySequence(QStringLiteral("Ctrl+N")));
    item(file, QStringLiteral("打开报表"), QStringLiteral("打开报表(&O)"), QKeySequence(QStringLiteral("Ctrl+O")));
    item(file, QStringLiteral("保存"), QStringLiteral("保存脚本(&S)"), QKeySequence(QStringLiteral("Ctrl+S")),
         [this] { saveCommand(); });
    item(file, QStringLiteral("保存表格"), QStringLiteral("保存表格(&W)"), QKeySequence(QStringLiteral("Ctrl+W")));
    item(file, QStringLiteral("另存为"), QStringLiteral("另存为(&A)..."));
    item(file, QStringLiteral("关闭报表"), QStringLiteral("关闭报表(&C)"));
    file->addSeparator();
    item(file, QStringLiteral("打开记录"), QStringLiteral("打开记录(&R)"), QKeySequence(QStringLiteral("Ctrl+R")));
    item(file, QStringLiteral("关闭记录"), QStringLiteral("关闭记录(&Q)"));
    file->addSeparator();
    item(file, QStringLiteral("退出"), QStringLiteral("退出(&X)"), {}, [this] { close(); });

    m_editMenu = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    QMenu* edit = m_editMenu;
    edit->setObjectName(QStringLiteral("编辑"));
    item(edit, QStringLiteral("修改"), QStringLiteral("修改当前行(&M)"), QKeySequence(QStringLiteral("Ctrl+M")),
         [this] { modifyCurrent(); });
    item(edit, QStringLiteral("插入"), QStringLiteral("插入空行(&N)"), QKeySequence(QStringLiteral("Ctrl+I")),
         [L] { L->insertEmpty(); });
    item(edit, QStringLiteral("删除"), QStringLiteral("删除选定行(&K)"), {}, [L] { L->deleteSelected(); });
    edit->addSeparator();
    item(edit, QStringLiteral("全选"), QStringLiteral("全选(&A)"), QKeySequence(QStringLiteral("Ctrl+A")),
         [L] { L->selectAll(); });
    item(edit, QStringLiteral("剪切"), QStringLiteral("剪切(&X)"), QKeySequence(QStringLiteral("Ctrl+X")),
         [L] { L->cut(); });
    item(edit, QStringLiteral("复制"), QStringLiteral("复制(&C)"), QKeySequence(QStringLiteral("Ctrl+C")),
         [L] { L->copyClip(); });
    QAction* paste = item(edit, QStringLiteral("粘贴"), QStringLiteral("粘贴(&V)"),
                          QKeySequence(QStringLiteral("Ctrl+V")), [L] { L->paste(); });
    connect(edit, &QMenu::aboutToShow, this, [this, paste] {
        paste->setEnabled(!m_lines.readClipboard().isEmpty());
        updateCommands();
    });
    edit->addSeparator();
    item(edit, QStringLiteral("findText"), QStringLiteral("查找与替换(&F)"), QKeySequence(QStringLiteral("Ctrl+F")));
    edit->addSeparator();
    item(edit, QStringLiteral("上移"), QStringLiteral("上移一行(&U)"), QKeySequence(QStringLiteral("Ctrl+U")),
         [L] { L->doUpDown(1); });
    item(edit, QStringLiteral("下移"), QStringLiteral("下移一行(&D)"), QKeySequence(QStringLiteral("Ctrl+D")),
         [L] { L->doUpDown(2); });
    edit->addSeparator();
    QMenu* insert = edit->addMenu(QStringLiteral("插入(&R)"));
    insert->setObjectName(QStringLiteral("插入菜单"));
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
    item(edit, QStringLiteral("目标定位"), QStringLiteral("按批注重定目标(&Z)"));

    QMenu* view = menuBar()->addMenu(QStringLiteral("查看(&V)"));
    view->setObjectName(QStringLiteral("查看"));
    item(view, QStringLiteral("显示相同筛选条件"), QStringLiteral("相同筛选条件(&S)"), QKeySequence(Qt::Key_F11),
         [L] { L->sameFilter(); });
    item(view, QStringLiteral("相同目标"), QStringLiteral("相同目标(&O)"), QKeySequence(QStringLiteral("Ctrl+F11")),
         [L] { L->sameTarget(); });
    auto references = [this, L](int mode) {
        L->do显示引用关系(mode);
        common::myMsgBox(this, QStringLiteral("引用关系查找完毕"), QStringLiteral("引用关系"), 64);
    };
    item(view, QStringLiteral("显示引用关系_0"), QStringLiteral("宏展开(&Y)"), QKeySequence(Qt::Key_F12),
         [references] { references(0); });
    item(view, QStringLiteral("显示引用关系_1"), QStringLiteral("宏定义(&D)"), QKeySequence(QStringLiteral("Shift+F12")),
         [references] { references(1); });
    view->addSeparator();
    item(view, QStringLiteral("所有重复的目标"), QStringLiteral("所有重复的目标(&O)"), {},
         [L] { L->allDuplicateTargets(); });
    view->addSeparator();
    item(view, QStringLiteral("字体"), QStringLiteral("大字/小字(&F)"), {}, [this] { toggleListFont(m_list); });

    QMenu* windows = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    windows->setObjectName(QStringLiteral("窗口"));
    item(windows, QStringLiteral("显示编辑窗口"), QStringLiteral("编辑窗口保持可见(&E)"));
    item(windows, QStringLiteral("显示筛选窗口"), QStringLiteral("筛选窗口保持可见(&S)"));
    item(windows, QStringLiteral("显示预览窗口"), QStringLiteral("预览窗口保持可见(&V)"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("帮助"));
    item(help, QStringLiteral("使用说明"), QStringLiteral("使用说明(&H)"), {}, [] { openHelp(); });
    item(help, QStringLiteral("关于"), QStringLiteral("关于(&A)"), {}, [this] { showAbout(this); });
}

QAction* DesignerWindow::action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

void DesignerWindow::run(const std::function<void()>& command)
{
    command();
    refreshList();
}

void DesignerWindow::refreshList()
{
    m_syncing = true;
    const int n = m_lines.count();
    while (m_list->count() > n)
        delete m_list->takeItem(m_list->count() - 1);
    while (m_list->count() < n)
        m_list->addItem(QString());
    for (int i = 0; i < n; ++i) {
        QListWidgetItem* it = m_list->item(i);
        const QString text = shownText(m_lines.line(i));
        if (it->text() != text)
            it->setText(text);
        if (it->isSelected() != m_lines.isSelected(i))
            it->setSelected(m_lines.isSelected(i));
    }
    if (m_lines.current() >= 0)
        m_list->setCurrentRow(m_lines.current(), QItemSelectionModel::NoUpdate);
    m_syncing = false;
    updateLabels();
    updateCommands();
}

void DesignerWindow::listSelectionChanged()
{
    if (m_syncing)
        return;
    for (int i = 0; i < m_list->count(); ++i)
        m_lines.setSelected(i, m_list->item(i)->isSelected());
    const int row = m_list->currentRow();
    if (row >= 0 && row != m_lines.current() && m_lines.isSelected(row)) {
        m_lines.setCurrent(row);
    } else {
        m_lines.listClick();
    }
    updateCommands();
}

void DesignerWindow::updateLabels()
{
    m_status[0]->setText(m_lines.lineLabel());
    m_status[1]->setText(m_lines.selectionLabel());
    m_status[2]->setText(m_lines.clipboardLabel());
}

void DesignerWindow::updateCommands()
{
    // 修改当前行 edits directive lines here; instruction lines need the
    // instruction editor, which this program does not have yet.
    const rs::LineKind kind = rs::designerKind(m_lines.line(m_lines.current()));
    const bool editable = kind == rs::LineKind::Note || kind == rs::LineKind::Description
                          || kind == rs::LineKind::Condition;
    if (QAction* a = action(QStringLiteral("修改")))
        a->setEnabled(editable);
    if (QAction* a = action(QStringLiteral("保存")))
        a->setEnabled(!m_reportPath.isEmpty());
}

void DesignerWindow::modifyCurrent()
{
    if (!action(QStringLiteral("修改"))->isEnabled())
        return;
    const ScriptLines::Modify what = m_lines.modifyCurrent();
    if (what == ScriptLines::Modify::ReportTypeDialog)
        editReportType(m_lines, this);
    else if (what == ScriptLines::Modify::InstructionEditor)
        openInstructionEditor(m_lines, this, {m_list, m_capture},
                              {findChild<QMenu*>(QStringLiteral("文件"))->menuAction(), m_editMenu->menuAction(),
                               findChild<QMenu*>(QStringLiteral("查看"))->menuAction()},
                              [this] { refreshList(); });
    refreshList();
}

bool DesignerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            modifyCurrent();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- start and the report of the command line -------------------------------

void DesignerWindow::start(const DesignerArgs& args)
{
    restorePlacement();
    if (!args.basePath.isEmpty())
        openReportAtStart(args.basePath);
    m_lines.scriptSaved = true;
    if (m_lines.count() == 0)
        m_lines.setLines({QString()});
    refreshList();
}

void DesignerWindow::openReportAtStart(const QString& basePath)
{
    m_reportPath = basePath + QStringLiteral(".xlsx");
    m_newReport = false;
    m_reportLabel->setText(QStringLiteral("报表名：") + basePath);
    m_reportLabel->setToolTip(QString());
    loadScript(m_reportPath);
}

bool DesignerWindow::loadScript(const QString& workbookPath)
{
    if (m_newReport)
        return true;
    const rs::ReadResult r = rs::readScript(rs::scriptPathFor(workbookPath), true);
    activateWindow();
    if (!r.ok) {
        common::myMsgBox(this, QStringLiteral("无法打开这个报表执行方案！") + LF, QStringLiteral("打开报表"), 16);
        return false;
    }
    QStringList lines = r.lines;
    const bool empty = lines.isEmpty();
    if (empty) {
        common::myMsgBox(this, QStringLiteral("这个报表执行方案内容为空！") + LF, QStringLiteral("打开报表"), 64);
        lines.append(QString());
    }
    m_lines.setLines(lines);
    refreshList();
    return !empty;
}

bool DesignerWindow::saveScript(const QString& workbookPath)
{
    QString error;
    if (!rs::writeScript(rs::scriptPathFor(workbookPath), m_lines.lines(), &error)) {
        activateWindow();
        common::myMsgBox(this, QStringLiteral("保存失败！") + LF + error, QStringLiteral("保存设计"), 16);
        return false;
    }
    const QString folder = winui::programFolder() + QLatin1Char('/');
    if (!workbookPath.startsWith(folder)) {
        const QFileInfo info(workbookPath);
        const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
        bool listed = false;
        for (const auto& [key, value] : winui::settings::getAllSettings(kSettingsApp, kRecentSection))
            listed = listed || value.contains(base);
        if (!listed) {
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
    m_newReport = false;
    return true;
}

void DesignerWindow::saveCommand()
{
    if (m_reportPath.isEmpty())
        return;
    const QString warnings = rs::checkPageTitles(m_lines.lines());
    if (!warnings.isEmpty()
        && common::myMsgBox(this, warnings + LF + QStringLiteral("继续保存吗？"), QStringLiteral("保存"), 49,
                            QStringLiteral("保存"))
               == QLatin1String("2"))
        return;
    m_lines.scriptSaved = saveScript(m_reportPath);
}

bool DesignerWindow::closeReport()
{
    if (m_lines.scriptSaved)
        return true;
    const QString answer = common::myMsgBox(this, QStringLiteral("当前报表的脚本已改变，是否保存？"),
                                            QStringLiteral("关闭当前报表"), 67);
    if (answer == QLatin1String("2"))
        return false;
    if (answer != QLatin1String("6"))
        return true;
    saveCommand();
    if (m_lines.scriptSaved)
        return true;
    return common::myMsgBox(this,
                            QStringLiteral("脚本未保存，如果还要关闭当前报表，那么其脚本中新修改的内容会丢失。") + LF + LF
                                + QStringLiteral("关闭吗？"),
                            QStringLiteral("关闭报表"), 65, QStringLiteral("关闭"))
           != QLatin1String("2");
}

void DesignerWindow::closeEvent(QCloseEvent* event)
{
    if (!m_reportPath.isEmpty()) {
        if (!closeReport()) {
            event->ignore();
            return;
        }
    } else if (m_lines.count() > 0 && !m_lines.scriptSaved) {
        if (common::myMsgBox(this, QStringLiteral("未保存，退出报表设计？") + LF, QStringLiteral("退出"), 65,
                             QStringLiteral("退出"), QStringLiteral("不退出"))
            == QLatin1String("2")) {
            event->ignore();
            return;
        }
    }
    storePlacement();
    event->accept();
}

// ---- placement ----------------------------------------------------------------

void DesignerWindow::restorePlacement()
{
    using namespace winui::settings;
    const QString section = windowTitle();
    const int left = getSettingInt(kSettingsApp, section, QStringLiteral("Left"), 3500);
    const int top = getSettingInt(kSettingsApp, section, QStringLiteral("Top"), 2000);
    const int width = getSettingInt(kSettingsApp, section, QStringLiteral("Width"), 8865);
    const int height = getSettingInt(kSettingsApp, section, QStringLiteral("Height"), 5900);
    const int state = getSettingInt(kSettingsApp, section, QStringLiteral("WindowState"), 2);
    setGeometry(winui::twipsToPixels(left), winui::twipsToPixels(top), winui::twipsToPixels(width),
                winui::twipsToPixels(height));
    if (state == 2)
        setWindowState(Qt::WindowMaximized);
    else if (state == 1)
        setWindowState(Qt::WindowMinimized);
}

void DesignerWindow::storePlacement()
{
    using namespace winui::settings;
    if (isMinimized())
        return;
    const QString section = windowTitle();
    const bool max = isMaximized();
    const QRect g = max ? normalGeometry() : geometry();
    auto put = [&](const char* key, int twips) {
        saveSetting(kSettingsApp, section, QString::fromLatin1(key), QString::number(twips));
    };
    put("Left", winui::pixelsToTwips(g.x()));
    put("Top", winui::pixelsToTwips(g.y()));
    put("width", max ? 10000 : winui::pixelsToTwips(width()));
    put("Height", max ? 6045 : winui::pixelsToTwips(height()));
    put("WindowState", max ? 2 : 0);
}

} // namespace rptcraft
