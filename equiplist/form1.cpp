/*
 * Shows the maintenance lists in a tabbed window: lists 0 to 23 as text boxes with one name per
 * line, 24 to 33 as list widgets stored at their number minus 24, and a tank tab last.
 * ListCommands, held in m_lists, keeps the data; the controls pass edits, selections and menu
 * commands to it and are redrawn on its signals. A list page makes its controls when it is first
 * shown or reached for, so Text1, List2 and Label2 hold null until then. A name box likewise shows
 * only its first screen of names and takes the rest after painting, or before input reaches it.
 * currentList names the list the menu commands work on and follows the focus.
 */
#include "equiplist/form1.h"
#include "platform/winui/widgets/windowend.h"

#include "common/companionplace.h"
#include "common/ddeclient.h"
#include "common/listhovertip.h"
#include "equiplist/tanktab.h"
#include "platform/text/gbk.h"
#include "platform/winui/widgets/balloontip.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace equiplist {

namespace {

const QChar LF(10);
const QChar kShownLF(0x2424);   // "␤": a line feed inside a name, as the box shows it

const char* const kCabinHelp[] = {
    "提示：",
    "液位高度允许粘贴一列数据，",
    "吃水差允许粘贴一行数据，",
    "容积允许粘贴二维表。",
    "",
    "可将容积表编成Excle表，按以上提示快速备案。",
    "",
    "Excle表格式：",
    "",
    "　　　|吃水Ａ|吃水Ｂ|吃水Ｃ",
    "＿＿＿|＿＿＿|＿＿＿|＿＿＿",
    "　　　|　　　|　　　|　　　",
    "高度１|容积　|容积　|容积 ",
    "＿＿＿|＿＿＿|＿＿＿|＿＿＿",
    "　　　|　　　|　　　|　　　　",
    "高度２|容积　|容积　|容积 ",
    "",
    "",
    "可复制整列高度粘贴到《液位(米)》",
    "复制整行吃水粘贴到《吃水差(米)》",
    "复制所有容积粘贴到《容积(立方米)》",
};

QString listBoxHelp(int list)
{
    switch (list) {
    case 24: return QStringLiteral("建议输入与记忆列表同名的管线名，以便于使用时能快速读取管线数据。");
    case 25:
    case 26: return QStringLiteral("注意：单位是 “米” ！");
    case 27: return QStringLiteral("管线介质是密度及VCF等的计算参数，是区分“成品油”、“原油”、“润滑油”的重要参数");
    case 28: return QStringLiteral("管线保温只允许填写“保温”或空格");
    case 29: return QStringLiteral("舱号/表号将添加到记忆列表，计算时根据车船号及舱号/表号读取舱容数据。");
    case 30:
    case 31: return QStringLiteral("选择一个液位和一个吃水差会找到相对应的容积");
    case 32: return QStringLiteral("选择一个容积会找到相对应的液位和吃水差");
    case 33: return QStringLiteral("建议输入与记忆列表同名的车船号以便计算时准确读取舱容数据。");
    default: return {};
    }
}

// The tab of the controls of a list.
int tabOfList(int list)
{
    // Lists 0 to 19 stand five to a tab, so list 13 is on tab 2. Lists 20 to 23 share tab 4, 24 to
    // 28 tab 5, and the rest tab 6.
    if (list < 20)
        return list / 5;
    return list < kNameListCount ? 4 : (list <= 28 ? 5 : 6);
}

QColor greyText()
{
    return QColor(0x6d, 0x6d, 0x6d);
}

} // namespace

// ---- NameListBox -----------------------------------------------------------------

NameListBox::NameListBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // After an edit the box's own text is the valid one, so the pending text is given up. The
    // program's own fills run under a QSignalBlocker and do not come here.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        m_hasPending = false;
        m_firstLinesShown = false;
    });
    // The scroll bars are widgets of their own, and their mouse events pass through neither
    // event() nor viewportEvent().
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

QString NameListBox::listText() const
{
    // While a text is pending the document holds at most its beginning, so the answer must not
    // come from the document.
    if (m_hasPending)
        return pendingText();
    QString t = toPlainText();
    // Line breaks are converted before the visible signs. The other way round, a line feed
    // restored inside a name would become a line break too: "a␤b" stays one name.
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    t.replace(kShownLF, LF);
    return t;
}

