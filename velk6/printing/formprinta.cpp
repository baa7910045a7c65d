/*
 * Lets the user edit one print task and delete stored ones in a modal dialog. The constructor lays
 * out the controls, then load fills them from the caller's task and the files in the program
 * folder. Ticks and moves change only the list until save gathers the controls into a copy of the
 * task, writes its file and hands task and name back through the caller's references. deleteTasks
 * removes task files and empties those references when the open task is among them. reportNotes
 * runs parallel to the rows of List1, and m_bulk silences the list's handlers while code changes
 * rows.
 */
#include "velk6/printing/formprinta.h"

#include "common/msgbox.h"
#include "platform/text/syserror.h"
#include "platform/winui/twips.h"
#include "platform/winui/widgets/balloontip.h"
#include "platform/winui/widgets/fixeddialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cerrno>

namespace printing {

namespace {

// Shown as the public variables of a task that declares none. save stores whatever the box holds,
// so saving such a task unchanged writes all 26 letters into it.
const QString kAllLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Looks for a mark anywhere in the text, which makes it stricter than startsWithMark. It decides
// whether a row may be designed or moved, while startsWithMark decides whether it may be ticked.
bool hasMark(const QString& text)
{
    for (const QString& m : kUnusableMarks)
        if (text.contains(m))
            return true;
    return false;
}

bool startsWithMark(const QString& text)
{
    for (const QString& m : kUnusableMarks)
        if (text.startsWith(m))
            return true;
    return false;
}

// Style 16, used here for refusals and failures, gets its own button caption; other styles pass an
// empty one.
void box(QWidget* owner, const QString& text, const QString& title, int style)
{
    common::myMsgBox(owner, text, title, style, style == 16 ? QStringLiteral("知道了") : QString());
}

} // namespace

// Returns the message to show, or an empty string when the name may be used. The name becomes part
// of a file path through taskFilePath, so separators and the two dot names would lead to another
// folder. An empty name passes here; save refuses it beforehand.
QString taskNameRefusal(const QString& name)
{
    bool bad = name == QStringLiteral(".") || name == QStringLiteral("..");
    for (const QChar c : name)
        bad = bad || c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
    if (!bad)
        return {};
    return QStringLiteral("任务名称不能含有“/”、“\\”或控制字符，也不能是“.”或“..”！");
}

// task and currentPrintTask are kept as references, so both must outlive the dialog. save and
// deleteTasks write through them. The controls have to exist before load fills them.
FormPrintA::FormPrintA(TaskEditorEnvironment env, reports::PrintTask& task, QString& currentPrintTask, QWidget* parent)
    : QDialog(parent), m_env(std::move(env)), m_task(task), m_current(currentPrintTask)
{
    setWindowTitle(QStringLiteral("打印任务设定（高级）"));
    winui::makeFixedDialog(this, winui::FixedFrame::ToolWindow);
    setModal(true);
    buildControls();
    load();
}

void FormPrintA::buildControls()
{
    SSTab1 = new QTabWidget(this);
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    SSTab1->addTab(page1, QStringLiteral("任务设定(&E)"));
    SSTab1->addTab(page2, QStringLiteral("任务删除(&K)"));

    // The buddy receives the focus when the label's mnemonic is pressed: Alt+N on 任务名称(&N) goes to
    // Text2.
    auto label = [](const QString& text, QWidget* buddy, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        l->setBuddy(buddy);
        return l;
    };
    Text2 = new QLineEdit(page1);
    // The description box grows while it has the focus, and the controls
    // below it move down to make room; unfocused it shows two lines.
    m_text3Place = new QWidget(page1);
    // The placeholder, not Text3, sits in the grid and reserves the unfocused height. Text3 is
    // only a child of the page, so both are watched to keep the box in step with the place held
    // for it.
    m_text3Place->installEventFilter(this);
    Text3 = new QPlainTextEdit(page1);
    Text3->setToolTip(QStringLiteral("任务说明 (得到焦点时扩大，失去焦点时还原)"));
    Text3->installEventFilter(this);
    m_text3Place->setFixedHeight(descriptionHeight(false));
    const char* checks[5] = {"重新打开Excel(&R)", nullptr, "默认任务(&O)", "清空“待命”的无源目标(&C)", "保存Excel(&T)"};
    const char* checkTips[5] = {"为了保证目标为原始内容，每页报表都重新打开Excel工作簿。", nullptr,
                                "将当前任务设为当前文档的默认打印任务", "数据源无效时，清空“待命”的Excel目标单元格。",
                                "关闭Excel时自动保存。可为再次打印该报表时使用“目标和源的运算”以及“超级链接”做准备。"};
    // Slot 1 of Check1 has no control, and its entries in both tables are null, so the indices are
    // spelled out. A plain loop from 0 to 4 would pass null to fromUtf8 and create a box without a
    // caption.
    for (int i : {0, 2, 3, 4}) {
        Check1[i] = new QCheckBox(QString::fromUtf8(checks[i]), page1);
        Check1[i]->setToolTip(QString::fromUtf8(checkTips[i]));
    }
    Text1 = new QLineEdit(page1);
    Text1->setToolTip(QStringLiteral("默认打印份数"));
    Text1->setFixedWidth(48);
    Combo2 = new QComboBox(page1);
    Combo2->addItems({QStringLiteral("黑色"), QStringLiteral("白色"), QStringLiteral("红色"), QStringLiteral("绿色"),
                      QStringLiteral("蓝色"), QStringLiteral("黄色")});
    Combo2->setToolTip(QStringLiteral("填写报表的字色"));
    Option1[0] = new QRadioButton(QStringLiteral("逐页(&Y)"), page1);
    Option1[0]->setToolTip(QStringLiteral("逐页打印"));
    Option1[1] = new QRadioButton(QStringLiteral("逐份(&Z)"), page1);
    Option1[1]->setToolTip(QStringLiteral("逐份打印"));
    Text4 = new QLineEdit(page1);
    Text4->setToolTip(QStringLiteral("任务内公用变量声明"));
    List1 = new QListWidget(page1);
    List1->setToolTip(QStringLiteral("勾选的报表将被加入打印任务"));
    Check0 = new QCheckBox(QStringLiteral("全选(&A)"), page1);
    // With three states a click steps from unchecked to partial to checked. onCheck0Clicked turns
    // the partial step into checked, so the user never stops on it; the partial state is left for
    // setCheck0State to show.
    Check0->setTristate(true);
    Check0->setToolTip(QStringLiteral("选择任务内容中所有报表"));
    Check2 = new QCheckBox(QStringLiteral("另存为新任务(&L)"), page1);
    Check2->setToolTip(QStringLiteral("另存为新任务"));
    Check2->setEnabled(false);

    const struct {
        int index;
        const char* caption;
        const char* tip;
    } buttons[] = {{0, "设计(&P)", "突出显示的报表设计"},      {1, "确定(&S)", "保存当前打印任务并关闭高级敞口"},
                   {2, "关闭", "关闭高级窗口"},               {5, "上移(&U)", "改变突显报表的打印顺序"},
                   {6, "下移(&D)", "改变突显报表的打印顺序"}, {7, "删除(&D)", "删除选定的任务"}};
    // index is the slot in Command1, and slots 3 and 4 get no button here. The buttons start as
    // children of the dialog and all but 关闭 are then moved to their page, which keeps 关闭 below the
    // tabs and reachable from both.
    for (const auto& b : buttons) {
        Command1[b.index] = new QPushButton(QString::fromUtf8(b.caption), this);
        Command1[b.index]->setToolTip(QString::fromUtf8(b.tip));
        // Push buttons in a QDialog are auto-default otherwise, and Enter in one of the line edits
        // would then press one of them.
        Command1[b.index]->setAutoDefault(false);
    }
    Command1[0]->setParent(page1);
    Command1[1]->setParent(page1);
    Command1[5]->setParent(page1);
    Command1[6]->setParent(page1);
    Command1[7]->setParent(page2);

    auto* g = new QGridLayout(page1);
    g->addWidget(label(QStringLiteral("任务名称(&N):"), Text2, page1), 0, 0);
    g->addWidget(Text2, 0, 1, 1, 3);
    g->addWidget(label(QStringLiteral("任务说明(&G):"), Text3, page1), 1, 0);
    g->addWidget(m_text3Place, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("任务选项:"), page1), 2, 0);
    g->addWidget(Check1[2], 2, 1);
    g->addWidget(Check1[4], 2, 2);
    g->addWidget(Check1[0], 3, 1);
    g->addWidget(Check1[3], 3, 2, 1, 2);
    auto* copiesLabel = label(QStringLiteral("打印份数(&F):"), Text1, page1);
    copiesLabel->setToolTip(Text1->toolTip());
    g->addWidget(copiesLabel, 4, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(Text1);
    auto* colourLabel = label(QStringLiteral("输出字色(&B):"), Combo2, page1);
    colourLabel->setToolTip(QStringLiteral("输出字体的颜色"));
    row->addWidget(colourLabel);
    row->addWidget(Combo2);
    row->addWidget(Option1[0]);
    row->addWidget(Option1[1]);
    row->addStretch();
    g->addLayout(row, 4, 1, 1, 3);
    g->addWidget(label(QStringLiteral("公共变量(F):"), Text4, page1), 5, 0);
    g->addWidget(Text4, 5, 1, 1, 3);
    g->addWidget(label(QStringLiteral("任务内容(&V):"), List1, page1), 6, 0);
    g->addWidget(Check0, 6, 3, Qt::AlignRight);
    g->addWidget(List1, 7, 0, 1, 4);
    auto* buttonsRow = new QHBoxLayout;
    buttonsRow->addWidget(Command1[0]);
    buttonsRow->addWidget(Command1[5]);
    buttonsRow->addWidget(Command1[6]);
    buttonsRow->addStretch();
    buttonsRow->addWidget(Check2);
    buttonsRow->addWidget(Command1[1]);
    g->addLayout(buttonsRow, 8, 0, 1, 4);

    Text5 = new QLabel(page2);
    Text5->setWordWrap(true);
    Text5->setTextInteractionFlags(Qt::TextSelectableByMouse);
    List3 = new QListWidget(page2);
    // Rows are placed by their text as load adds them, so a row number here says nothing about the
    // order of insertion. deleteTasks therefore works with item pointers.
    List3->setSortingEnabled(true);
    auto* deleteLabel = label(QStringLiteral("请勾选要删除的任务(&S)："), List3, page2);
    QFont bold = deleteLabel->font();
    bold.setBold(true);
    deleteLabel->setFont(bold);
    auto* v = new QVBoxLayout(page2);
    v->addWidget(Text5);
    v->addWidget(deleteLabel);
    v->addWidget(List3);
    v->addWidget(Command1[7], 0, Qt::AlignRight);

    auto* top = new QVBoxLayout(this);
    top->addWidget(SSTab1);
    top->addWidget(Command1[2], 0, Qt::AlignRight);
    // 560 by 520 is the least size; a layout that needs more, for instance with a larger font,
    // makes the fixed size grow in that direction.
    setFixedSize(QSize(560, 520).expandedTo(minimumSizeHint()));
    // Text3 lies outside the layout and may overlap its siblings, so it has to be on top of them
    // to stay visible.
    Text3->raise();
    // Tab order: the description box keeps its place after the name.
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Check1[2]);

