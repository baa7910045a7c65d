// The commands of the entry bar's menus: the 录入栏设置 submenu of 视图, the
// two entry-bar items of 编辑, and the pop-up menu 录入栏右键, whose items run
// the same procedures as their menu twins.
#include "velk6/entrybar/entrybar.h"

#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrybarfunctions.h"
#include "velk6/entrybar/entrybarhost.h"
#include "velk6/entrybar/entrybarstate.h"

#include "velk6/computation/appcalculation.h"
#include "velk6/computation/computationhost.h"
#include "velk6/computation/customfunctions.h"
#include "velk6/program/docslot.h"
#include "velk6/program/optionstore.h"
#include "velk6/program/shellstate.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "platform/winui/widgets/balloontip.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace velk6::entrybar {

namespace {

constexpr int kError = 16;
constexpr int kYesNo = 52;

// Written with a parenthesis, u8("…") calls this function; u8"…" without one would be a prefixed
// literal instead. The bytes have to reach fromUtf8 as UTF-8, since menu items and fields are
// found by comparing these Chinese names exactly.
QString u8(const char* s) { return QString::fromUtf8(s); }

// A menu item and its pop-up twin run one procedure.
struct Twin {
    // Both members are object names of menu items, handed to setCommand as they stand.
    const char* menu;
    const char* popup;
};

} // namespace

// May be called repeatedly. Until the cell events are installed and the main window exists it
// returns without setting the flag, so a later call tries again; once connected, further calls do
// nothing.
void EntryBar::connectCellCommands()
{
    if (m_cellCommandsConnected || !m_router.hasEvents() || !m_host.mainWindow())
        return;
    m_cellCommandsConnected = true;
    // The callbacks hold the member router and ask it for its events at each click, so they do not
    // keep the events object that was installed at connection time. They need the bar to outlive
    // the menus' use of them.
    EntryCellRouter& r = m_router;
    m_host.setCommand(u8("View_自动分组"), [&r] { r.events().View_自动分组_Click(); });
    for (int i = 0; i < 5; ++i)
        m_host.setCommand(u8("View_列表分组(%1)").arg(i), [&r, i] { r.events().View_列表分组_Click(i); });
    m_host.setCommand(u8("View_列表排序"), [&r] { r.events().View_列表排序_Click(); });
    m_host.setCommand(u8("RK_分组右键_命名"), [&r] { r.events().RK_分组右键_命名_Click(); });
    if (QMenu* sub = m_host.menu(u8("View_下拉列表设置")))
        QObject::connect(sub, &QMenu::aboutToShow, sub, [&r] { r.events().View_下拉列表设置_Click(); });
}