const QString& NameListBox::pendingText() const
{
    // The source is called once at most. Its result is kept and both of its functions are dropped,
    // so later calls return the same text.
    if (m_source.whole) {
        m_pending = m_source.whole();
        m_source = {};
    }
    return m_pending;
}

void NameListBox::setListText(const QString& text)
{
    // Without a function for the first lines, showFirstLines cuts them from the whole text.
    setListText(TextSource{[text] { return text; }, nullptr});
}

void NameListBox::setListText(TextSource source)
{
    if (!isVisible() && !m_hasPending && !document()->isEmpty()) {
        const QSignalBlocker quiet(this);
        apply(QString());   // what is shown until then is not the old text
    }
    // Nothing is read yet. A hidden box only keeps the source until it is shown or asked for its
    // text.
    m_source = std::move(source);
    m_pending.clear();
    m_hasPending = true;
    m_firstLinesShown = false;
    if (isVisible())
        showFirstLines();
}

// The names go in before the base class handles the event, so the box does not come up empty.
void NameListBox::showEvent(QShowEvent* e)
{
    if (m_hasPending && !m_firstLinesShown)
        showFirstLines();
    QPlainTextEdit::showEvent(e);
}

void NameListBox::showFirstLines()
{
    const QSignalBlocker quiet(this);   // a text loaded earlier is no edit
    // Its height is not laid out yet when it is shown, but no box is taller
    // than its window: the lines the window's height holds are its first screen.
    m_firstLineCount = linesFitting(window()->height());
    // The source's own way to the first lines spares reading the whole text. It is gone once
    // pendingText() has run, and then the lines are cut from the text already kept.
    const std::optional<QString> first =
        m_source.firstLines ? m_source.firstLines(m_firstLineCount) : firstNames(pendingText(), m_firstLineCount);
    // Without a value there is no separate beginning to show: the whole text goes in at once and
    // nothing stays pending.
    if (!first) {
        apply(pendingText());
        m_pending.clear();
        m_hasPending = false;
        return;
    }
    apply(*first);
    // m_hasPending stays true, since the document holds only a beginning and listText() has to go
    // on answering from the pending text.
    m_firstLinesShown = true;
}

// Replaces the first lines by the whole text. With nothing pending it does nothing, so a queued
// call that comes after an edit or an earlier completion changes nothing.
void NameListBox::completeFill()
{
    if (!m_hasPending)
        return;
    const QSignalBlocker quiet(this);
    apply(pendingText());
    m_pending.clear();
    m_hasPending = false;
    m_firstLinesShown = false;
}