    // The tip from the environment is borrowed. Without one the dialog creates its own, which Qt
    // deletes together with the dialog.
    m_tip = m_env.balloonTip ? m_env.balloonTip : new winui::BalloonTip(this);
    for (QWidget* w : {static_cast<QWidget*>(page1), static_cast<QWidget*>(page2), List1->viewport(),
                       List3->viewport()}) {
        // Without tracking, mouse moves arrive only while a button is held. The lists are watched
        // through their viewports because those receive the mouse events over the rows.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    for (QListWidget* list : {List1, List3})
        for (QWidget* bar : {static_cast<QWidget*>(list->horizontalScrollBar()),
                             static_cast<QWidget*>(list->verticalScrollBar())}) {
            bar->setMouseTracking(true);
            bar->installEventFilter(this);
        }

    // itemChanged also fires when code sets flags or a tick, not only on a user's click, so code
    // that fills or changes rows in bulk sets m_bulk first.
    connect(List1, &QListWidget::itemChanged, this, &FormPrintA::onItemChanged);
    connect(List1, &QListWidget::currentRowChanged, this, [this](int) { onEntryClicked(); });
    // clicked fires for the user only. setCheck0State can thus change the box from the rows
    // without starting a tick of the whole list.
    connect(Check0, &QCheckBox::clicked, this, [this](bool) { onCheck0Clicked(); });
    // 另存为新任务 makes sense only under a different name. Typing the loaded name again clears and
    // disables it, so a tick left over from an earlier edit can't survive.
    connect(Text2, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == m_nameAtLoad)
            Check2->setChecked(false);
        Check2->setEnabled(text != m_nameAtLoad);
    });
    connect(Command1[0], &QPushButton::clicked, this, &FormPrintA::design);
    connect(Command1[1], &QPushButton::clicked, this, [this] { save(); });
    connect(Command1[2], &QPushButton::clicked, this, &FormPrintA::reject);
    connect(Command1[5], &QPushButton::clicked, this, [this] { moveReport(-1); });
    connect(Command1[6], &QPushButton::clicked, this, [this] { moveReport(1); });
    connect(Command1[7], &QPushButton::clicked, this, &FormPrintA::deleteTasks);
    connect(SSTab1, &QTabWidget::currentChanged, this, [page1, page2](int i) {
        page1->setEnabled(i == 0);
        page2->setEnabled(i == 1);
    });
}

