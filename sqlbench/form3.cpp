#include "sqlbench/form3.h"
#include "platform/winui/widgets/windowend.h"

#include "common/companionplace.h"
#include "common/containerwaiting.h"
#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "platform/db/container.h"
#include "platform/db/jetdocument.h"
#include "platform/db/jetreader.h"
#include "platform/db/recordtables.h"
#include "platform/text/clock.h"
#include "platform/text/seqfile.h"
#include "platform/text/vberror.h"
#include "platform/winui/twips.h"
#include "platform/winui/widgets/balloontip.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook_ui/previewwindow.h"
#include "sqlbench/assistant.h"
#include "sqlbench/privatecopy.h"
#include "sqlbench/queryfile.h"
#include "sqlbench/queryrun.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include <cerrno>

namespace sqlbench {

namespace {

const QString kTitle = QStringLiteral("自定义查询");
const QString kRunTitle = QStringLiteral("查看");
const QString kDeletedName = QStringLiteral("(已标记为删除,退出时要保存才会彻底删除)");
// Outer height of the window less its client area: the caption and borders.
constexpr int kFrameTwips = 420;

int px(int twips) { return winui::twipsToPixels(twips); }

template <class W>
W* named(W* w, const QString& name, QWidget* parent)
{
    w->setObjectName(name);
    w->setParent(parent);
    return w;
}

void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}

} // namespace

Form3::Form3(const QString& programFolder, QWidget* parent)
    : QWidget(parent), m_folder(programFolder)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(kTitle);
    buildControls();
    m_picker = new reportpick::ContentPicker(this, this);
    m_form4 = new reportpick::PreviewGrid(this);
    m_form4->setObjectName(QStringLiteral("Form4"));
    // Both windows stay above the windows that are not kept on top.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_form4->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    applyLayout();
}

Form3::~Form3()
{
    winui::endWindowConnections(this);
    releaseDatabases();
    delete m_form4;
    delete m_books;
}