// Input that can edit, select or scroll has to find the whole text. An edit made in the first
// lines alone would count as the new text, and the names after them would be lost.
bool NameListBox::reachesText(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool NameListBox::event(QEvent* e)
{
    // Filled before the base class acts on the event, so that a key already works on the complete
    // text.
    if (m_firstLinesShown && reachesText(e->type()))
        completeFill();
    return QPlainTextEdit::event(e);
}

bool NameListBox::viewportEvent(QEvent* e)
{
    // Mouse, wheel and drag events go to the viewport instead of the box, hence the same test
    // here.
    if (m_firstLinesShown && reachesText(e->type()))
        completeFill();
    return QPlainTextEdit::viewportEvent(e);
}

bool NameListBox::eventFilter(QObject* watched, QEvent* e)
{
    // A press on a scroll bar would otherwise drag over the range of the first lines only.
    if (m_firstLinesShown && reachesText(e->type())
        && (watched == verticalScrollBar() || watched == horizontalScrollBar()))
        completeFill();
    return QPlainTextEdit::eventFilter(watched, e);
}

int NameListBox::linesFitting(int height) const
{
    // The division drops a partly visible line; the two extra lines cover it and leave one to
    // spare. A height of 400 with a spacing of 16 gives 27. The lower limit of 1 prevents a
    // division by zero.
    return height / std::max(1, fontMetrics().lineSpacing()) + 2;
}

void NameListBox::resizeEvent(QResizeEvent* e)
{
    QPlainTextEdit::resizeEvent(e);
    // A box grown past its first lines (its window made taller before it was
    // painted) shows all of them at once.
    if (m_firstLinesShown && linesFitting(viewport()->height()) > m_firstLineCount)
        completeFill();
}

void NameListBox::paintEvent(QPaintEvent* e)
{
    QPlainTextEdit::paintEvent(e);
    // The rest of the names once the first screen is up.
    if (m_firstLinesShown && !m_completionQueued) {
        // Several paints can come before the timer runs; the flag lets only one completion wait at
        // a time.
        m_completionQueued = true;
        // A timer of zero runs after this paint event has returned, so the document is not
        // replaced while it is being painted. The timer is dropped if the box is deleted first.
        QTimer::singleShot(0, this, [this] {
            m_completionQueued = false;
            completeFill();
        });
    }
}

QString NameListBox::boxText(const QString& text)
{
    QString t = text;
    // CR LF is kept apart as a single CR while the lone line feeds become visible signs; the CR
    // turns into the line break last. "a\nb\r\nc" is shown as "a␤b" and "c" on two lines.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    t.replace(LF, kShownLF);
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void NameListBox::apply(const QString& text)
{
    // setPlainText also clears the undo history, so undo cannot go back to the text before a load.
    setPlainText(boxText(text));
}

QString NameListBox::dropText(const QMimeData* data)
{
    QString s;
    QStringList paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(QFileInfo(url.toLocalFile()).absoluteFilePath());
    // A file list also offers its URLs as text; the paths stand for them.
    if (data->hasText() && paths.isEmpty())
        s = data->text();
    // Every path ends with a line break, the last one too, so each dropped file takes a line of
    // its own.
    for (const QString& p : paths)
        s += p + QStringLiteral("\r\n");
    return s;
}

bool NameListBox::canInsertFromMimeData(const QMimeData* source) const
{
    // URLs are accepted as well as text, so that files can be dropped; insertFromMimeData turns
    // them into paths.
    return source->hasText() || source->hasUrls();
}

void NameListBox::insertFromMimeData(const QMimeData* source)
{
    QString s = dropText(source);
    // Pairs are replaced before single CRs; otherwise each CR LF would become two line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    textCursor().insertText(s);
}

void NameListBox::focusInEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusInEvent(e);
    emit focusGained();
}

void NameListBox::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    // Opening a popup such as the context menu takes the focus only for a while. That does not
    // count as leaving the box, so the length check behind this signal is not run.
    if (e->reason() != Qt::PopupFocusReason)
        emit focusLost();
}

// ---- LazyPage ---------------------------------------------------------------------

// A tab page that makes its controls when it is shown for the first time, or
// earlier when the program reaches for them (build()).
class LazyPage : public QWidget {
public:
    explicit LazyPage(std::function<void(QWidget*)> make) : m_make(std::move(make)) {}

    void build()
    {
        if (!m_make)
            return;
        // m_make is emptied before the call, so a build() reached again from inside it returns at
        // once and the controls are made only once.
        const auto make = std::move(m_make);
        m_make = nullptr;
        make(this);
        // Children made while the page is up are not shown with it.
        if (isVisible())
            for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!w->isWindow() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    w->show();
    }

    void setVisible(bool visible) override
    {
        // Made before it is shown, so that its controls are shown with it.
        if (visible && parentWidget() && parentWidget()->isVisible())
            build();
        QWidget::setVisible(visible);
    }

protected:
    // Covers a page that was made visible while its parent was still hidden, for which setVisible
    // built nothing.
    void showEvent(QShowEvent* e) override
    {
        build();   // shown with its window
        QWidget::showEvent(e);
    }

private:
    std::function<void(QWidget*)> m_make;
};

// ---- Form1 ------------------------------------------------------------------------

Form1::Form1(const QString& folder, const MaintenanceArgs& args, QWidget* parent)
    : QMainWindow(parent), m_folder(folder), m_args(args), m_lists(std::make_unique<ListCommands>(folder))
{
    setObjectName(QStringLiteral("Form1"));
    m_lists->setOwner(this);
    // The list files are read while the window is built (its first text
    // loads the fonts); Form_Load takes them as read.
    m_lists->readAhead();
    buildWindow();
    buildMenus();
    // Connected after buildMenus, because refreshMenus uses the actions, and before Form_Load
    // calls loadAll.
    connect(m_lists.get(), &ListCommands::itemsChanged, this, &Form1::refreshItems);
    connect(m_lists.get(), &ListCommands::selectionChanged, this, &Form1::refreshSelection);
    connect(m_lists.get(), &ListCommands::menuStateChanged, this, &Form1::refreshMenus);
    connect(m_lists.get(), &ListCommands::nameTextLoaded, this, [this](int i) {
        if (!Text1[size_t(i)])
            return;   // its tab takes the text when it is made
        fillNameBox(i);
    });
}

