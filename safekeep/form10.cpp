/*
 * Copies data files between the program folder and a chosen folder, with m_mode giving the
 * direction. A path from the box or the browser ends in showFolder, which stores m_other, fills
 * the lists and enables 确定; Command1_Click then passes the ticked names to copyEntries. Type
 * boxes, summary boxes and file list keep each other in step through their change signals, and
 * m_updating mutes the list's signal during bulk changes. The tabs are built on demand, so code
 * using their widgets first calls buildTabs or tests a pointer. The first close reports the
 * outcome.
 */
#include "safekeep/form10.h"
#include "platform/winui/widgets/windowend.h"

#include "common/ddeclient.h"
#include "common/fontfamilies.h"
#include "common/msgbox.h"
#include "platform/text/vbdate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace safekeep {

namespace {

const QString kBoxTitle = QStringLiteral("数据备份");

QString countTip(int n)
{
    return QStringLiteral("包含") + QString::number(n) + QStringLiteral("个文件");
}

QString modified(const QFileInfo& f)
{
    return text::generalDateText(f.lastModified());
}

} // namespace

// A click only moves between ticked and unticked, and a partly ticked box becomes ticked. Once
// code has set the partial state, Qt's own version would step through all three, letting a click
// land on partial, which here is only a summary of other boxes.
void TypeCheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