void Form3::buildControls()
{
    QFont font(QStringLiteral("宋体"), 9);
    setFont(font);
    Frame1 = named(new QFrame, QStringLiteral("Frame1(0)"), this);
    Frame2 = named(new QFrame, QStringLiteral("Frame2"), this);
    Frame2->setAutoFillBackground(true);   // it lies over the bottom of Frame1

    // Top of Frame1: the query list and its commands.
    for (int i = 0; i < 5; ++i)
        Label4[i] = named(new QLabel, QStringLiteral("Label4(%1)").arg(i), Frame1);
    Label4[3]->setText(QStringLiteral("自定义查询名称(&A):"));
    place(Label4[3], 120, 220, 1900, 260);
    Combo2 = named(new QComboBox, QStringLiteral("Combo2"), Frame1);
    Combo2->setEditable(false);
    place(Combo2, 2040, 160, 6120, 345);
    Label4[3]->setBuddy(Combo2);
    const char* commands[4][2] = {{"新建(&N)", "添加一个空的查询"}, {"改名(&R)", "为当前查询重新命名"},
                                  {"修改(&M)", "展开或收起查询内容修改"}, {"删除(&D)", ""}};
    for (int i = 0; i < 4; ++i) {
        Command3[i] = named(new QPushButton(QString::fromUtf8(commands[i][0])), QStringLiteral("Command3(%1)").arg(i), Frame1);
        Command3[i]->setToolTip(QString::fromUtf8(commands[i][1]));
        place(Command3[i], 2040 + i * 1560, 620, 1440, 420);
        connect(Command3[i], &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
    }
    Command3[3]->setEnabled(false);
    connect(Combo2, &QComboBox::activated, this, [this](int i) { Combo2_Click(i); });

    // Below them: the SQL box.
    Label4[2]->setText(QStringLiteral("自定义查询内容(&E):"));
    Label4[2]->setToolTip(QStringLiteral("输入SQL语句,以 select 开头"));
    place(Label4[2], 120, 1320, 3000, 260);
    Text1 = named(new QPlainTextEdit, QStringLiteral("Text1"), Frame1);
    Text1->setToolTip(QStringLiteral("如果清空内容，可起到删除查询的作用。"));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(Text1, 120, 1580, 8040, 1380);
    Label4[2]->setBuddy(Text1);
    Text1->installEventFilter(this);
    connect(Text1, &QPlainTextEdit::textChanged, this, &Form3::Text1_Change);

    // The input assistant.
    Label4[4]->setText(QStringLiteral("查询内容输入助手:"));
    Label4[4]->setToolTip(QStringLiteral("双击列表或点击粘贴可快速输入到“自定义查询内容”"));
    place(Label4[4], 120, 3020, 3000, 260);
    Frame3 = named(new QFrame, QStringLiteral("Frame3"), Frame1);
    Frame3->setFrameShape(QFrame::StyledPanel);
    place(Frame3, 120, 3280, 8040, 2220);
    const char* tables[5][2] = {{"汇", "汇总"}, {"罐", "罐明细"}, {"管", "管线明细"}, {"流", "流量计明细"}, {"船", "车船明细"}};
    auto* tableGroup = named(new QFrame, QStringLiteral("tableButtons"), Frame3);
    place(tableGroup, 60, 60, 540, 2100);
    for (int i = 0; i < 5; ++i) {
        Option3[i] = named(new QRadioButton(QString::fromUtf8(tables[i][0])), QStringLiteral("Option3(%1)").arg(i), tableGroup);
        Option3[i]->setToolTip(QString::fromUtf8(tables[i][1]));
        place(Option3[i], 0, i * 400, 540, 360);
        connect(Option3[i], &QRadioButton::clicked, this, [this, i] { Option3_Click(i); });
    }
    Label4[0]->setParent(Frame3);
    Label4[0]->setText(QStringLiteral("项目(&X):"));
    place(Label4[0], 660, 60, 1500, 240);
    List2[0] = named(new QListWidget, QStringLiteral("List2(0)"), Frame3);
    place(List2[0], 660, 320, 2400, 1840);
    Label4[0]->setBuddy(List2[0]);
    const char* categories[4][2] = {{"&DATA", "常数"}, {"S&QL", "SQL查询常用字"}, {"&FILE", "已打开的记录文档内容"}, {"&BAS", "基本函数"}};
    auto* categoryGroup = named(new QFrame, QStringLiteral("categoryButtons"), Frame3);
    place(categoryGroup, 3140, 320, 900, 1840);
    for (int i = 0; i < 4; ++i) {
        Option2[i] = named(new QRadioButton(QString::fromUtf8(categories[i][0])), QStringLiteral("Option2(%1)").arg(i), categoryGroup);
        Option2[i]->setToolTip(QString::fromUtf8(categories[i][1]));
        place(Option2[i], 0, i * 400, 900, 360);
        connect(Option2[i], &QRadioButton::clicked, this, [this, i] { Option2_Click(i); });
    }
    Option2[0]->setChecked(true);
    Label4[1]->setParent(Frame3);
    Label4[1]->setText(QStringLiteral("内容(&V):"));
    place(Label4[1], 4100, 60, 1500, 240);
    List2[1] = named(new QListWidget, QStringLiteral("List2(1)"), Frame3);
    place(List2[1], 4100, 320, 3840, 1840);
    Label4[1]->setBuddy(List2[1]);
    Command2[1] = named(new QPushButton(QStringLiteral("粘贴(&P)")), QStringLiteral("Command2(1)"), Frame3);
    Command2[1]->setToolTip(QStringLiteral("将选定的“内容”粘贴到编辑框"));
    place(Command2[1], 6700, 10, 1240, 300);

    // Frame2: save, export switch, run, close.
    Command2[3] = named(new QPushButton(QStringLiteral("保存(&S)")), QStringLiteral("Command2(3)"), Frame2);
    Command2[3]->setToolTip(QStringLiteral("保存自定义查询内容"));
    place(Command2[3], 2040, 120, 1440, 420);
    Check1 = named(new QCheckBox(QStringLiteral("&Excel分析")), QStringLiteral("Check1"), Frame2);
    Check1->setToolTip(QStringLiteral("用Excel分析查询结果"));
    place(Check1, 3600, 160, 1440, 360);
    Command2[0] = named(new QPushButton(QStringLiteral("查询(&O)")), QStringLiteral("Command2(0)"), Frame2);
    Command2[0]->setToolTip(QStringLiteral("显示满足查询条件的记录"));
    place(Command2[0], 5160, 120, 1440, 420);
    Command2[2] = named(new QPushButton(QStringLiteral("关闭")), QStringLiteral("Command2(2)"), Frame2);
    place(Command2[2], 6720, 120, 1440, 420);
    for (int i = 0; i < 4; ++i)
        connect(Command2[i], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
}

void Form3::applyLayout()
{
    const Layout& l = m_editExpanded ? kExpanded : kCollapsed;
    place(Frame1, 0, 0, kWindowWidth, l.frameHeight);
    place(Frame2, 0, l.buttonsTop, kWindowWidth, l.windowHeight - kFrameTwips - l.buttonsTop);
    // The window keeps its width and place.
    setFixedSize(px(kWindowWidth), px(l.windowHeight - kFrameTwips));
}

// ---- start-up -------------------------------------------------------------

bool Form3::startUpError(const QString& description)
{
    const QString answer = common::myMsgBox(
        this, QStringLiteral("发生错误:\n\n以上查询条件无法解读，是否继续？\n错误内容：") + description,
        QStringLiteral("筛选条件"), 49);
    if (answer == QStringLiteral("2")) {
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        return false;
    }
    m_queriesChanged = false;
    return true;
}

void Form3::Form_Load()
{
    // 2. Caption and the collapsed layout.
    setWindowTitle(kTitle + QStringLiteral(" V%1.%2.%3").arg(VELK_VERSION_MAJOR).arg(VELK_VERSION_MINOR).arg(VELK_VERSION_PATCH));
    m_editExpanded = false;
    applyLayout();
    common::centreOnOwner(*this);
    show();

    // 3. and 4. The saved queries; the first is picked.
    const QList<SavedQuery> saved = readQueryFile(queryFilePath(m_folder));
    for (const SavedQuery& q : saved) {
        Combo2->addItem(q.name);
        m_queryTexts << q.text;
    }
    if (!saved.isEmpty()) {
        Combo2->setCurrentIndex(0);
        Combo2_Click(0);
    }

    // 5. The hand-over: line 1 the working copy, line 2 the document.
    text::SeqReader handOver;
    if (handOver.open(m_folder + QStringLiteral("/usercdf.tmp"))) {
        try {
            m_workPath = handOver.lineInput();
            m_documentFullPath = handOver.lineInput();
        } catch (const text::VbError&) {
            // a short file: what was read stands
        }
    }
    const QString document = m_documentFullPath;
    common::setProfile(common::companionProfile(QStringLiteral("《自定义查询》——") + document));

    // 6. and 7. The number of the private copy, taken at once.
    QString claimError;
    m_privateCopyPath = claimPrivateCopy(m_folder, &claimError);

    // 8. The private copy: the working copy as it stands now, through the
    // database's own backup, so that a write of velk6 meanwhile never tears it.
    db::Status st;
    bool copying = false;
    if (m_privateCopyPath.isEmpty())
        st = db::Error::make(db::err::ContainerIo, claimError, QString());
    else if (m_workPath.isEmpty())
        st = db::Error::make(db::err::ContainerIo,
                             text::fileErrorText(ENOENT, m_folder + QStringLiteral("/usercdf.tmp"), true), QString());
    else if (!QFileInfo(m_workPath).isFile())
        st = db::Error::make(db::err::ContainerIo, text::fileErrorText(ENOENT, m_workPath, true), QString());
    else {
        // The read transaction begins here; the pages follow on a thread.
        m_snapshot = std::make_unique<SnapshotCopy>();
        st = m_snapshot->begin(m_workPath);
        copying = bool(st);
        if (copying)
            startCopy();
        else
            m_snapshot.reset();
    }
    // 9. The connection to it (once the copy is there: settleCopy).
    if (!copying) {
        if (st)
            st = m_queryConnection.open(m_privateCopyPath);
        if (!st) {
            startUpError(st.message());
            return;
        }
    }

    // The steps below run while the copy is made; a box of theirs waits for
    // the copy, whose own error comes first.
    // 10. and 11. The template's copy.
    const QString templatePath = db::templatePath(m_folder);
    if (!QFileInfo(templatePath).isFile()) {
        if (!settleCopy())
            return;
        common::myMsgBox(this, QStringLiteral("发生错误,以下模板文件丢失：\n") + templatePath +
                                   QStringLiteral("\n\n模板文件丢失会造成列表失败"),
                         kTitle, 16);
        return;
    }
    m_templateCopyPath = templateCopyPathFor(m_folder);
    // A template of the Windows system is read off the window's thread, with
    // a box and 取消 after a moment: the copy is settled first, so that no
    // input on that box waits for it.
    if (db::jetContainer(templatePath) && !settleCopy())
        return;
    if (auto extracted = common::extractContainerWaiting(this, kTitle, templatePath, m_templateCopyPath); !extracted) {
        if (!settleCopy())
            return;
        // 取消: the window goes on without the template, as after its box.
        if (extracted.error().number != db::err::JetReadCancelled)
            startUpError(extracted.error().message());
        return;
    }
    if (db::Status opened = m_templateConnection.open(m_templateCopyPath, db::Connection::Mode::ReadOnly); !opened) {
        if (!settleCopy())
            return;
        startUpError(opened.message());
        return;
    }

    // 12. The capacity tables and the table rows of the assistant.
    m_picker->load();
    m_tableSetReady = true;
    m_queriesChanged = false;
    if (!m_picker->tankFailure().isEmpty()) {
        if (!settleCopy())
            return;
        startUpError(m_picker->tankFailure());
        return;
    }

    // 13. The tips of the content list.
    m_tip = std::make_unique<winui::BalloonTip>();
    m_tip->Icon = 1;
    m_tip->DelayTime = 250;
    m_tip->VisibleTime = 30000;
    m_tip->Style = 1;
}

void Form3::startCopy()
{
    m_copyRunning = true;
    // Every input to the window waits for the copy (eventFilter).
    qApp->installEventFilter(this);
    m_copyThread = std::thread([this, snapshot = m_snapshot.get(), target = m_privateCopyPath] {
        m_copyStatus = snapshot->copyTo(target);
        QMetaObject::invokeMethod(this, [this] { settleCopy(); }, Qt::QueuedConnection);
    });
}

// The end of the copy's part of the load: steps 8 and 9 as the load without
// a thread ends them. False when that showed the start-up error; what asked
// for it then goes no further, as the box would have been up before it.
bool Form3::settleCopy()
{
    if (!m_copyRunning)
        return true;
    m_copyRunning = false;
    qApp->removeEventFilter(this);
    m_copyThread.join();
    m_snapshot.reset();
    db::Status st = m_copyStatus;
    if (st)
        st = m_queryConnection.open(m_privateCopyPath);
    if (st)
        return true;
    // Without the copy the load stops at its box: what it did after step 8
    // is undone.
    unloadAfterCopyFailure();
    startUpError(st.message());
    return false;
}

void Form3::unloadAfterCopyFailure()
{
    m_templateConnection.close();
    if (!m_templateCopyPath.isEmpty())
        QFile::remove(m_templateCopyPath);
    m_templateCopyPath.clear();
    delete m_picker;
    m_picker = new reportpick::ContentPicker(this, this);
    List2[0]->clear();
    List2[1]->clear();
    m_tableSetReady = false;
    m_tip.reset();
}

// A close that is not the user's input (velk6's SIGTERM): the copy's part of
// the load is not finished and its pages are not used; its thread is let end
// (after the reply) before the file goes.
void Form3::dropCopy()
{
    if (!m_copyRunning)
        return;
    m_copyRunning = false;
    qApp->removeEventFilter(this);
    m_copyThread.join();
    m_snapshot.reset();
}

db::Connection Form3::queryConnection()
{
    settleCopy();
    return m_queryConnection;
}

// ---- the query list ---------------------------------------------------------

void Form3::Combo2_Click(int index)
{
    if (index < 0 || index >= m_queryTexts.size())
        return;
    m_programEdit = true;
    Text1->setPlainText(m_queryTexts[index]);
    m_programEdit = false;
    m_currentQuery = index;
    Command3[3]->setEnabled(true);
}

void Form3::Text1_Change()
{
    if (!m_editFocused || m_programEdit)
        return;
    if (m_currentQuery < 0 || m_currentQuery >= m_queryTexts.size())
        return;   // with an empty list the text belongs to no query
    m_queriesChanged = true;
    m_queryTexts[m_currentQuery] = Text1->toPlainText();
}

bool Form3::eventFilter(QObject* watched, QEvent* event)
{
    if (m_copyRunning) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            // The input waits for the copy; an input the copy's error box
            // would have kept from the window goes nowhere.
            if (!settleCopy())
                return true;
            break;
        default:
            break;
        }
    }
    if (watched == Text1) {
        if (event->type() == QEvent::FocusIn)
            m_editFocused = true;
        else if (event->type() == QEvent::FocusOut)
            m_editFocused = false;
    }
    return QWidget::eventFilter(watched, event);
}