Form1::~Form1()
{
    winui::endWindowConnections(this);
    // The boxes report their focus and text while they are taken down; the
    // lists they report to must still stand then.
    delete takeCentralWidget();
}

// Runs when the page is built, which may be long after Form_Load, so captions, tips and names are
// taken as they stand at that moment.
void Form1::buildNameTab(QWidget* page, int first, int count)
{
    auto* grid = new QGridLayout(page);
    for (int k = 0; k < count; ++k) {
        const int i = first + k;
        auto* label = new QLabel(m_lists->caption(i), page);
        label->setObjectName(QStringLiteral("Label2(%1)").arg(i));
        if (!m_labelTips[size_t(i)].isEmpty())
            label->setToolTip(m_labelTips[size_t(i)]);
        Label2[size_t(i)] = label;
        auto* box = new NameListBox(page);
        box->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        Text1[size_t(i)] = box;
        grid->addWidget(label, 0, k);
        grid->addWidget(box, 1, k);
        // m_filling tells the program's own fill from typing, so that loaded names are not
        // reported back as an edit.
        connect(box, &QPlainTextEdit::textChanged, this, [this, i] {
            if (!m_filling)
                m_lists->nameTextEdited(i, Text1[size_t(i)]->listText());
        });
        connect(box, &NameListBox::focusGained, this, [this, i] { Text1_GotFocus(i); });
        connect(box, &NameListBox::focusLost, this, [this, i] { Text1_LostFocus(i); });
        // paintList uses the label and the box without a test for null, so both have to be stored
        // first.
        paintList(i, greyText());
        fillNameBox(i);
    }
}

void Form1::buildListTab(QWidget* page, const QList<int>& lists, QLabel* help)
{
    auto* grid = new QGridLayout(page);
    int col = 0;
    for (const int i : lists) {
        auto* label = new QLabel(m_lists->caption(i), page);
        label->setObjectName(QStringLiteral("Label2(%1)").arg(i));
        Label2[size_t(i)] = label;
        auto* list = new QListWidget(page);
        list->setObjectName(QStringLiteral("List2(%1)").arg(i));
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        List2[size_t(i - 24)] = list;
        grid->addWidget(label, 0, col);
        grid->addWidget(list, 1, col);
        ++col;
        common::installListHoverTip(list);
        // List widgets have no signal for gaining or losing the focus; eventFilter catches those
        // events for them.
        list->installEventFilter(this);
        connect(list, &QListWidget::currentRowChanged, this, [this, i](int row) {
            // Row -1 means no current item. A row that ListCommands already has as selected is not
            // sent to it again as a click.
            if (row >= 0 && m_lists->selected(i) != row)
                m_lists->listClick(i, row);
        });
        connect(list, &QListWidget::itemDoubleClicked, this, [this, i] { List2_DblClick(i); });
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            // The menu commands work on currentList, which follows the focus. Without the focus
            // they would hit another list or none.
            if (!list->hasFocus())
                return;
            m_editMenu->setDefaultAction(m_modify);
            m_editMenu->exec(list->viewport()->mapToGlobal(pos));
        });
        paintList(i, greyText());
        refreshItems(i);
    }
    // The help takes the column after the last list and spans the caption row and the list row.
    if (help)
        grid->addWidget(help, 0, col, 2, 1);
}

void Form1::fillNameBox(int i)
{
    m_filling = true;
    // The box gets functions instead of text, so the names are read only when they are needed.
    // They use m_lists, which therefore has to outlive the boxes.
    Text1[size_t(i)]->setListText(NameListBox::TextSource{[this, i] { return m_lists->nameText(i); },
                                                          [this, i](int lines) { return m_lists->firstNames(i, lines); }});
    m_filling = false;
}

void Form1::ensureTabOf(int list)
{
    // A page that is already made ignores the call, so the accessors below can ask before each
    // use.
    m_pages[size_t(tabOfList(list))]->build();
}