// The single place where a row is added, so that row and note get the same index. The item joins
// List1 in its constructor, hence the flag and tick changes below already raise itemChanged; load
// holds m_bulk for that reason.
void FormPrintA::addReport(const QString& text, bool ticked, const QString& note)
{
    auto* item = new QListWidgetItem(text, List1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    reportNotes.append(note);
}

void FormPrintA::load()
{
    m_loading = true;
    m_bulk = true;
    reportNotes.clear();
    Check1[2]->setChecked(m_task.defaultTask);
    Check1[3]->setChecked(m_task.clearStandbyTargets);
    Check1[4]->setChecked(m_task.saveExcel);
    Check1[0]->setChecked(m_task.reopenExcel);
    Option1[m_task.pageByPage ? 0 : 1]->setChecked(true);
    Text1->setText(QString::number(m_task.copies));
    Text3->setPlainText(reports::shownDescription(m_task.description));
    Text4->setText(m_task.publicMacros.isEmpty() ? kAllLetters : m_task.publicMacros);
    // The task stores colours from 1, the box counts from 0, and save adds the 1 back. A stored 3
    // selects index 2, 红色; a stored 9 is held to index 5, 黄色, and would be saved as 6.
    Combo2->setCurrentIndex(std::clamp(int(m_task.textColour) - 1, 0, 5));

    const QString folder = m_env.programFolder;
    QStringList present;
    // The task's own reports come first and in their stored order, because the order of the rows
    // is the order save writes. One that lacks its workbook or its script is listed with a mark,
    // unticked, and its note names the missing files.
    for (const QString& name : m_task.reports) {
        const QString base = folder + QLatin1Char('/') + name;
        QString note;
        if (!QFile::exists(base + QStringLiteral(".xlsx")))
            note = QStringLiteral("该任务中的报表(") + base + QStringLiteral(".xlsx)找不到！\n");
        if (!QFile::exists(base + QStringLiteral(".rdsl")))
            note += QStringLiteral("该任务中的报表(") + base + QStringLiteral(".rdsl)找不到！");
        if (!note.isEmpty()) {
            addReport(kUnusableMarks.at(1) + name, false, note);
        } else {
            addReport(name, true, {});
            present.append(name);
        }
    }
    const QStringList scripts = QDir(folder).entryList({QStringLiteral("*.rdsl")}, QDir::Files, QDir::Name);
    for (const QString& file : scripts) {
        // Cuts the five characters of ".rdsl": "invoice.rdsl" becomes "invoice". Names in present
        // are already listed and ticked, so they are passed over.
        const QString name = file.chopped(5);
        if (name.isEmpty() || present.contains(name))
            continue;
        if (!QFile::exists(folder + QLatin1Char('/') + name + QStringLiteral(".xlsx")))
            addReport(kUnusableMarks.at(1) + name, false, QStringLiteral("报表的Excel表格丢失"));
        else
            addReport(name, false, {});
    }
    setCheck0State();
    // These entries are paths without a suffix. Each gets a mark even when both files exist, so
    // onItemChanged refuses a tick on it and the row serves for information only.
    for (const QString& base : m_env.recentReports) {
        const bool script = QFile::exists(base + QStringLiteral(".rdsl"));
        const bool book = QFile::exists(base + QStringLiteral(".xlsx"));
        if (script && book) {
            addReport(kUnusableMarks.at(0) + base, false, {});
        } else {
            QString note;
            if (!script)
                note += QStringLiteral("\r\n报表执行脚本文件丢失");
            if (!book)
                note += QStringLiteral("\r\nExcle表格丢失");
            addReport(kUnusableMarks.at(2) + base, false, note);
        }
    }
    m_bulk = false;
    m_loading = false;

    // Must precede setText, whose handler compares the new text with m_nameAtLoad. save uses the
    // same value later to recognise a rename.
    m_nameAtLoad = m_current;
    Text2->setText(m_current);
    Text2->setToolTip(m_current);
    // Needed in its own right: when the name is empty setText changes nothing and the handler
    // doesn't run.
    Check2->setEnabled(false);
    Text5->setText(QStringLiteral("说明：任务删除仅用于清除打印设置。若要删除Excel报表文件及其脚本文件，请到以下文件夹中手工删除： ")
                   + QDir::toNativeSeparators(folder));
    const QString own = m_env.defaultTask;
    QStringList tasks;
    // The default task is listed only if its file exists. The loop below leaves it out, so it
    // can't appear twice.
    if (!own.isEmpty() && QFile::exists(reports::taskFilePath(folder, own)))
        tasks.append(own);
    for (const QString& t : reports::listPrintTasks(folder))
        if (t != own)
            tasks.append(t);
    for (const QString& t : tasks) {
        auto* item = new QListWidgetItem(t, List3);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    onEntryClicked();
}

// Derives 全选 from the rows: 3 ticked of 5 gives partial, 0 of 5 unchecked, 5 of 5 checked. The
// test for all comes first, so an empty list counts as checked. m_loading is put back to its
// former value because callers may already have set it.
void FormPrintA::setCheck0State()
{
    int ticked = 0;
    for (int i = 0; i < List1->count(); ++i)
        ticked += List1->item(i)->checkState() == Qt::Checked ? 1 : 0;
    const bool was = m_loading;
    m_loading = true;
    Check0->setCheckState(ticked == List1->count() ? Qt::Checked : (ticked == 0 ? Qt::Unchecked : Qt::PartiallyChecked));
    m_loading = was;
}

void FormPrintA::onItemChanged(QListWidgetItem* item)
{
    if (m_bulk)
        return;
    m_loading = true;
    if (item->checkState() == Qt::Checked && startsWithMark(item->text())) {
        // Taking the tick back raises itemChanged again; m_bulk makes that nested call return at
        // once, so the message appears a single time.
        m_bulk = true;
        item->setCheckState(Qt::Unchecked);
        m_bulk = false;
        box(this,
            QStringLiteral("非工作路径的报表只作为备份，不可使用。\n若要使用，建议用工具菜单中的“用户数据备份”导入该报表。"),
            QStringLiteral("高级.报表选择"), 16);
    }
    setCheck0State();
    m_loading = false;
}

void FormPrintA::onCheck0Clicked()
{
    if (m_loading)
        return;
    if (Check0->checkState() == Qt::PartiallyChecked)
        Check0->setCheckState(Qt::Checked);
    m_bulk = true;
    const bool tick = Check0->checkState() == Qt::Checked;
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem* item = List1->item(i);
        // Marked rows stay unticked even when everything is to be ticked, the same rule
        // onItemChanged applies to a single click, but without a message for each.
        item->setCheckState(tick && !startsWithMark(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    if (List1->count() > 0)
        List1->setCurrentRow(0);
    m_bulk = false;
}

// Brings the buttons and their tips in line with the current row. Without a current row, or with a
// marked one, 设计, 上移 and 下移 are disabled. m_extent is measured anew over all rows: a widest text
// of 200 pixels gives 200 + 8 + 20 = 228.
void FormPrintA::onEntryClicked()
{
    if (m_bulk)
        return;
    const QFontMetrics metrics(List1->font());
    int widest = 0;
    for (int i = 0; i < List1->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(List1->item(i)->text()) + 8);
    m_extent = widest + 20;
    QListWidgetItem* item = List1->currentItem();
    const bool usable = item && !hasMark(item->text());
    for (int i : {0, 5, 6})
        Command1[i]->setEnabled(usable);
    if (!item)
        return;
    Command1[0]->setToolTip(QStringLiteral("打开《") + item->text() + QStringLiteral("》报表设计"));
    const QString tip = QStringLiteral("改变《") + item->text() + QStringLiteral("》")
                        + (item->checkState() == Qt::Checked ? QStringLiteral("输出次序！") : QStringLiteral("列表位置"));
    Command1[5]->setToolTip(tip);
    Command1[6]->setToolTip(tip);
}

// direction is -1 or 1. The first row can't go up, since c would be -1, nor the last one down.
// m_bulk covers the moment when takeItem makes another row current; afterwards the moved item is
// current again, so the buttons still fit it.
void FormPrintA::moveReport(int direction)
{
    const int b = List1->currentRow();
    const int c = b + direction;
    if (b < 0 || c < 0 || c >= List1->count())
        return;
    m_bulk = true;
    QListWidgetItem* item = List1->takeItem(b);
    List1->insertItem(c, item);
    // Swapping the notes matches taking out and inserting the row only because the two rows are
    // neighbours. A longer step would have to move the note instead.
    reportNotes.swapItemsAt(b, c);
    List1->setCurrentRow(c);
    m_bulk = false;
}

void FormPrintA::design()
{
    QListWidgetItem* item = List1->currentItem();
    if (!item || hasMark(item->text()))
        return;
    const QString args = reports::designerArgs(m_env.programFolder, item->text(), m_env.documentPath);
    // An id of 0 means the designer did not start; a missing callback counts the same and leads to
    // the message below.
    const qint64 id = m_env.startDesigner ? m_env.startDesigner(args) : 0;
    if (id == 0)
        box(this,
            QStringLiteral("没找到报表设计程序：\n") + QDir::toNativeSeparators(m_env.programFolder)
                + QStringLiteral("\\rptcraft.exe"),
            QStringLiteral("高级.报表设计"), 16);
}

// Returns true only after the task file is written and the dialog accepted. A refused name or
// failed write leaves the dialog open and the caller's task and name unchanged.
bool FormPrintA::save()
{
    const QString name = Text2->text();
    const QString title = QStringLiteral("高级.保存");
    if (name.isEmpty()) {
        box(this, QStringLiteral("任务名称不能为空！\n若要关闭本窗口请点击“关闭”"), title, 16);
        return false;
    }
    if (const QString rule = taskNameRefusal(name); !rule.isEmpty()) {
        box(this, rule, title, 16);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Starting from a copy keeps the fields that have no control here, and m_task stays as it was
    // if the write fails.
    reports::PrintTask t = m_task;
    t.defaultTask = Check1[2]->isChecked();
    t.clearStandbyTargets = Check1[3]->isChecked();
    t.saveExcel = Check1[4]->isChecked();
    t.reopenExcel = Check1[0]->isChecked();
    t.pageByPage = Option1[0]->isChecked();
    bool ok = false;
    const int copies = Text1->text().trimmed().toInt(&ok);
    // Text that isn't a whole number, or one outside 16 bits such as 40000, is ignored, and the
    // task keeps its previous number of copies.
    if (ok && copies >= -32768 && copies <= 32767)
        t.copies = int16_t(copies);
    t.textColour = Combo2->currentIndex() + 1;
    // Line breaks are stored as character 23. The pair \r\n is replaced first so that it yields
    // one character; "a\nb" is stored as a, character 23, b.
    t.description = Text3->toPlainText().replace(QStringLiteral("\r\n"), QString(QChar(23)))
                        .replace(QLatin1Char('\n'), QChar(23));
    t.publicMacros = Text4->text();
    QStringList ticked;
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->checkState() == Qt::Checked)
            ticked.append(List1->item(i)->text());
    // Order counts in this comparison, so moving a ticked report makes the lists differ just as a
    // tick does. It has to be taken before m_task is overwritten.
    const bool sameReports = ticked == m_task.reports;
    t.reports = ticked;
    t.reportCount = int16_t(ticked.size());

    QString error;
    if (!reports::writePrintTask(m_env.programFolder, name, t, &error)) {
        // Override cursors stack, so each way out restores exactly once, and before the message
        // box opens.
        QApplication::restoreOverrideCursor();
        box(this, QStringLiteral("打印任务未能保存：\n") + error, title, 16);
        return false;
    }
    m_task = t;
    // The appended character 1 tells the holder of the reference that the report list or its order
    // changed; it is not part of the task's name.
    m_current = sameReports ? name : name + QChar(1);
    // A rename: the old file goes only now that the new one stands.
    if (name != m_nameAtLoad && !Check2->isChecked() && !m_nameAtLoad.isEmpty()) {
        QFile::remove(reports::taskFilePath(m_env.programFolder, m_nameAtLoad));
        if (m_env.removeListedTask)
            m_env.removeListedTask(m_nameAtLoad);
    }
    // Ticked, this task becomes the document's default. Unticked, the default is cleared only if
    // it was this very task, so a default set to another task is left alone.
    if (m_env.setDefaultTask) {
        if (t.defaultTask)
            m_env.setDefaultTask(name);
        else if (name == m_env.defaultTask)
            m_env.setDefaultTask({});
    }
    QApplication::restoreOverrideCursor();
    box(this, QStringLiteral("打印任务保存完毕。"), title, 64);
    accept();
    return true;
}

// Deletes the ticked tasks one by one and goes on after a failure. Tasks that fail keep their row
// and tick and are reported together at the end.
void FormPrintA::deleteTasks()
{
    const QString title = QStringLiteral("高级.任务删除");
    // Collected before anything is deleted, since removing a row would shift the indices of those
    // after it.
    QList<QListWidgetItem*> ticked;
    for (int i = 0; i < List3->count(); ++i)
        if (List3->item(i)->checkState() == Qt::Checked)
            ticked.append(List3->item(i));
    if (ticked.isEmpty()) {
        box(this, QStringLiteral("没选择要删除的任务"), title, 16);
        return;
    }
    if (common::myMsgBox(this, QStringLiteral("删除勾选的打印任务?"), title, 49, QStringLiteral("删除")) != QStringLiteral("1"))
        return;
    QStringList failed;
    for (QListWidgetItem* item : ticked) {
        const QString name = item->text();
        QFile file(reports::taskFilePath(m_env.programFolder, name));
        // A file that is already gone counts as deleted, so its row and its listed entry still go.
        if (file.exists() && !file.remove()) {
            // Read at once, before another call can overwrite errno.
            const int why = errno;
            failed.append(name + QStringLiteral("：") + text::fileErrorReason(file, why));
            continue;
        }
        // The task named in the editor is being deleted, so the controls and the caller's task and
        // name are emptied too. m_bulk keeps clear from running the row handler, and the notes go
        // with their rows.
        if (name == Text2->text()) {
            m_current.clear();
            Text2->clear();
            m_bulk = true;
            List1->clear();
            reportNotes.clear();
            m_bulk = false;
            m_task.reports.clear();
            m_task.reportCount = 0;
            m_task.defaultTask = m_task.clearStandbyTargets = m_task.saveExcel = m_task.pageByPage = false;
            for (int i : {2, 3, 4})
                Check1[i]->setChecked(false);
            for (QRadioButton* o : Option1) {
                // An exclusive radio button can't be unchecked by setChecked(false) while it is
                // the checked one of its group, so exclusivity is lifted for the moment.
                o->setAutoExclusive(false);
                o->setChecked(false);
                o->setAutoExclusive(true);
            }
            m_task.copies = 0;
        }
        if (m_env.removeListedTask)
            m_env.removeListedTask(name);
        // Deleting the item also takes its row out of List3. name is a copy and doesn't depend on
        // it.
        delete item;
    }
    if (!failed.isEmpty())
        box(this, QStringLiteral("以下打印任务未能删除：\n") + failed.join(QLatin1Char('\n')), title, 16);
    else
        box(this, QStringLiteral("任务删除完毕"), title, 64);
}

} // namespace printing