// The cell commands come before the guard on purpose: a second call can still connect them when
// the cell events were installed after the first. The guard keeps aboutToShow from being connected
// twice, which would run addListLoad twice per opening.
void EntryBar::connectMenu()
{
    connectCellCommands();
    if (m_menusConnected)
        return;
    m_menusConnected = true;
    // One procedure is set on both items, so menu and pop-up cannot drift apart in what they do.
    auto both = [&](Twin t, std::function<void()> run) {
        m_host.setCommand(u8(t.menu), run);
        m_host.setCommand(u8(t.popup), run);
    };
    // The numbers 1, 2 and 3 pass unchanged through setListingShape to layoutListing as its mode.
    both({"View_行数设定", "RK_Listing_行数设定r"}, [this] { setListingShape(1); });
    both({"View_列数设定", "RK_Listing_列数设定r"}, [this] { setListingShape(2); });
    both({"View_清单样式", "RK_Listing_清单样式r"}, [this] { setListingShape(3); });
    both({"View_显示无名项", "RK_Listing_显示无名项r"}, [this] { fullGridCommand(); });
    both({"View_宽度倍数", "RK_Listing_宽度倍数r"}, [this] { itemWidthCommand(); });
    both({"View_插入一行", "RK_Listing_插入一行r"}, [this] { reshape(Reshape::InsertRow); });
    both({"View_插入一列", "RK_Listing_插入一列r"}, [this] { reshape(Reshape::InsertColumn); });
    both({"View_插入一项", "RK_Listing_插入一项r"}, [this] { reshape(Reshape::InsertInRow); });
    both({"View_插入一项列", "RK_Listing_插入一项列r"}, [this] { reshape(Reshape::InsertInColumn); });
    both({"View_删除一行", "RK_Listing_删除一行r"}, [this] { reshape(Reshape::DeleteRow); });
    both({"View_删除一列", "RK_Listing_删除一列r"}, [this] { reshape(Reshape::DeleteColumn); });
    both({"View_删除一项", "RK_Listing_删除一项r"}, [this] { reshape(Reshape::DeleteInRow); });
    // The pop-up name cannot be derived from the menu name: here 一项列 stands against 一列项, and 刷新清单
    // below ends in a capital R. Both have to be spelled as the menus have them.
    both({"View_删除一项列", "RK_Listing_删除一列项r"}, [this] { reshape(Reshape::DeleteInColumn); });
    // cancelListingItem returns no result, so the refresh follows even when the user chose to keep
    // the item.
    both({"View_取消项目", "RK_Listing_清除内容r"}, [this] {
        cancelListingItem(m_host.focus().currentItem, false);
        refreshCommand();
    });
    both({"View_插入函数", "RK_Listing_插入函数r"}, [this] { insertFunctionCommand(); });
    both({"View_函数命名", "RK_Listing_函数命名r"}, [this] { nameFunctionCommand(); });
    both({"View_刷新清单", "RK_Listing_刷新清单R"}, [this] { refreshCommand(); });
    both({"View_锁定清单", "RK_Listing_锁定清单"}, [this] { lockToggle(); });
    both({"View_清单字号", "RK_Listing_清单字号r"}, [this] { fontSizeCommand(); });
    both({"View_焦点填空", "RK_Listing_焦点填空"}, [this] { enterFillToggle(); });
    both({"View_切换输入输出属性", "RK_Listing_切换IOr"}, [this] { switchListingIO(); });
    m_host.setCommand(u8("Edit_切换编辑器"), [this] { changeEditter(); });
    // Opening either menu updates both field lists, because addListLoad works on the pair.
    for (const char* name : {"View_清单项目设置", "RK_Listing_清单设置"})
        if (QMenu* m = m_host.menu(u8(name)))
            QObject::connect(m, &QMenu::aboutToShow, m, [this] { addListLoad(); });
    // Entry 0 is expected to exist already and gets its command once, here. The entries from 1 up
    // are made, with their commands, in addListLoad.
    for (const char* name : {"View_添加子项(0)", "RK_Listing_添加子项r(0)"})
        m_host.setCommand(u8(name), [this] { addListingItem(0, m_host.focus().currentItem, 0); });
}

// ---- the field menus of 设立 ---------------------------------------------------------------------