NameListBox* Form1::nameBox(int i)
{
    ensureTabOf(i);
    return Text1[size_t(i)];
}

QListWidget* Form1::listBox(int i)
{
    ensureTabOf(i);
    return List2[size_t(i - 24)];
}

QLabel* Form1::label(int i)
{
    ensureTabOf(i);
    return Label2[size_t(i)];
}

void Form1::buildWindow()
{
    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);
    top->setContentsMargins(6, 6, 6, 6);
    SSTab1 = new QTabWidget(central);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    top->addWidget(SSTab1, 1);

    m_labelTips[21] = QStringLiteral("(申请人等)");
    m_labelTips[22] = QStringLiteral("(申请地点、货主地址、油产地等)");
    for (int t = 0; t < 5; ++t) {
        // Tab t starts at list 5 * t: tab 2 holds lists 10 to 14, and tab 4 only the four lists 20
        // to 23.
        m_pages[size_t(t)] = new LazyPage([this, t](QWidget* page) { buildNameTab(page, 5 * t, t < 4 ? 5 : 4); });
        SSTab1->addTab(m_pages[size_t(t)], m_lists->tabCaption(t));
    }
    m_pages[5] = new LazyPage([this](QWidget* page) { buildListTab(page, {24, 25, 26, 27, 28}, nullptr); });
    SSTab1->addTab(m_pages[5], m_lists->tabCaption(5));
    // Label3 is read when the page is built, not here, so it may be created just below. Form_Load
    // can then set its text whether the page has been built or not.
    m_pages[6] = new LazyPage([this](QWidget* page) { buildListTab(page, {29, 30, 31, 32, 33}, Label3); });
    Label3 = new QLabel(m_pages[6]);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QFont small = Label3->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);   // 21 lines fit the tab
    Label3->setFont(small);
    SSTab1->addTab(m_pages[6], m_lists->tabCaption(6));
    m_tank = new TankTab(m_folder, nullptr, TankTab::Controls::WhenShown);
    m_tank->setObjectName(QStringLiteral("Frame_罐容积"));
    SSTab1->addTab(m_tank, m_lists->tabCaption(7));

    auto* bottom = new QHBoxLayout;
    auto* helps = new QVBoxLayout;
    Label1 = new QLabel(central);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label4 = new QLabel(central);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    helps->addWidget(Label1);
    helps->addWidget(Label4);
    bottom->addLayout(helps, 1);
    Command2 = new QPushButton(QStringLiteral("退出(Esc)"), central);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setToolTip(QStringLiteral("退出数据维护"));
    bottom->addWidget(Command2, 0, Qt::AlignBottom);
    top->addLayout(bottom);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    setCentralWidget(central);
    central->setFixedSize(888, 423);   // 13,320 x 6,345 twips

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    // Connected after the tabs are added: the first addTab already changes the current tab, and
    // SSTab1_Click needs the edit menu, which buildMenus makes later. The signal carries only the
    // new tab, so the previous one is kept in m_lastTab.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] {
        const int previous = m_lastTab;
        m_lastTab = SSTab1->currentIndex();
        SSTab1_Click(previous);
    });
}