void Form3::Command3_Click(int index)
{
    if (!settleCopy())
        return;
    switch (index) {
    case 0: {   // 新建
        Combo2->addItem(QStringLiteral("新查询"));
        m_queryTexts << QString();
        Combo2->setCurrentIndex(Combo2->count() - 1);
        Combo2_Click(Combo2->count() - 1);
        break;
    }
    case 1: {   // 改名
        if (m_currentQuery < 0)
            return;
        const QString name = common::msgDialogLog(this, QStringLiteral("为这个查询重命名："), QStringLiteral("重命名"),
                                                  Combo2->itemText(m_currentQuery), true);
        if (name == QString(QChar(0)) || name.isEmpty())
            return;
        Combo2->setItemText(m_currentQuery, name);
        m_queriesChanged = true;
        break;
    }
    case 2:     // 修改
        m_editExpanded = !m_editExpanded;
        applyLayout();
        break;
    case 3: {   // 删除
        if (m_currentQuery < 0)
            return;
        if (common::myMsgBox(this, QStringLiteral("删除这个查询？！"), QStringLiteral("删除自定义查询"), 49,
                             QStringLiteral("删除")) != QStringLiteral("1"))
            return;
        m_programEdit = true;
        Text1->clear();
        m_programEdit = false;
        m_queryTexts[m_currentQuery].clear();
        Combo2->setItemText(m_currentQuery, kDeletedName);
        m_queriesChanged = true;
        break;
    }
    default:
        break;
    }
}