Form10::Form10(Mode mode, const QString& programFolder, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_program(programFolder)
{
    setObjectName(QStringLiteral("Form10"));
    // Has to come first: it makes the labels that the lines below fill with the wording for the
    // mode, and its plain title is replaced at the end.
    buildWindow();

    const bool exporting = mode == Mode::Export;
    const QString word = modeWord(mode);
    Label1->setText(exporting ? QStringLiteral("目标路径(&S)：") : QStringLiteral("源路径(&S)："));
    Label7->setText((exporting ? QStringLiteral("请指定目标路径......") : QStringLiteral("请指定源路径......"))
                    + QString(5, QChar(10)) + QStringLiteral("请注意：") + QChar(10)
                    + (exporting ? QStringLiteral("导出数据后，") + QStringLiteral("当前工作路径中的用户数据将覆盖目标路径中的同名数据。")
                                 : QStringLiteral("导入数据后，") + QStringLiteral("源路径中的同名数据将覆盖当前工作路径中的用户数据。")));
    setWindowTitle(word + QStringLiteral(" V%1.%2.%3").arg(VELK_VERSION_MAJOR).arg(VELK_VERSION_MINOR).arg(VELK_VERSION_PATCH));
}

Form10::~Form10()
{
    // Runs while this object is still a whole Form10. The child widgets are deleted later, by the
    // QWidget base destructor, when the members their handlers use are already gone.
    winui::endWindowConnections(this);
}

void Form10::buildWindow()
{
    setWindowTitle(kBoxTitle);
    // With CustomizeWindowHint only the decorations named here are asked for, so there is a title
    // and a close button but no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    QFont song;
    song.setFamilies(common::installedFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC")}));
    // A size in pixels keeps the text in proportion to the fixed 680 by 460 layout, whatever the
    // screen's points-to-pixels ratio.
    song.setPixelSize(12);
    setFont(song);

    // The left-hand panel: a picture and the file information.
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(64, 64));
    Picture1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelFile = new QLabel(this);
    LabelFile->setObjectName(QStringLiteral("LabelFile"));
    LabelFile->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelFile->setWordWrap(true);
    LabelFile->hide();
    auto* left = new QVBoxLayout;
    left->addWidget(Picture1);
    left->addWidget(LabelFile, 1);
    auto* leftPanel = new QWidget(this);
    leftPanel->setLayout(left);
    leftPanel->setFixedWidth(130);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Lets the &S shortcut in the label's text move the focus to the path box.
    Label1->setBuddy(Text1);
    Command3 = new QPushButton(QStringLiteral("浏览(&B)"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setToolTip(QStringLiteral("选择路径"));
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1->setToolTip(Text1->text()); });
    // Return does not check the path itself. It moves the focus away, and the FocusOut seen by
    // eventFilter then runs Text1_LostFocus.
    connect(Text1, &QLineEdit::returnPressed, this, [this] { Command3->setFocus(); });
    Text1->installEventFilter(this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(Label1);
    pathRow->addWidget(Text1, 1);
    pathRow->addWidget(Command3);

    Label7 = new QLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label7->setWordWrap(true);
    Label7->setMargin(12);

    Command1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // showFolder enables it and hideFolder disables it again, so a copy starts only while a folder
    // is shown.
    Command1->setEnabled(false);
    Command2 = new QPushButton(QStringLiteral("关闭(&C)"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { close(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    // The tab control takes Label7's place once a folder is set; it is made
    // when the window first needs it (buildTabs).
    m_stack = new QGridLayout;
    m_stack->addWidget(Label7, 0, 0);
    auto* right = new QVBoxLayout;
    right->addLayout(pathRow);
    right->addLayout(m_stack, 1);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addWidget(leftPanel);
    top->addLayout(right, 1);
    setFixedSize(680, 460);
}

// The tab control is hidden until a folder is set: a start that shows the
// instructions in its place does not make its 20 type boxes and two lists
// before the window is up. Every handler that reads or changes them calls
// this first.
void Form10::buildTabs()
{
    if (SSTab1)
        return;
    // Tab 0: the types and the list of files to copy.
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* tab0 = new QWidget;
    auto* types = new QGridLayout;
    for (int i = 0; i < kTypeCount; ++i) {
        auto* box = new TypeCheckBox(QString::fromUtf8(kDataTypes[size_t(i)].caption), tab0);
        box->setObjectName(QStringLiteral("Check1(%1)").arg(i));
        // The 备用列表 box copies by.dat and says so.
        box->setToolTip(QString::fromUtf8(kDataTypes[size_t(i)].tip));
        // The index is captured by value, as the loop variable is gone when the signal arrives.
        // The signal also fires when code changes the state, which Check2_Click relies on to list
        // the files.
        connect(box, &QCheckBox::stateChanged, this, [this, i] { Check1_Click(i); });
        // Ten rows to a column: box 13 goes to row 3, column 1. Row 10 is left for the two summary
        // boxes.
        types->addWidget(box, i % 10, i / 10);
        Check1[size_t(i)] = box;
    }
    Check2 = new TypeCheckBox(QStringLiteral("全部类型"), tab0);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->setToolTip(QStringLiteral("选择以上所有数据类型"));
    Check3 = new TypeCheckBox(QStringLiteral("全部文件"), tab0);
    Check3->setObjectName(QStringLiteral("Check3"));
    Check3->setToolTip(QStringLiteral("选择右边的所有文件"));
    connect(Check2, &QCheckBox::stateChanged, this, [this] { Check2_Click(); });
    connect(Check3, &QCheckBox::stateChanged, this, [this] { Check3_Click(); });
    types->addWidget(Check2, 10, 0);
    types->addWidget(Check3, 10, 1);
    List1 = new QListWidget(tab0);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setMouseTracking(true);
    // An item view gets its mouse events on the viewport, so the filter must sit there and not on
    // the list. Mouse tracking makes moves arrive with no button pressed.
    List1->viewport()->installEventFilter(this);
    // itemChanged fires for ticks set by code as well as by the user. Without the test, filling
    // the list would run List1_Click for row after row and alter Check3 midway.
    connect(List1, &QListWidget::itemChanged, this, [this] {
        if (!m_updating)
            List1_Click();
    });
    LabelCount = new QLabel(tab0);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    auto* files0 = new QVBoxLayout;
    auto* files0Label = new QLabel(QStringLiteral("文件明细(&M)："), tab0);
    files0Label->setBuddy(List1);
    files0->addWidget(files0Label);
    files0->addWidget(List1, 1);
    files0->addWidget(LabelCount);
    auto* tab0Layout = new QHBoxLayout(tab0);
    tab0Layout->addLayout(types);
    tab0Layout->addLayout(files0, 1);
    SSTab1->addTab(tab0, QString());

    // Tab 1: the other folder's files.
    auto* tab1 = new QWidget;
    File1 = new QListWidget(tab1);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setMouseTracking(true);
    File1->viewport()->installEventFilter(this);
    connect(File1, &QListWidget::itemClicked, this, [this] { File1_Click(); });
    // A framed panel whose title is a line of its own: the style draws a
    // group box's title in bold, a font a start would load for these four
    // characters alone.
    auto* frame = new QFrame(tab1);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameTitle = new QLabel(QStringLiteral("文件信息"), frame);
    FrameInfo = new QLabel(frame);
    FrameInfo->setObjectName(QStringLiteral("FrameInfo"));
    FrameInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(frameTitle);
    frameLayout->addWidget(FrameInfo, 1);
    Check4 = new QCheckBox(QStringLiteral("专用数据"), tab1);
    Check4->setObjectName(QStringLiteral("Check4"));
    Check4->setToolTip(QStringLiteral("仅显示本软件专用数据文件"));
    connect(Check4, &QCheckBox::toggled, this, [this] { Check4_Click(); });
    Command5 = new QPushButton(QStringLiteral("刷新(&R)"), tab1);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command5->setToolTip(QStringLiteral("刷新内容"));
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    auto* files1 = new QVBoxLayout;
    auto* files1Label = new QLabel(QStringLiteral("文件明细(&M)："), tab1);
    files1Label->setBuddy(File1);
    files1->addWidget(files1Label);
    files1->addWidget(File1, 1);
    auto* side1 = new QVBoxLayout;
    side1->addWidget(frame, 1);
    side1->addWidget(Check4);
    side1->addWidget(Command5);
    auto* tab1Layout = new QHBoxLayout(tab1);
    tab1Layout->addLayout(files1, 1);
    tab1Layout->addLayout(side1);
    SSTab1->addTab(tab1, QString());
    // Moving over the tab control outside the file list hides the file label.
    for (QWidget* area : {static_cast<QWidget*>(SSTab1), static_cast<QWidget*>(SSTab1->tabBar()), tab0, tab1}) {
        area->setMouseTracking(true);
        area->installEventFilter(this);
    }
    SSTab1->hide();
    SSTab1->installEventFilter(this);
    const bool exporting = m_mode == Mode::Export;
    SSTab1->setTabText(0, exporting ? QStringLiteral("用户数据(&D)") : QStringLiteral("导入数据(&D)"));
    SSTab1->setTabText(1, exporting ? QStringLiteral("目标路径内容(&P)") : QStringLiteral("源路径内容(&P)"));
    // Shares the grid cell with Label7; showFolder and hideFolder show one and hide the other.
    m_stack->addWidget(SSTab1, 0, 0);
    // In the focus chain between 浏览 and 确定, where a window built in one
    // go has it.
    QWidget::setTabOrder(Command3, SSTab1);
    QWidget::setTabOrder(SSTab1, Command1);

}

// The source of the copy, whose files List1 offers: the program folder on export, the chosen
// folder on import. On import it is empty until a folder is set, and listDataFiles then adds
// nothing.
QString Form10::listingFolder() const
{
    return m_mode == Mode::Export ? m_program : m_other;
}

QString Form10::otherFolder() const
{
    return m_other;
}

bool Form10::event(QEvent* e)
{
    const bool done = QWidget::event(e);
    // The start box follows the window's first paint: the window shows at
    // once, and a close that arrives meanwhile is taken before the box.
    if (e->type() == QEvent::Paint && !m_activated && !m_activationQueued) {
        // Set when the call is queued, not when it runs, so further paints in between do not queue
        // a second one.
        m_activationQueued = true;
        // Queued, so the message box opens from the event loop and not from inside the paint
        // handling. The call is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(this, [this] { Form_Activate(); }, Qt::QueuedConnection);
    }
    return done;
}

void Form10::Form_Activate()
{
    if (m_activated)
        return;
    // Set before the box opens, so another call made while it is up returns at once.
    m_activated = true;
    const QString word = modeWord(m_mode);
    common::myMsgBox(this, QStringLiteral("请关闭正在使用中的数据文件，否则") + word + QStringLiteral("可能会失败。"), word, 48);
    buildTabs();
    // Ticking Check2 ticks the type boxes, and each one that changes lists its files. Check3
    // follows so that rows which came in unticked are ticked too.
    Check2->setCheckState(Qt::Checked);
    Check3->setCheckState(Qt::Checked);
    // Brings a window placed beyond the left or top edge back: -8, 20 becomes 0, 20.
    if (x() < 0 || y() < 0)
        move(std::max(0, x()), std::max(0, y()));
    File1->setToolTip(countTip(File1->count()));
}

// A negative index rebuilds the list for all types; any other index handles the one type whose box
// has just changed. A ticked type is appended without looking for rows already there, so calling
// this twice for it would list its files twice.
void Form10::listDataFiles(int index, const QString& folder)
{
    buildTabs();
    // New items already belong to List1 when their tick is set, so each would otherwise set off
    // List1_Click.
    m_updating = true;
    if (index < 0)
        List1->clear();
    // A partly ticked Check3 counts as ticked here: only a fully unticked one brings new files in
    // unticked.
    const bool tickNew = Check3->checkState() != Qt::Unchecked;
    // Index -1 runs from 0 to kTypeCount - 1, while index 5 runs from 5 to 5.
    for (int i = index < 0 ? 0 : index; i <= (index < 0 ? kTypeCount - 1 : index); ++i) {
        // Without a folder no row is added or removed here, though a negative index has already
        // emptied the list.
        if (folder.isEmpty())
            continue;
        if (Check1[size_t(i)]->checkState() == Qt::Checked) {
            for (const QString& name : typeEntries(i, folder)) {
                auto* item = new QListWidgetItem(name, List1);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setCheckState(tickNew ? Qt::Checked : Qt::Unchecked);
            }
        } else {
            const QStringList matches = matchingFiles(folder, QString::fromUtf8(kDataTypes[size_t(i)].pattern));
            // Goes from the last row up, because removing a row shifts those below it and a
            // forward loop would skip one. takeItem hands the item over to the caller, hence the
            // delete.
            for (int row = List1->count() - 1; row >= 0; --row)
                if (clearedWithType(i, List1->item(row)->text(), matches))
                    delete List1->takeItem(row);
        }
    }
    m_updating = false;
    refreshCounts();
}

void Form10::refreshCounts()
{
    LabelCount->setText(countText());
}

// Can be called before the tabs exist and then gives zero for both. With 3 of 8 rows ticked it
// reads 已选 3 个，  总共 8 个.
QString Form10::countText() const
{
    if (!List1)
        return QStringLiteral("已选 0 个，  总共 0 个");
    return QStringLiteral("已选 %1 个，  总共 %2 个").arg(tickedEntries().size()).arg(List1->count());
}

QStringList Form10::listedEntries() const
{
    QStringList out;
    if (!List1)
        return out;
    for (int i = 0; i < List1->count(); ++i)
        out << List1->item(i)->text();
    return out;
}

// Names come in list order, just as shown; Command1_Click passes them on unchanged, and they are
// relative to listingFolder.
QStringList Form10::tickedEntries() const
{
    QStringList out;
    if (!List1)
        return out;
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->checkState() == Qt::Checked)
            out << List1->item(i)->text();
    return out;
}

void Form10::Check1_Click(int index)
{
    buildTabs();
    int ticked = 0;
    for (const TypeCheckBox* b : Check1)
        ticked += b->checkState() == Qt::Checked ? 1 : 0;
    // Ticking 7 of 20 boxes gives the partial state, on which Check2_Click returns. At 0 or 20 it
    // does run, but sets the boxes to the state they already have, so no further signal follows
    // and the chain ends.
    Check2->setCheckState(ticked == 0 ? Qt::Unchecked : ticked == kTypeCount ? Qt::Checked : Qt::PartiallyChecked);
    listDataFiles(index, listingFolder());
}

void Form10::Check2_Click()
{
    buildTabs();
    // Must be copied before the loop. After the first box changes, Check1_Click sets Check2 to
    // partial, so reading it again inside the loop would spread the wrong state to the remaining
    // boxes.
    const Qt::CheckState state = Check2->checkState();
    if (state == Qt::PartiallyChecked)
        return;
    for (TypeCheckBox* b : Check1)
        b->setCheckState(state);
}

void Form10::Check3_Click()
{
    buildTabs();
    const Qt::CheckState state = Check3->checkState();
    if (state == Qt::PartiallyChecked)
        return;
    // Without this, the first row changed would run List1_Click, which would set Check3 to partial
    // while the loop is still going. The counts are refreshed once at the end instead.
    m_updating = true;
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setCheckState(state);
    m_updating = false;
    refreshCounts();
}

void Form10::List1_Click()
{
    buildTabs();
    refreshCounts();
    const qsizetype ticked = tickedEntries().size();
    // Zero is tested first, so an empty list gives unticked and not ticked. Setting a full state
    // runs Check3_Click, which finds the rows already in that state.
    Check3->setCheckState(ticked == 0 ? Qt::Unchecked : ticked == List1->count() ? Qt::Checked : Qt::PartiallyChecked);
}

void Form10::refreshFileList()
{
    buildTabs();
    File1->clear();
    // With no folder the list stays empty, and its tooltip is left as it was.
    if (m_other.isEmpty())
        return;
    const QString pattern = Check4->isChecked() ? QString::fromLatin1(kOwnDataPatterns) : QStringLiteral("*.*");
    File1->addItems(matchingFiles(m_other, pattern, Qt::CaseInsensitive));
    File1->setToolTip(countTip(File1->count()));
}

void Form10::showFolder(const QString& folder)
{
    buildTabs();
    // Has to be set before refreshFileList, which takes the folder from this member and not as an
    // argument.
    m_other = folder;
    Text1->setText(folder);
    refreshFileList();
    // Only on import is this folder the source, so only then do the files to copy change with it;
    // on export they come from the program folder. The rebuild ticks new rows according to Check3.
    if (m_mode == Mode::Import)
        listDataFiles(-1, folder);
    File1->setToolTip(countTip(File1->count()));
    Label7->hide();
    SSTab1->show();
    Command1->setEnabled(true);
}

// Leaves m_other and both lists as they are; the disabled 确定 keeps them from being used. The tabs
// are not built just to be hidden.
void Form10::hideFolder(const QString& message)
{
    Label7->setText(message);
    Command1->setEnabled(false);
    if (SSTab1)
        SSTab1->hide();
    Label7->show();
}

void Form10::Command3_Click()
{
    // The browser starts at the folder in the path box, else the program
    // folder; never wherever the process happened to be started.
    const QString typed = Text1->text().trimmed();
    const QString start = !typed.isEmpty() && QFileInfo(typed).isDir() ? typed : m_program;
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("选择") + modeWord(m_mode) + QStringLiteral("路径..."), start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    if (!info.isDir()) {
        common::myMsgBox(this, QStringLiteral("没找到这个路径：   ") + chosen, kBoxTitle, 16);
        return;
    }
    showFolder(QDir::cleanPath(info.absoluteFilePath()));
}

// Either shows the folder and returns true, or changes nothing and returns false. The path is made
// absolute and tidied, so D:/data/../bak is stored as D:/bak.
bool Form10::pointAt(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    showFolder(QDir::cleanPath(info.absoluteFilePath()));
    return true;
}

// Runs on each loss of focus, also when another window takes it, so an unchanged valid path is
// read again. Each way out ends in showFolder or hideFolder, which puts the window in one of its
// two states.
void Form10::Text1_LostFocus()
{
    Label7->clear();
    QString path = Text1->text().trimmed();
    // Line breaks anywhere in the text are removed and the parts joined, not treated as separate
    // paths.
    path.remove(QLatin1Char('\r'));
    path.remove(QLatin1Char('\n'));
    path = path.trimmed();
    if (path.isEmpty()) {
        hideFolder(QString(2, QChar(10)) + QStringLiteral("请指定路径！"));
        return;
    }
    const QString notFound = QString(2, QChar(10)) + QStringLiteral("没找到这个路径：   ") + path;
    // System calls take a null character as the end of the path, so such text is turned away
    // before any file is looked up.
    if (path.contains(QChar(0))) {
        hideFolder(notFound);
        return;
    }
    if (pointAt(path))
        return;
    // Only an export target may be created; an import source has to exist. The exists test leaves
    // out a path that names a file, for which no folder could be made.
    if (m_mode == Mode::Export && !QFileInfo::exists(path)) {
        const QString answer = common::myMsgBox(this, QStringLiteral("建立目标文件夹 “ ") + path + QStringLiteral(" ” ？"),
                                                kBoxTitle, 65);
        // mkdir makes one level only: for D:/a/b, D:/a must already be there. A refusal or a
        // failed mkdir falls through to the not-found message.
        if (answer == QLatin1String("1") && QDir().mkdir(path) && pointAt(path))
            return;
    }
    hideFolder(notFound);
}

void Form10::Command5_Click()
{
    buildTabs();
    const QString path = Text1->text().trimmed();
    if (path.isEmpty()) {
        common::myMsgBox(this, QStringLiteral("请选择路径！"), kBoxTitle, 16);
        return;
    }
    // A path that fails here leaves m_other and File1 as they were.
    if (!QFileInfo(path).isDir()) {
        common::myMsgBox(this, QStringLiteral("没找到这个路径：   ") + path, kBoxTitle, 16);
        return;
    }
    m_other = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Puts the tidied absolute form back in the box, so the text and m_other agree.
    Text1->setText(m_other);
    refreshFileList();
}

void Form10::Check4_Click()
{
    buildTabs();
    refreshFileList();
}

void Form10::File1_Click()
{
    buildTabs();
    QListWidgetItem* item = File1->currentItem();
    if (!item)
        return;
    const QFileInfo f(m_other + QLatin1Char('/') + item->text());
    // The list is only as fresh as its last refresh, so the file may have gone since.
    if (!f.exists()) {
        common::myMsgBox(this, QStringLiteral("文件未找到"), kBoxTitle, 16);
        return;
    }
    FrameInfo->setText(QStringLiteral("文件大小") + QChar(10) + QString::number(f.size()) + QChar(10) + QStringLiteral("字节")
                       + QString(2, QChar(10)) + QStringLiteral("修改日期") + QChar(10) + modified(f));
}

// Relies on eventFilter having checked that the tabs exist. The row number in the tooltip counts
// from 1, so the first row reads 1:name.
void Form10::hoverList(const QPoint& pos)
{
    QListWidgetItem* item = List1->itemAt(pos);
    if (!item) {
        List1->setToolTip(QString());
        LabelFile->hide();
        return;
    }
    List1->setToolTip(QString::number(List1->row(item) + 1) + QLatin1Char(':') + item->text());
    // List1 holds names without their folder, so the source folder for the mode is put in front to
    // find size and date.
    const QString folder = m_mode == Mode::Import ? m_other : m_program;
    const QFileInfo f(folder + QLatin1Char('/') + item->text());
    LabelFile->setText(QStringLiteral("数据文件信息:") + QString(6, QChar(10)) + QStringLiteral("文件字节数:") + QChar(10)
                       + QString::number(f.size()) + QString(2, QChar(10)) + QStringLiteral("修改日期") + QChar(10)
                       + modified(f));
    LabelFile->show();
}

void Form10::hoverFiles(const QPoint& pos)
{
    QListWidgetItem* item = File1->itemAt(pos);
    File1->setToolTip(item ? QString::number(File1->row(item) + 1) + QLatin1Char(':') + item->text() : QString());
}

bool Form10::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::FocusOut) {
        Text1_LostFocus();
    } else if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        // Moves with a button held are ignored. The SSTab1 test has to precede the branches below,
        // which use widgets that exist only once the tabs are built.
        if (move->buttons() == Qt::NoButton && SSTab1) {
            if (watched == List1->viewport())
                hoverList(move->position().toPoint());
            else if (watched == File1->viewport())
                hoverFiles(move->position().toPoint());
            else if (watched == SSTab1 || watched == SSTab1->tabBar()
                     || SSTab1->indexOf(qobject_cast<QWidget*>(watched)) >= 0)
                LabelFile->hide();
        }
    }
    // Nothing is swallowed: Text1 still handles its own FocusOut after the path check, and the
    // lists still get their mouse moves.
    return QWidget::eventFilter(watched, event);
}

void Form10::Command1_Click()
{
    const QString word = modeWord(m_mode);
    // Taken once before the questions, so the number shown in them is the number of entries handed
    // to copyEntries.
    const QStringList entries = tickedEntries();
    const int n = int(entries.size());
    // Only the answer 2 stops the action; any other goes on. Export asks one more question after
    // this and import two more, and nothing is written until the last is passed.
    if (common::myMsgBox(this,
                         QStringLiteral("请关闭正在使用中的数据文件，否则") + word + QStringLiteral("可能会失败。") + QChar(10)
                             + QStringLiteral("继续吗？"),
                         word, 49, QStringLiteral("继续"))
        == QLatin1String("2"))
        return;
    CopyResult result;
    if (m_mode == Mode::Export) {
        if (common::myMsgBox(this,
                             QStringLiteral("将") + QString::number(n) + QStringLiteral("个用户生成的数据文件，备份到目标文件夹中，")
                                 + QStringLiteral("并覆盖目标文件夹中同名文件？"),
                             word, 65)
            == QLatin1String("2"))
            return;
        // Makes the target again if it vanished after it was chosen, one level only; an existing
        // folder is left as it is.
        QDir().mkdir(m_other);
        result = copyEntries(m_mode, m_program, m_other, entries);
    } else {
        if (common::myMsgBox(this,
                             QStringLiteral("导入") + QString::number(n) + QStringLiteral("个数据文件后，同名数据将被替换。") + QChar(10)
                                 + QStringLiteral("继续吗？"),
                             word, 49, QStringLiteral("继续"))
            == QLatin1String("2"))
            return;
        if (common::myMsgBox(this, QStringLiteral("强烈建议导入前做好现有数据备份。") + QChar(10) + QStringLiteral("现在立即导入吗？"),
                             word, 49, QStringLiteral("导入"))
            == QLatin1String("2"))
            return;
        // Stays zero until the copy has returned, because closeEvent reads it to decide whether to
        // ask about reloading.
        m_reloadFlags = 0;
        result = copyEntries(m_mode, m_program, m_other, entries);
        m_reloadFlags = result.reloadFlags;
    }
    // Any failure text replaces the count, even when some of the files were copied.
    common::myMsgBox(this,
                     result.failures.isEmpty() ? word + QStringLiteral("完成") + QString::number(result.copied) + QStringLiteral("个")
                                               : result.failures,
                     word, 64);
}

void Form10::closeEvent(QCloseEvent* e)
{
    if (!m_closed) {
        // Set before the question, so a second close event, even one arriving while the question
        // is up, neither asks again nor repeats the command and the signal.
        m_closed = true;
        // Stays 0 when no question is asked, which is on export or when the import left no reload
        // flags. The command is sent in those cases too.
        int answer = 0;
        if (m_mode == Mode::Import && m_reloadFlags > 0)
            answer = common::myMsgBox(this, reloadQuestion(m_reloadFlags), QStringLiteral("数据导入"), 36, {}, {}, {}, {}, {},
                                      QStringLiteral("立即更新"), QStringLiteral("以后再说"))
                         .toInt();
        (void)common::sendDdeCommand(transferClosed(answer, m_reloadFlags));
        emit closed();
    }
    // Reached whatever the answer was: the question settles the reload and cannot keep the window
    // open.
    e->accept();
}

} // namespace safekeep