void EntryBar::addListLoad()
{
    // Index 0 is the View menu and index 1 the pop-up throughout this method. The field entries
    // are rebuilt only when needed, while the greying at the end runs on each opening.
    QMenu* menus[2] = {m_host.menu(u8("View_添加项目")), m_host.menu(u8("RK_Listing_添加内容r"))};
    const QString names[2] = {u8("View_添加子项(%1)"), u8("RK_Listing_添加子项r(%1)")};
    auto itemOf = [&](int m, int i) { return m_host.action(names[m].arg(i)); };
    // Counts the entries made earlier by looking up their names until one is missing: with (1) to
    // (12) present the search stops at 13 and loaded is 12. This relies on the numbering having no
    // gap.
    int loaded = 0;
    while (itemOf(0, loaded + 1))
        ++loaded;
    // A rebuild needs an open window and either another table kind than last time or no entries
    // yet. Otherwise the existing entries are kept and only their greying changes.
    if (m_host.services().documents->stateFlag(documents::WindowOpen) && (kind() != m_fieldMenuKind || loaded == 0)) {
        m_fieldMenuKind = kind();
        // Deleting a QAction also takes it out of its menu, and deleting a null pointer is
        // harmless, so an entry missing from the pop-up does no damage.
        for (int m = 0; m < 2; ++m)
            for (int i = 1; i <= loaded; ++i)
                delete itemOf(m, i);
        const QStringList cols = columns();
        if (!cols.isEmpty()) {
            for (int m = 0; m < 2; ++m)
                if (QAction* zero = itemOf(m, 0))
                    zero->setText(QStringLiteral("00:") + cols[0]);
            // Column 0 belongs to the fixed entry. With 10 columns, kind 0 gets entries 1 to 9,
            // while the other kinds get 1 to 7 and leave out the last two columns. When n is below
            // 1 no entry is made.
            const int n = kind() == 0 ? int(cols.size()) - 1 : int(cols.size()) - 3;
            for (int i = 1; i <= n; ++i) {
                for (int m = 0; m < 2; ++m) {
                    if (!menus[m])
                        continue;
                    // Column 7 reads "07:" and then the field name. The greying below strips this
                    // three-character prefix, so the two must change together.
                    QAction* a = menus[m]->addAction(QStringLiteral("%1:").arg(i, 2, 10, QLatin1Char('0')) + cols[i]);
                    // The object name is what lets itemOf find the entry again, for the greying
                    // below and for the deletion at the next rebuild.
                    a->setObjectName(names[m].arg(i));
                    // The current item is read when the entry is chosen, not when the menu is
                    // built.
                    m_host.setCommand(a, [this, i] { addListingItem(i, m_host.focus().currentItem, 0); });
                }
            }
        }
    }
    // The fields that already stand in the bar are greyed.
    QString shown = QStringLiteral(" ");
    // Each caption is enclosed in spaces so that only whole names match: " 罐号 液位_m " contains "
    // 液位_m " but not " 液位 ".
    for (const QString& c : captions())
        shown += c + u' ';
    // The View menu decides how far the loop runs; a missing pop-up twin is simply passed over.
    for (int i = 0;; ++i) {
        QAction* a = itemOf(0, i);
        if (!a)
            break;
        const bool standing = shown.contains(u' ' + a->text().mid(3) + u' ');
        a->setEnabled(!standing);
        if (QAction* twin = itemOf(1, i))
            twin->setEnabled(!standing);
    }
}

// ---- adding, removing, reshaping -----------------------------------------------------------------

void EntryBar::addListingItem(int column, int item, int span)
{
    if (refuseLocked(u8("添加项目")))
        return;
    // Without an active window the slot is 0 and there is no record set, so the next test ends the
    // command quietly. That test also keeps out item 0 and columns beyond the record set.
    const int s = slot();
    db::Recordset* rs = s > 0 ? m_host.services().grid->recordSet(s) : nullptr;
    if (!rs || !rs->isOpen() || item < 1 || item > state().itemCount() || column < 0 || column >= rs->fieldCount())
        return;
    const QString name = rs->field(column).name();
    // Before the first or after the last record there is no current row to read, so the item gets
    // its caption with an empty text.
    const QString value = rs->eof() || rs->bof() ? QString() : rs->text(column);
    state().itemSpans[item] = span;
    if (QLabel* l = items().label(item))
        l->setText(name);
    if (QLineEdit* t = items().text(item)) {
        // The limit is raised before the text is set, because QLineEdit cuts a text to its current
        // maximum and the cell may still carry the limit of its former field.
        t->setMaxLength(65535);
        t->setText(value);
    }
    bindListingItem(true, name, item);
    const documents::DocSlot& d = m_host.docTable().slot(s);
    refreshListing(d.tableName, d.currentTable);
    documentChanged();
    m_host.refreshCommands();
    // The vessel the item names is looked up for the checks and tips.
    if (name == u8("罐号")) {
        // Without a current record, or with a time that does not convert, the date becomes an
        // empty string, which tankVolume takes as today. The pattern writes month and day without
        // leading zeros.
        const QVariant time = rs->eof() || rs->bof() ? QVariant() : rs->value(u8("时间"));
        tankVolume(1, value, time.toDateTime().date().toString(QStringLiteral("yyyy-M-d")));
    } else if (name == u8("表号／舱号")) {
        // This field's cell takes the button colour as its background; only the Base role changes,
        // the rest of its palette stays.
        if (QLineEdit* t = items().text(item)) {
            QPalette p = t->palette();
            p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
            t->setPalette(p);
        }
        tankVolume(2, value, QString());
    }
    m_host.options().optionsChanged = true;
}