int Form3::saveQueries(const QString& title)
{
    const QString answer = common::myMsgBox(this, QStringLiteral("保存所有修改 ？"), title,
                                            title == QStringLiteral("关闭") ? 67 : 68);
    if (answer == QStringLiteral("2"))
        return 2;
    if (answer != QStringLiteral("6"))
        return 0;
    QList<SavedQuery> queries;
    for (int i = 0; i < m_queryTexts.size(); ++i)
        queries.append({Combo2->itemText(i), m_queryTexts[i]});
    QString error;
    if (!writeQueryFile(queryFilePath(m_folder), queries, &error)) {
        // The queries stay marked as changed: closing asks again instead of
        // losing them.
        common::myMsgBox(this, QStringLiteral("自定义查询没有保存：\n") + error, title, 16);
        return 2;
    }
    m_queriesChanged = false;
    return 6;
}

// ---- buttons ----------------------------------------------------------------

void Form3::Command2_Click(int index)
{
    if (!settleCopy())
        return;
    switch (index) {
    case 0:
        if (!m_exporting)
            runQuery();
        break;
    case 1:
        m_picker->paste();
        break;
    case 2:
        close();
        break;
    case 3:
        if (saveQueries(QStringLiteral("保存")) == 6)
            Command3_Click(2);
        break;
    default:
        break;
    }
}