void Form1::buildMenus()
{
    auto* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("File"));
    auto add = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& key,
                      std::function<void()> run) {
        auto* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    m_restore = add(file, "数据还原", "还原列表(&R)", {}, [this] { m_lists->listKeyCommand(m_lists->currentList, CodeRestore); });
    m_save = add(file, "保存列表", "保存列表(&S)", QKeySequence(QStringLiteral("Ctrl+S")), [this] { m_lists->saveList(); });
    add(file, "保存所有列表", "保存所有列表(&W)", {}, [this] { m_lists->saveAllLists(); });
    file->addSeparator();
    add(file, "退出", "退出(&X)", {}, [this] { close(); });

    m_editMenu = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    m_editMenu->setObjectName(QStringLiteral("Edit"));
    // The code and the flag are fixed when the menu is built, but currentList is read when the
    // command runs, so one action serves whichever list has the focus.
    auto cmd = [this](int code, bool continuous) {
        return [this, code, continuous] { m_lists->listKeyCommand(m_lists->currentList, code, continuous); };
    };
    m_modify = add(m_editMenu, "修改", "修改(&M)", QKeySequence(Qt::Key_F2), cmd(CodeModify, false));
    m_insert = add(m_editMenu, "插入", "插入(&I)", {}, [this] { m_lists->insertCommand(m_lists->currentList); });
    m_delete = add(m_editMenu, "删除", "删除(&K)", QKeySequence(Qt::Key_Delete), cmd(CodeDelete, false));
    m_deleteMany = add(m_editMenu, "连续删除", "连续删除(&E)", QKeySequence(Qt::SHIFT | Qt::Key_Delete), cmd(CodeDelete, true));
    add(m_editMenu, "全部复制", "复制该列表全部内容(&O)", {}, cmd(CodeCopy, true));
    add(m_editMenu, "导出", "导出舱容表到剪贴板(&O)", {}, cmd(CodeExport, false));
    add(m_editMenu, "复制", "复制(&C)", QKeySequence(QStringLiteral("Ctrl+C")), cmd(CodeCopy, false));
    add(m_editMenu, "粘贴", "粘贴(&V)", QKeySequence(QStringLiteral("Ctrl+V")), cmd(CodePaste, false));
    // Off until a list tab is current. On the name tabs Ctrl+C, Ctrl+V and Delete belong to the
    // text box being edited.
    m_editMenu->setEnabled(false);
    for (QAction* a : m_editMenu->actions())
        a->setEnabled(false);
}

void Form1::Form_Load()
{
    setWindowTitle(QStringLiteral("数据维护 V%1.%2.%3").arg(VELK_VERSION_MAJOR).arg(VELK_VERSION_MINOR).arg(VELK_VERSION_PATCH));
    // The tab the start asks for is the one shown first.
    if (m_args.tabIndex >= 0) {
        m_lastTab = m_args.tabIndex;
        // Blocked so that SSTab1_Click does not run before the lists are loaded; m_lastTab is set
        // by hand for the same reason, and the call follows further down.
        SSTab1->blockSignals(true);
        SSTab1->setCurrentIndex(m_args.tabIndex);
        SSTab1->blockSignals(false);
    }
    // The lists and the group captions are in before the window is shown:
    // the tab shown first is made with them, and its boxes take their names
    // once, as they are shown.
    m_lists->currentList = -1;
    m_lists->loadAll();
    for (int i = 0; i < 20; ++i)
        if (m_args.hasCaption[size_t(i % 5)]) {
            const QString caption = m_args.groupCaptions[size_t(i % 5)];
            m_lists->setCaption(i, caption);
            m_labelTips[size_t(i)] = caption;
            // A page not built yet has no label; buildNameTab later takes the caption from m_lists
            // and the tip from m_labelTips.
            if (Label2[size_t(i)]) {
                Label2[size_t(i)]->setText(caption);
                Label2[size_t(i)]->setToolTip(caption);
            }
        }
    common::centreOnScreen(*this);
    show();
    QStringList help;
    for (const char* line : kCabinHelp)
        help.append(QString::fromUtf8(line));
    Label3->setText(help.join(LF));
    Label1->clear();
    m_startList = m_args.startList;
    // Called by hand because the tab change above was silent. It sets the help line and the menus
    // for the first tab and starts the blinking.
    SSTab1_Click(0);
    m_lists->currentList = -1;
    for (int i = 0; i < 25; ++i) {
        m_tips[size_t(i)] = new winui::BalloonTip(this);
        m_tips[size_t(i)]->Icon = 3;
        m_tips[size_t(i)]->DelayTime = 0;
        m_tips[size_t(i)]->VisibleTime = 30000;
        m_tips[size_t(i)]->Style = 1;
    }
    // Only noted here; the first paintEvent queues openDue, so opening the database does not hold
    // up the window.
    m_tank->openDatabase(TankTab::Opening::Deferred);
    Form_Activate();
}

void Form1::Form_Activate()
{
    // A start list of -1 or of 24 and above sets no focus. nameBox builds the page first if it has
    // not been shown.
    if (m_startList >= 0 && m_startList < kNameListCount)
        nameBox(m_startList)->setFocus(Qt::OtherFocusReason);
}

void Form1::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
}