// Empties an item but keeps its controls in place. The argument quiet skips the first question
// only: deleting a custom function is still confirmed.
void EntryBar::cancelListingItem(int item, bool quiet)
{
    if (refuseLocked(u8("取缔项")))
        return;
    QLabel* label = items().label(item);
    QLineEdit* box = items().text(item);
    if (item < 1 || !label || !box)
        return;
    const QString caption = label->text();
    const QString title = u8("取缔项");
    // The answer comes back as text, and only "6" goes on. Any other result leaves the item as it
    // was.
    if (!quiet && common::myMsgBox(owner(), u8("取消《") + caption + u8("》在录入栏中的显示？"), title, kYesNo, {}, {},
                                   {}, {}, {}, u8("取消显示 &Y"), u8("维持原样 &N")) != QLatin1String("6"))
        return;
    // The balloon tip that belongs to the field goes with it.
    static const QHash<QString, int> tips{{u8("浮顶"), 5}, {u8("罐号"), 4}, {u8("油温_℃"), 2},
                                          {u8("明水高_m"), 1}, {u8("液位_m"), 0}};
    // The bound field, not the caption, selects the balloon. Index 0 is a real balloon, so -1
    // stands for a field without one.
    if (const int tip = tips.value(state().itemFields.value(item), -1); tip >= 0)
        if (winui::BalloonTip* b = m_host.controls().balloonTips[std::size_t(tip)])
            b->Destroy();
    // A bracket in the caption marks a custom function, whose formula is held in the box's tool
    // tip. Both are needed for the question and for emptyFunction, so this has to run before the
    // caption and tips are cleared below.
    if (caption.contains(u'[')) {
        if (common::myMsgBox(owner(),
                             u8("函数") + caption + u8("将被彻底删除，函数式如下：\n") + box->toolTip() + u8("\n\n删除吗？"),
                             title, kYesNo, {}, {}, {}, {}, {}, u8("删除 &Y"), u8("保留 &N")) != QLatin1String("6"))
            return;
        functionItems().emptyFunction(item, caption);
    }
    // An empty field name removes the item's binding.
    bindListingItem(true, QString(), item);
    documentChanged();
    label->clear();
    label->setToolTip(QString());
    box->clear();
    box->setToolTip(QString());
    m_host.refreshCommands();
    m_host.options().optionsChanged = true;
}

// The rebuilding flag is raised for the whole change and must be lowered on every way out, so no
// return belongs between the two assignments. Only a positive result from layoutListing is bound
// and marks the document as changed.
void EntryBar::setListingShape(int mode)
{
    if (refuseLocked(u8("修改")))
        return;
    EntryBarState& st = state();
    st.listingRebuilding = true;
    const int n = layoutListing(mode, false, false);
    if (n > 0) {
        bindListingItem(true, QString(), 0);
        documentChanged();
    }
    st.listingRebuilding = false;
}

// Runs one of the listing edits on the bar's state, then binds the item it reports and lays the
// bar out anew. The current item and the captions are read beforehand, as the edit needs them as
// they stood.
void EntryBar::reshape(Reshape op)
{
    if (refuseLocked(u8("修改")))
        return;
    EntryBarState& st = state();
    const int p = m_host.focus().currentItem;
    const QStringList caps = captions();
    const Questions ask = questions();
    FunctionItems& f = functionItems();
    EditResult r;
    switch (op) {
    case Reshape::InsertRow: r = insertListingRow(st, p, caps, ask, f); break;
    case Reshape::InsertColumn: r = insertListingColumn(st, p, caps, ask, f); break;
    case Reshape::InsertInRow: r = insertListingItem(st, p, false, caps, ask, f); break;
    case Reshape::InsertInColumn: r = insertListingItem(st, p, true, caps, ask, f); break;
    case Reshape::DeleteRow: r = deleteListingRow(st, p, caps, ask, f); break;
    case Reshape::DeleteColumn: r = inputBarDeleteColumn(st, p, caps, ask, f); break;
    case Reshape::DeleteInRow: r = deleteListingItem(st, p, false, caps, ask, f); break;
    case Reshape::DeleteInColumn: r = deleteListingItem(st, p, true, caps, ask, f); break;
    }
    // An edit that was not carried out ends here, with no binding, layout or change mark.
    if (!r.done)
        return;
    st.listingRebuilding = true;
    bindListingItem(true, r.bindField, r.bindItem);
    layoutListing(4, false, false);
    st.listingRebuilding = false;
    // The window's own copy of the options follows, so that activating it
    // again does not bring the earlier layout back.
    documentChanged();
}