void Form3::Option2_Click(int index)
{
    if (!settleCopy())
        return;
    Option2[index]->setChecked(true);
    m_picker->chooseMode(reportpick::PickerMode(index));
}

void Form3::Option3_Click(int index)
{
    if (!settleCopy())
        return;
    Option3[index]->setChecked(true);
    m_picker->chooseTable(Option3[index]->toolTip());
}

db::Connection Form3::recordConnection()
{
    return m_tableSetReady ? m_queryConnection : db::Connection();
}

bool Form3::ownContent(reportpick::PickerMode mode, const QString& item, const QString& q, QStringList& entries)
{
    switch (mode) {
    case reportpick::PickerMode::Values:
        entries = assistantValues(item, q, text::clock::now(), [this] { return m_picker->tankNames(); });
        break;
    case reportpick::PickerMode::Sql:
        entries = assistantSqlWords();
        break;
    case reportpick::PickerMode::Rcdf:
        entries = m_picker->columnValues(item, q);
        break;
    case reportpick::PickerMode::Functions:
        entries = reportpick::functionWords();
        break;
    }
    return true;
}

bool Form3::showOwnTip(QListWidget* list, const QString& entry)
{
    if (!m_tip)
        return true;   // no tips without the template
    const reportpick::Tip tip = assistantTip(entry);
    m_tip->Title = tip.title;
    m_tip->TipText = tip.text;
    m_tip->Create(list);
    return true;
}

// ---- run and export ---------------------------------------------------------