void Form1::paintEvent(QPaintEvent* e)
{
    QMainWindow::paintEvent(e);
    // The tank database is opened once the window is up.
    if (!m_painted) {
        // Later paints find the flag set and queue nothing more.
        m_painted = true;
        QTimer::singleShot(0, m_tank, &TankTab::openDue);
    }
}

void Form1::SSTab1_Click(int)
{
    const int t = SSTab1->currentIndex();
    const QString c = m_lists->tabCaption(t);
    QString help;
    switch (t) {
    case 0: help = QStringLiteral("“管线名”仅为记忆列表内容(有分组)"); break;
    case 1:
    case 2: help = QStringLiteral("“") + c + QStringLiteral("”为记忆列表内容(有分组)，分组名称用于油品自动填空。"); break;
    case 3: help = QStringLiteral("“") + c + QStringLiteral("”为记忆列表内容(有分组)"); break;
    case 4: help = QStringLiteral("“") + c + QStringLiteral("”为记忆列表内容(无分组)"); break;
    case 5: help = QStringLiteral("“管线容积”用于容积计算，其中介质、保温等可用于录入栏自动填空。管线名不会加入记忆列表。"); break;
    case 6: help = QStringLiteral("“") + c + QStringLiteral("”用于舱容计算，其中车船号不会添加到记忆列表。无车船号表示“通用”"); break;
    case 7: help = QStringLiteral("“") + c + QStringLiteral("”用于罐容计算，其中每个罐容表数据文件限加入一次，"); break;
    default: break;
    }
    Label1->setText(help);
    // Only the tabs from 5 on use the edit menu; refreshMenus then sets its single actions by the
    // same limit.
    m_editMenu->setEnabled(t > 4);
    refreshMenus();
    Label4->clear();
    Timer1->start();
}

void Form1::Timer1_Timer()
{
    Label1->setVisible(!Label1->isVisible());
    // Six ticks of 100 ms toggle the help line and the sixth stops the timer, so the blinking
    // lasts about 0.6 seconds. The line is then shown outright, whatever state the toggling left
    // it in.
    if (++m_blink > 5) {
        m_blink = 0;
        Timer1->stop();
        Label1->setVisible(true);
    }
    // From the first tick on the start list is used up, and Form_Activate would no longer move the
    // focus.
    m_startList = -1;
}

void Form1::paintList(int list, const QColor& colour)
{
    QPalette lp = Label2[size_t(list)]->palette();
    lp.setColor(QPalette::WindowText, colour);
    Label2[size_t(list)]->setPalette(lp);
    // The label and the control must exist already, so this may be called only for a list whose
    // page has been built.
    QWidget* box = list < kNameListCount ? static_cast<QWidget*>(Text1[size_t(list)]) : List2[size_t(list - 24)];
    QPalette p = box->palette();
    p.setColor(QPalette::Text, colour);
    box->setPalette(p);
}

void Form1::Text1_GotFocus(int index)
{
    // Back to the normal text colour, which also takes away the red left by an earlier length
    // error.
    paintList(index, palette().color(QPalette::WindowText));
    m_lists->currentList = index;
    const QString cap = m_lists->caption(index);
    const int tab = index < 20 ? index / 5 : 4;
    switch (tab) {
    case 0: Label4->setText(QStringLiteral("请保证在“管线容积”页中有同名同介质的管线，以便于计算时能读取同名管线数据。")); break;
    case 2: Label4->setText(QStringLiteral("请保证在“车船容积”页中有同名的车船号，以便于计算时能读取同名舱容数据。")); break;
    case 4: Label4->setText(cap + QStringLiteral("将被添加到编辑栏记忆列表(不受分组限制)，不是计算参数。")); break;
    default: Label4->setText(QStringLiteral("将被添加到编辑栏") + cap + QStringLiteral("记忆列表中，是计算参数。")); break;
    }
}