// ---- the commands without another home ----------------------------------------------------------

void EntryBar::fontSizeCommand()
{
    if (refuseLocked(u8("修改录入栏字号")))
        return;
    // This is a reference into the options, so each assignment to it is stored at once. The
    // padding therefore remains even when the user cancels.
    QString& sizes = m_host.options().optionTexts[listingFontSizesOption];
    sizes = paddedFontSizes(sizes);
    const int k = kind();
    const float now = listingFontSize(sizes, k);
    const QString answer = common::msgDialogLog(
        owner(), u8("请输入录入栏、编辑栏、状态栏等字体的磅值\n(参考：14=四号字,10.5=五号字,9=小五号字)"), u8("修改字号"),
        QString::number(now), true);
    // Both an empty answer and a string of one null character end the command; the second is not
    // empty to Qt and needs its own test.
    if (answer.isEmpty() || answer == QString(QChar(0)))
        return;
    const float v = fontSizeAnswer(answer, questions());
    // A result of zero or less means there is no usable size, and the stored one stays.
    if (v <= 0)
        return;
    sizes = fontSizesWith(sizes, k, v);
    EntryBarState& st = state();
    st.listingRebuilding = true;
    // Mode 5 is laid out first; mode 4 follows only when the bar is unlocked and the record
    // listing is switched on.
    layoutListing(5, false, false);
    if (!locked() && m_host.action(u8("View_记录清单"))->isChecked())
        layoutListing(4, false, false);
    // Only the look changes: a view that cannot be read again keeps its rows.
    (void)m_host.services().grid->requeryTable();
    st.listingRebuilding = false;
    documentChanged();
}

void EntryBar::fullGridCommand()
{
    if (refuseLocked(u8("修改网格"))) {
        // The triggered item toggled its own mark: the refresh's mark stands.
        const bool full = parseListingLayout(m_host.options().optionTexts[std::size_t(listingLayoutOption(kind()))]).fullGrid();
        // setChecked raises toggled but not triggered, so restoring the mark does not count as
        // another click.
        for (const char* name : {"View_显示无名项", "RK_Listing_显示无名项r"})
            if (QAction* a = m_host.action(u8(name)))
                a->setChecked(full);
        return;
    }
    const int s = slot();
    if (s <= 0)
        return;
    // The layout text ends in z and the grid flag. The new flag replaces all that follows the
    // first z: "abcz0" becomes "abcz-1" when the grid was off, and a text without z gets one
    // appended. Nothing may be stored behind this flag.
    QString& layout = m_host.options().optionTexts[std::size_t(listingLayoutOption(kind()))];
    const bool on = parseListingLayout(layout).fullGrid();
    const qsizetype z = layout.indexOf(u'z');
    layout = (z >= 0 ? layout.left(z + 1) : layout + u'z') + (on ? QStringLiteral("0") : QStringLiteral("-1"));
    refreshListing(m_host.docTable().slot(s).tableName, m_host.docTable().slot(s).currentTable);
    m_host.services().grid->viewG2m(s);
}

// The stored span is the width less one: a span of 2 is offered as 3.
void EntryBar::itemWidthCommand()
{
    if (refuseLocked(u8("修改宽度")))
        return;
    EntryBarState& st = state();
    const int item = m_host.focus().currentItem;
    if (item < 1 || item > st.itemCount())
        return;
    const QString answer =
        common::msgDialogLog(owner(), u8("改变这个录入项宽度\n请输入一位正整数(1 - 9)："), u8("录入项宽度设定"),
                             QString::number(st.itemSpans.value(item) + 1), true);
    // A negative span means the answer was not accepted; the check must precede the store below.
    const int span = itemWidthSpan(st, item, answer, captions(), questions());
    if (span < 0)
        return;
    st.itemSpans[item] = span;
    bindListingItem(true, st.itemFields.value(item), item);
    st.listingRebuilding = true;
    layoutListing(4, false, false);
    st.listingRebuilding = false;
    documentChanged();
}