void Form3::runQuery()
{
    if (m_workPath.isEmpty()) {
        common::myMsgBox(this, QStringLiteral("请先打开记录文件！\n"), kRunTitle, 16);
        return;
    }
    const QString text = runText(Text1->toPlainText());
    if (!beginsWithSelect(text)) {
        common::myMsgBox(this, QStringLiteral("查询语句请以“SELECT ”开头！\n"), kRunTitle, 16);
        return;
    }
    // A refused statement shows the database's error with the statement.
    const db::Status st = m_form4->fill(m_queryConnection, text, QString(), m_documentFullPath);
    if (st && Check1->isChecked())
        exportResult(text);
}

void Form3::exportResult(const QString& text)
{
    if (!text.contains(QStringLiteral(" FROM "))) {
        exportCellByCell(text);
        return;
    }
    QString error;
    const QString book = claimExportBook(m_folder, &error);
    db::Status st = book.isEmpty() ? db::Status(db::Error::make(db::err::ContainerIo, error, QString())) : db::Status();
    const QString statement = exportStatement(text, book);
    if (st) {
        db::Connection conn;
        st = conn.open(m_privateCopyPath, db::Connection::Mode::ReadOnly);
        if (st)
            st = writeExportBook(conn, statement);
    }
    if (!st || QFileInfo(book).size() == 0) {
        if (!book.isEmpty())
            QFile::remove(book);
        common::myMsgBox(this, QStringLiteral("查询结果没有存成工作簿：\n") + st.message() +
                                   QStringLiteral("\n\n查询语句：\n") + statement,
                         kRunTitle, 16);
        return;
    }
    // The book goes to the desktop's spreadsheet program through xdg-open.
    // A desktop without it opens nothing: the clerk is told where the book is.
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {book}))
        common::myMsgBox(this, QStringLiteral("查询结果已存为：\n") + book, kRunTitle, 64);
    else
        common::myMsgBox(this, QStringLiteral("查询结果已存为：\n") + book + QStringLiteral("\n\n") +
                                   QStringLiteral("本机没有能打开这个工作簿的程序，请到上面的位置取用它。"),
                         kRunTitle, 48);
}

void Form3::exportCellByCell(const QString& text)
{
    // 查询 and 关闭 wait while the rows go in; the windows stay usable.
    m_exporting = true;
    Command2[0]->setEnabled(false);
    Command2[2]->setEnabled(false);
    auto book = std::make_unique<workbook::Workbook>();
    db::Status st;
    fillWorkbook(m_queryConnection, text, *book, [] {
        QCoreApplication::processEvents();
        return true;
    }, &st);
    m_exporting = false;
    Command2[0]->setEnabled(true);
    Command2[2]->setEnabled(true);
    if (!m_books) {
        m_books = new workbook_ui::PreviewWindow();
        m_books->setObjectName(QStringLiteral("Excel"));
    }
    m_books->addWorkbook(std::move(book), QStringLiteral("Book%1").arg(m_books->workbookCount() + 1));
    m_books->show();
    if (m_closeAfterExport)
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

// ---- closing ---------------------------------------------------------------

void Form3::closeEvent(QCloseEvent* event)
{
    // The user's close (the window's own button) is an input like any other.
    if (m_copyRunning && event->spontaneous() && !settleCopy()) {
        event->ignore();
        return;
    }
    if (m_exporting) {
        m_closeAfterExport = true;
        event->ignore();
        return;
    }
    if (m_closing) {
        event->accept();
        return;
    }
    // 1. The result window.
    if (m_form4->isLoaded())
        m_form4->close();
    // 2. The queries.
    if (m_queriesChanged && saveQueries(QStringLiteral("关闭")) == 2) {
        event->ignore();
        return;
    }
    m_closing = true;
    // 3. The reply.
    (void)common::sendDdeCommand(QString(QChar(6)));
    // 4. The databases and both copies.
    releaseDatabases();
    event->accept();
    emit closed();
}

void Form3::releaseDatabases()
{
    dropCopy();
    if (m_form4)
        m_form4->unbind();
    m_queryConnection.close();
    m_templateConnection.close();
    if (!m_privateCopyPath.isEmpty())
        QFile::remove(m_privateCopyPath);
    if (!m_templateCopyPath.isEmpty())
        QFile::remove(m_templateCopyPath);
    m_privateCopyPath.clear();
    m_templateCopyPath.clear();
}

} // namespace sqlbench
