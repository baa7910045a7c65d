// The commands of the 查询 menu and of the grid's right-click menus on the
// table of the current document window: quick filters, the filter and sort
// dialogs, hiding void records, refresh, the custom-query hand-over and the
// Excel analysis; and the connection of every menu item of this share.
#include "velk6/tablewindow/tablecommands.h"

#include "common/msgbox.h"
#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/formsel.h"
#include "velk6/tablewindow/formsor.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include <QAction>
#include <QFile>

namespace tablewindow {

TableCommands::TableCommands(GridWindows& windows) : m_host(windows.host()), m_windows(windows) {}

// The dialog pointers turn null when a dialog is deleted elsewhere, so deleting through them here
// cannot hit the same dialog twice.
TableCommands::~TableCommands()
{
    delete m_sel.data();
    delete m_sor.data();
}

// A closed dialog waits for its deletion: it no longer counts as open.
FormSel* TableCommands::formSel() const { return m_sel && m_sel->isOpen() ? m_sel.data() : nullptr; }
FormSor* TableCommands::formSor() const { return m_sor && m_sor->isOpen() ? m_sor.data() : nullptr; }

Form12* TableCommands::current() const { return m_windows.current(); }

// True means the command may go on. The commands that call it do so before they load a dialog or
// change a switch, so a refusal leaves everything as it was.
bool TableCommands::guard(const QString& operation) { return m_host.records().guardPendingEdit(operation) == 0; }

void TableCommands::tick(std::initializer_list<const char*> items, bool on)
{
    for (const char* name : items)
        if (QAction* a = m_host.action(QString::fromUtf8(name))) {
            // An action that is not checkable ignores setChecked, so this has to come first.
            a->setCheckable(true);
            a->setChecked(on);
        }
}

void TableCommands::setPanel(int panel, const QString& text)
{
    m_host.setPanelText(panel, text);
}

void TableCommands::connectMenus()
{
    // A second call does nothing; the flag is set before the first item is connected.
    if (m_connected)
        return;
    m_connected = true;
    // The handlers keep this object's address, so it has to live as long as the host can still run
    // them.
    auto on = [this](const QString& name, std::function<void()> handler) { m_host.setCommand(name, std::move(handler)); };
    // find: direction and mode of each item
    static constexpr int kFind[7][2] = {{0, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}, {-1, 2}, {1, 2}};
    // The item's index picks the row: item 3 runs findContent(-1, 1), item 6 findContent(1, 2).
    for (int i = 0; i < 7; ++i)
        on(QStringLiteral("qUery_光标定位(%1)").arg(i), [this, i] { findContent(kFind[i][0], kFind[i][1]); });
    on(QStringLiteral("RK_Cell_向上找"), [this] { findContent(-1, 0); });
    on(QStringLiteral("RK_Cell_向下找"), [this] { findContent(1, 0); });
    on(QStringLiteral("qUery_显示文档版本"), [this] { fileMsg(); });
    on(QStringLiteral("RK_Format_查看文档信息r"), [this] { fileMsg(); });
    for (int m = 0; m <= 3; ++m) {
        on(QStringLiteral("qUery_快速筛选(%1)").arg(m), [this, m] { quickFilter(m); });
        on(QStringLiteral("RK_Format_快速筛选r(%1)").arg(m), [this, m] { quickFilter(m); });
        // The cell menu is given modes 0 to 2 only, without the typed condition of mode 3.
        if (m < 3)
            on(QStringLiteral("RK_Cell_快速筛选(%1)").arg(m), [this, m] { quickFilter(m); });
    }
    on(QStringLiteral("qUery_筛选条件"), [this] { autoFilter(); });
    on(QStringLiteral("RK_Format_筛选条件r"), [this] { autoFilter(); });
    on(QStringLiteral("qUery_取消筛选"), [this] { cancelFilter(); });
    on(QStringLiteral("RK_Format_取消筛选r"), [this] { cancelFilter(); });
    on(QStringLiteral("qUery_高级筛选"), [this] { advancedFilter(); });
    on(QStringLiteral("RK_Format_高级筛选r"), [this] { advancedFilter(); });
    on(QStringLiteral("qUery_记录排序"), [this] { sortCommand(); });
    on(QStringLiteral("RK_Format_格式记录排序"), [this] { sortCommand(); });
    on(QStringLiteral("qUery_隐藏作废"), [this] { hideVoid(); });
    on(QStringLiteral("RK_Format_隐藏废记录"), [this] { hideVoid(); });
    // Only this item may also lay out the record listing again; the two right-click refreshes just
    // read the table anew.
    on(QStringLiteral("qUery_刷新记录"), [this] { refreshWithEntryBar(); });
    on(QStringLiteral("RK_Cell_cell刷新"), [this] { refresh(); });
    on(QStringLiteral("RK_Format_刷新"), [this] { refresh(); });
    on(QStringLiteral("qUery_自定义查询"), [this] { customQuery(); });
    for (int m = 1; m <= 3; ++m) {
        on(QStringLiteral("qUery_用Excel分析(%1)").arg(m), [this, m] { excelAnalysis(m); });
        on(QStringLiteral("RK_Format_用Excel分析r(%1)").arg(m), [this, m] { excelAnalysis(m); });
    }
    on(QStringLiteral("View_记录表行首显示"), [this] { scrollTracking(); });
    on(QStringLiteral("RK_Format_首列跟踪"), [this] { scrollTracking(); });
    on(QStringLiteral("View_改变记录表光标"), [this] { cursorStyle(); });
    for (int i = 0; i <= 2; ++i)
        on(QStringLiteral("View_splits(%1)").arg(i), [this, i] { splits(i); });
    on(QStringLiteral("qUery_计算信息"), [this] { recordInfo(); });
    on(QStringLiteral("View_记录信息"), [this] { recordInfo(); });
    on(QStringLiteral("RK_Format_计算信息r"), [this] { recordInfo(); });
}

// ---- quick filter ----------------------------------------------------------------------

void TableCommands::quickFilter(int mode)
{
    // Mode 0 filters on the current cell's value, 1 on a text the column must contain, 2 on one it
    // must not contain, and 3 takes a whole condition typed by the user. Modes 0 to 2 add to the
    // filter in force, mode 3 replaces it.
    Form12* w = current();
    if (!w || mode < 0 || mode > 3)
        return;
    const int k = w->slotNumber();
    const QString title = mode == 1 ? QStringLiteral("快速筛选包含")
                          : mode == 2 ? QStringLiteral("快速筛选排除")
                                      : QStringLiteral("快速筛选");
    if (mode == 3) {
        // The box starts with the filter in force. Filters built here begin with " And ", whose
        // five characters mid(5) cuts off: " And 罐号='12'" is offered as "罐号='12'".
        const QString answer = common::myMsgBox(w, QStringLiteral("请输入快速筛选条件"), title, -1, {}, {}, {}, {}, {},
                                                {}, {}, m_host.docTable().slot(k).userFilter.mid(5), true);
        // A lone null character ends the command with nothing changed, unlike an empty answer,
        // which goes on to remove the filter. The window is compared again because another one may
        // have become current while the box was open.
        if (answer == QString(QChar(0)) || w != current())
            return;
        const QString condition = answer.trimmed();
        // An empty condition removes the filter rather than leaving " And " alone.
        if (condition.isEmpty()) {
            cancelFilter();
            return;
        }
        // The old filter is not put in front: the user has just edited its text in the box, and
        // adding it would apply it twice.
        applyQuickFilter(*w, QStringLiteral(" And ") + condition, title);
        return;
    }
    const int col = m_host.focus().currentColumn;
    // A column outside the list gives an empty name, and the command stops there instead of
    // building a condition without a column.
    const QString name = w->DataGrid1->model()->columnNames().value(col);
    if (name.isEmpty())
        return;
    const QString value = w->DataGrid1->cellText(0, col);
    const bool time = name.contains(QStringLiteral("时间"));
    QString compared = value;
    if (mode != 0) {
        const QString prompt = mode == 1 ? QStringLiteral("请输入筛选条件，要含有的内容：")
                                         : QStringLiteral("请输入筛选条件，要排除的内容：");
        const QString answer = common::myMsgBox(w, prompt, title, -1, {}, {}, {}, {}, {}, {}, {}, value, true);
        // An empty text ends the command here; in mode 1 it would otherwise become '%%', a pattern
        // that narrows nothing by content.
        if (answer == QString(QChar(0)) || answer.isEmpty() || w != current())
            return;
        compared = answer;
    }
    // The value goes through the window's quoting: a ' in a cell is doubled,
    // and a time value must be a date.
    std::optional<QString> literal;
    if (time)
        literal = sqlLiteral(compared, Delimiter::Hash);
    else
        literal = quoted(mode == 0 ? compared : u'%' + compared + u'%');
    // Only a time column can get here, when its text is no date; quoted gives a string for
    // whatever text it gets.
    if (!literal) {
        common::myMsgBox(w, QStringLiteral("筛选条件无效：") + name + QStringLiteral("不能按“") + compared
                                + QStringLiteral("”筛选。"),
                         title, common::Exclamation, QStringLiteral("知道了"));
        return;
    }
    const QString op = mode == 0 ? QStringLiteral("=") : mode == 1 ? QStringLiteral(" like ") : QStringLiteral(" not like ");
    // With " And 罐号='12'" in force, mode 1 and the text 3 on column 船名 give " And 罐号='12' And 船名
    // like '%3%'", so repeated quick filters narrow the rows step by step.
    applyQuickFilter(*w, m_host.docTable().slot(k).userFilter + QStringLiteral(" And ") + name + op + *literal, title);
}

void TableCommands::applyQuickFilter(Form12& w, const QString& filter, const QString& title)
{
    // A reference into the document table: the filter has to be stored there before the requery,
    // and a failed requery restores the previous one in the same place.
    documents::DocSlot& s = m_host.docTable().slot(w.slotNumber());
    const QString previous = s.userFilter;
    s.userFilter = filter;
    // A filter the query cannot run is told and taken back: the grid keeps
    // its rows, and the caption names the filter they were read with.
    if (w.requeryTableOrTell(title) != 0) {
        s.userFilter = previous;
        // The caption is made again after the old filter is back; done earlier it would still see
        // the refused one.
        w.tableView().sortCaption();
    }
}

void TableCommands::cancelFilter()
{
    m_host.services().grid->cancelFilter();
}

// ---- the dialogs ----------------------------------------------------------------------

namespace {
// The dialog, loaded when it is not open yet; false when it cannot load.
template <class Dialog>
bool loaded(QPointer<Dialog>& dialog, GridWindows& windows)
{
    if (dialog && dialog->isOpen())
        return true;
    // A closed dialog still waiting for its deletion is not reused; the pointer simply moves on to
    // the new one.
    dialog = new Dialog(windows);
    if (dialog->load())
        return true;
    // Deleting the dialog also clears the pointer, so formSel or formSor reports no dialog and the
    // next command tries afresh.
    delete dialog.data();
    return false;
}
} // namespace

void TableCommands::autoFilter()
{
    // The order matters: without a window nothing is asked, and a refused guard loads no dialog. A
    // dialog that is already open is shown again as it is.
    if (current() && guard(QStringLiteral("自动筛选")) && loaded(m_sel, m_windows))
        m_sel->showUp();
}

void TableCommands::advancedFilter()
{
    Form12* w = current();
    if (!w || !guard(QStringLiteral("高级筛选")) || !loaded(m_sel, m_windows))
        return;
    // currentTable can be negative, as highlightLastEdit opens views with a negated number; the
    // absolute value picks the stored filter state of the same table either way.
    const int kind = qAbs(m_host.docTable().slot(w->slotNumber()).currentTable);
    m_sel->openAdvanced(filterStatePart(m_host.options().text(velk6::textTableFilterState), 2, kind));
    m_sel->showUp();
}

void TableCommands::sortCommand()
{
    if (current() && guard(QStringLiteral("排序")) && loaded(m_sor, m_windows))
        m_sor->showUp();
}

// ---- void records, refresh ---------------------------------------------------------------

void TableCommands::hideVoid()
{
    if (!current() || !guard(QStringLiteral("隐藏作废的记录")))
        return;
    // A reference to the option itself, so each change of hide below is at once a change of the
    // setting.
    bool& hide = m_host.options().flag(velk6::flagHideVoid);
    hide = !hide;
    tick({"qUery_隐藏作废", "RK_Format_隐藏废记录"}, hide);
    // The switch, the check marks and this condition change together, and before the requery, so
    // that the rows are read under the new setting.
    m_host.options().voidFilter = hide ? QStringLiteral(" and not ★ like '%作废%'") : QString();
    // The window is asked for again after the guard. If none is current any more, nothing is read
    // and the new setting stays.
    if (Form12* w = current(); w && w->requeryTableOrTell(QStringLiteral("隐藏作废的记录")) != 0) {
        // The rows shown are still those read before: the switch goes back with them.
        hide = !hide;
        tick({"qUery_隐藏作废", "RK_Format_隐藏废记录"}, hide);
        m_host.options().voidFilter = hide ? QStringLiteral(" and not ★ like '%作废%'") : QString();
    }
}

void TableCommands::refreshWithEntryBar()
{
    Form12* w = current();
    if (!w)
        return;
    const QAction* shown = m_host.action(QStringLiteral("View_记录清单"));
    // The listing is left alone when it is not shown or while its lock is held; the table itself
    // is read again in either case.
    if (shown && shown->isChecked() && !m_host.listing().lock.isLocked()) {
        // The flag is up just for the layout call and has to come down after it, or the listing
        // would count as being rebuilt from then on.
        m_host.listing().listingRebuilding = true;
        m_host.services().entryBar->layoutListing(4, false, false);
        m_host.listing().listingRebuilding = false;
    }
    // The result is not needed: there is no setting to take back here, and the call tells a
    // failure itself.
    w->requeryTableOrTell(QStringLiteral("刷新"));
}

void TableCommands::refresh()
{
    if (Form12* w = current())
        w->requeryTableOrTell(QStringLiteral("刷新"));
}

// ---- hand-over and analysis -----------------------------------------------------------------

void TableCommands::customQuery()
{
    Form12* w = current();
    if (!w)
        return;
    const documents::DocSlot& s = m_host.docTable().slot(w->slotNumber());
    const QString path = m_host.state().programFolder + QStringLiteral("/usercdf.tmp");
    const QString crlf = QStringLiteral("\r\n");
    int unmappable = 0;
    // Two lines, the work path and then the document's full path, each ended by CR LF. The count
    // of characters that GBK lacks is checked before anything is written.
    const QByteArray bytes = text::toGbk(QString(s.workPath + crlf + s.fullPath + crlf), &unmappable);
    // A path GBK cannot hold would reach the query program as another path.
    if (unmappable > 0) {
        common::myMsgBox(w, QStringLiteral("文档路径含有GBK编码不能表示的字符，不能交给自定义查询：") + QChar(10) + s.fullPath,
                         QStringLiteral("自定义查询"), common::Critical, QStringLiteral("知道了"));
        return;
    }
    QString error;
    // The file is replaced as a whole, so a failed write leaves no half-written paths behind, and
    // the tool is not started then.
    if (!text::replaceFileAtomically(path, bytes, &error)) {
        common::myMsgBox(w, QStringLiteral("不能写入：") + path + QChar(10) + error, QStringLiteral("自定义查询"),
                         common::Critical, QStringLiteral("知道了"));
        return;
    }
    // Started last, because the paths reach the tool through the file written above.
    m_host.runTool(QStringLiteral("自定义查询"), velk6::toolSqlbench, QString());
}

void TableCommands::excelAnalysis(int mode)
{
    Form12* w = current();
    if (!w || mode < 1 || mode > 3)
        return;
    const QString temp = m_host.state().programFolder + QStringLiteral("/temp.xlsx");
    // An earlier export is removed before saving to the same name; a missing file is no error, so
    // the result is not looked at.
    QFile::remove(temp);
    if (mode == 2)
        w->updateCurrentID();
    m_host.records().saveDocumentAs(temp, mode);
}

// ---- the dialogs' stateFlags ----------------------------------------------------------------

TableDialogServices::TableDialogServices(std::unique_ptr<velk6::DialogServices> inner, TableCommands& commands)
    : m_inner(std::move(inner)), m_commands(commands)
{
}

QWidget* TableDialogServices::dialog(documents::StateFlag flag) const
{
    // For these two flags the answer is null once the dialog is closed, even if it is not deleted
    // yet; other flags go to the wrapped services.
    if (flag == documents::FilterDialog)
        return m_commands.formSel();
    if (flag == documents::SortDialog)
        return m_commands.formSor();
    return m_inner->dialog(flag);
}

void TableDialogServices::closeDialog(documents::StateFlag flag)
{
    // The casts give both branches the common type QWidget, which the conditional operator needs
    // for two different dialog classes.
    QWidget* d = flag == documents::FilterDialog ? static_cast<QWidget*>(m_commands.formSel())
                 : flag == documents::SortDialog ? static_cast<QWidget*>(m_commands.formSor())
                                                 : nullptr;
    // The filter and sort flags end here even when their dialog is not open, so the wrapped
    // services are not asked to close a dialog they do not hold.
    if (flag == documents::FilterDialog || flag == documents::SortDialog) {
        if (d)
            d->close();
        return;
    }
    m_inner->closeDialog(flag);
}

} // namespace tablewindow