// Lays the bar out again from the present state. Unlike the editing commands it does not mark the
// document as changed.
void EntryBar::refreshCommand()
{
    if (refuseLocked(u8("刷新")))
        return;
    EntryBarState& st = state();
    st.listingRebuilding = true;
    layoutListing(4, false, false);
    st.listingRebuilding = false;
}

void EntryBar::insertFunctionCommand()
{
    if (refuseLocked(u8("插入函数")))
        return;
    const int item = m_host.focus().currentItem;
    if (!items().text(item))
        return;
    // The cell gets the focus first; then its own key handler is called with key code 187 and no
    // modifiers, so the menu starts a function along the same path as typing.
    focusCell(item);
    int key = 187;
    m_router.events().Text1_KeyDown(item, key, 0);
}

// Does not ask for the lock, unlike the command that inserts a function. The item's caption and
// the formula in its tool tip are handed over as the starting values.
void EntryBar::nameFunctionCommand()
{
    const int item = m_host.focus().currentItem;
    auto* host = m_host.computation();
    if (!host || !host->functions() || !items().label(item))
        return;
    host->functions()->myFunSet(true, item, items().label(item)->text(), items().text(item)->toolTip(), QString());
}

void EntryBar::switchListingIO()
{
    if (refuseLocked(u8("切换输入/输出属性")))
        return;
    const EntryBarState& st = state();
    const int item = m_host.focus().currentItem;
    // Looks for the scheme row that occupies the current item: if fieldSlots holds 7 at position 4
    // and item 7 is current, row becomes 4. Values below 1 mean an unplaced field and cannot
    // match.
    int row = -1;
    for (int r = 0; r <= 13 && row < 0; ++r)
        if (st.fieldSlots.value(r) >= 1 && st.fieldSlots.value(r) == item)
            row = r;
    if (row < 0) {
        common::myMsgBox(owner(), u8("红色、绿色数据的输入/输出属性无法改变！\n红色输出，绿色输入。"), u8(" 切换 I/O"), kError,
                         u8("知道了"));
        return;
    }
    OptionStore& o = m_host.options();
    // This element holds the lock of the current record's method; while it is set, the
    // input/output property may not change.
    if (o.schemeMethods[std::size_t(OptionStore::element(21, 0))]) {
        common::myMsgBox(owner(), u8("当前记录的算法已锁定！若要改变I/O属性，请到菜单“工具-选项”中解锁。"), u8("切换 I/O"),
                         kError, u8("知道了"));
        return;
    }
    if (QLabel* label = items().label(item)) {
        // The present caption colour decides the new one, and the option flag below is flipped
        // separately. The two must therefore agree before the command runs.
        const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
        QPalette p = label->palette();
        const bool wasGrey = p.color(QPalette::WindowText) == grey;
        p.setColor(QPalette::WindowText, wasGrey ? QApplication::palette().color(QPalette::WindowText) : grey);
        label->setPalette(p);
    }
    bool& flag = o.schemeInputs[std::size_t(OptionStore::element(row, 0))];
    flag = !flag;
    // The flag is flipped and the change noted before checkPresetScheme runs, so that the check
    // meets the new setting.
    m_host.state().schemeChanged = true;
    if (auto* host = m_host.computation())
        host->calculation().checkPresetScheme(0);
}

// Both marks are set from the option after it is flipped, which keeps the menu item and its pop-up
// twin equal whichever one was clicked.
void EntryBar::enterFillToggle()
{
    bool& on = m_host.options().optionFlags[std::size_t(flagEnterFills)];
    on = !on;
    for (const char* name : {"View_焦点填空", "RK_Listing_焦点填空"})
        if (QAction* a = m_host.action(u8(name)))
            a->setChecked(on);
    // The fill keeps no reading of the document open while it is off.
    if (!on && m_host.services().editing)
        m_host.services().editing->closeFillConnection();
}

} // namespace velk6::entrybar