void Form1::Text1_LostFocus(int index)
{
    ensureTabOf(index);
    const int limit = nameListByteLimit(index);
    // Split at CR LF only, so a line feed inside a name does not start a new one and the number
    // reported matches the line in the box.
    const QStringList lines = m_lists->nameText(index).split(QStringLiteral("\r\n"));
    int n = 0;
    // Stops at the first name that is too long. Length is counted in GBK bytes, two for a Chinese
    // character: with a limit of 20, eleven of them make 22 and are reported. n counts from 1, and
    // 0 means that all names fit.
    for (qsizetype k = 0; k < lines.size(); ++k)
        if (text::gbkLength(lines[k]) > limit) {
            n = int(k) + 1;
            break;
        }
    // Null as long as Form_Load has not made the balloons, which happens after show(), when a box
    // can already lose the focus.
    winui::BalloonTip* tip = m_tips[size_t(index)];
    if (n > 0) {
        const QString s = lines[n - 1];
        const QString c = m_lists->tabCaption(index < 20 ? index / 5 : 4);
        const QString cap = m_lists->caption(index);
        if (tip) {
            tip->Title = c + QStringLiteral(".") + cap + QStringLiteral(" 超长错误");
            tip->TipText = c + QStringLiteral("中的") + cap + QStringLiteral("最大长度限制为%1字节，汉字算2个字节。").arg(limit) + LF +
                           QStringLiteral("发现第%1个内容“").arg(n) + s + QStringLiteral("”为%1字节，请修改！").arg(text::gbkLength(s));
            tip->Create(Text1[size_t(index)]);
        }
        // The names stay as typed; the red colour and the balloon only point out the long one.
        paintList(index, Qt::red);
    } else {
        paintList(index, greyText());
        if (tip)
            tip->Destroy();
    }
    m_lists->currentList = -1;
}

void Form1::List2_GotFocus(int index)
{
    m_lists->addEmptyItemIfEmpty(index);
    paintList(index, palette().color(QPalette::WindowText));
    Label4->setText(listBoxHelp(index));
    Label4->raise();
    m_lists->menuEnabled(index);
    m_lists->currentList = index;
}

void Form1::List2_LostFocus(int index)
{
    paintList(index, greyText());
    m_lists->currentList = -1;
}

void Form1::List2_DblClick(int index)
{
    m_lists->listKeyCommand(index, CodeModify);
}

bool Form1::eventFilter(QObject* watched, QEvent* e)
{
    for (int i = 24; i < kListCount; ++i)
        if (watched == List2[size_t(i - 24)]) {
            // The edit menu opened over a list takes the focus as a popup. That loss is passed
            // over, because currentList must still name this list when the chosen command runs.
            if (e->type() == QEvent::FocusIn)
                List2_GotFocus(i);
            else if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
                List2_LostFocus(i);
            break;
        }
    return QMainWindow::eventFilter(watched, e);
}

void Form1::refreshItems(int list)
{
    QListWidget* w = List2[size_t(list - 24)];
    if (!w)
        return;   // its tab takes the items when it is made
    // clear() and setCurrentRow() would otherwise emit currentRowChanged and reach ListCommands as
    // clicks of the user.
    const QSignalBlocker block(w);
    w->clear();
    w->addItems(m_lists->items(list));
    w->setCurrentRow(m_lists->selected(list));
}

void Form1::refreshSelection(int list)
{
    QListWidget* w = List2[size_t(list - 24)];
    if (!w)
        return;
    const QSignalBlocker block(w);
    w->setCurrentRow(m_lists->selected(list));
}

void Form1::refreshMenus()
{
    const auto& s = m_lists->menuState();
    m_restore->setEnabled(s.restore);
    m_save->setEnabled(s.save);
    const bool edit = SSTab1->currentIndex() > 4;
    // On the name tabs every action goes off. On the others all are switched on first, and the
    // four that have a state of their own are then set from it.
    for (QAction* a : m_editMenu->actions())
        a->setEnabled(edit);
    if (edit) {
        m_modify->setEnabled(s.modify);
        m_insert->setEnabled(s.insert);
        m_delete->setEnabled(s.remove);
        m_deleteMany->setEnabled(s.removeContinuous);
    }
}

void Form1::closeEvent(QCloseEvent* e)
{
    if (m_closed) {
        e->accept();
        return;
    }
    const std::optional<QString> reply = m_lists->queryUnload();
    // Without a reply the window stays open and nothing is sent; a later attempt to close asks
    // again.
    if (!reply) {
        e->ignore();
        return;
    }
    // From here on a further close event is accepted at once, without asking again and without a
    // second reply.
    m_closed = true;
    (void)common::sendDdeCommand(*reply);   // a failed link is passed over
    e->accept();
}

} // namespace equiplist
