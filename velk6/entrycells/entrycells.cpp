#include "velk6/entrycells/entrycells.h"

#include "velk6/entrycells/filingchecks.h"

#include "velk6/computation/vesselstate.h"

#include "common/msgbox.h"
#include "platform/db/jetvalue.h"
#include "platform/db/recordtables.h"
#include "platform/text/gbk.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"
#include "platform/text/vbformat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <QScopedValueRollback>

#include <utility>
#include <vector>

namespace velk6::entrycells {

namespace {

const QString kLf = QStringLiteral("\n");
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

QString levelWarning() { return QStringLiteral("液位的单位应为“米”"); }

QString unfiledTankNote(const QString& tank)
{
    if (tank.trimmed().isEmpty())
        return QStringLiteral("未填罐号，没有罐高可以核对液位。");
    return QStringLiteral("罐号“") + tank.trimmed() + QStringLiteral("”没有备案的容积表，没有罐高可以核对液位。");
}

QString goneRecordMessage()
{
    return QStringLiteral("该记录已被其他程序删除，录入内容无法写入文档。") + kLf + QStringLiteral("请按 Esc 键放弃修改。");
}

void errorBox(EntryCellHost& h, const QString& text, const QString& title)
{
    common::myMsgBox(h.owner(), text, title, common::Critical, QStringLiteral("知道了"));
}

// The characters a clerk types on while a box of a leave is up (the box
// came as the focus went on to the next cell): the box does not take them,
// and they reach the cell that has the focus once the box is closed. Enter,
// Esc, the space bar and keys with Ctrl or Alt still answer the box.
class TypedAhead : public QObject {
public:
    explicit TypedAhead(QWidget* window) : m_window(window)
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~TypedAhead() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    TypedAhead(const TypedAhead&) = delete;
    TypedAhead& operator=(const TypedAhead&) = delete;

    void replay()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        QWidget* target = m_window ? m_window->focusWidget() : nullptr;
        for (const Key& k : std::exchange(m_keys, {})) {
            if (!target)
                return;
            QKeyEvent down(QEvent::KeyPress, k.key, k.modifiers, k.text);
            QKeyEvent up(QEvent::KeyRelease, k.key, k.modifiers, k.text);
            QCoreApplication::sendEvent(target, &down);
            QCoreApplication::sendEvent(target, &up);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* box = QApplication::activeModalWidget();
        if (!w || !box || box == m_window || (w != box && !box->isAncestorOf(w)))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if ((key->modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier) != Qt::NoModifier || text.isEmpty()
            || !text.at(0).isPrint() || text.at(0).isSpace())
            return false;
        if (event->type() == QEvent::KeyPress)
            m_keys.push_back({key->key(), key->modifiers(), text});
        return true;
    }

private:
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    QPointer<QWidget> m_window;
    std::vector<Key> m_keys;
};

// A box of a leave: the keys typed on meanwhile are kept for the next cell.
template<typename Box>
void leaveBox(EntryCellHost& h, Box&& box)
{
    TypedAhead typed(h.owner() ? h.owner()->window() : nullptr);
    box();
    typed.replay();
}

// A box about the cell that keeps the focus: the keys typed on meanwhile are
// dropped, so that nothing is appended to what the box is about.
template<typename Box>
void cellBox(EntryCellHost& h, Box&& box)
{
    TypedAhead typed(h.owner() ? h.owner()->window() : nullptr);
    box();
}

// A time text typed into a cell that reads whole as a date and time; a
// plain number (a day count) is taken only when the cell is left or Enter
// confirms it.
bool typedTime(const QString& s)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?[0-9]*\\.?[0-9]*\\s*$"));
    return !s.trimmed().isEmpty() && !number.match(s).hasMatch() && text::isDate(s);
}

QString dateOf(const QString& s)
{
    const auto dt = text::parseDate(s);
    return dt ? text::formatDate(*dt, u"yyyy-m-d") : QString();
}

// A unit or filing check of a typed value: Val of the text above the limit.
// A text beyond the range of a number (a few hundred digits, "1E999") takes
// no check: the conversion is skipped, as every failing statement of a cell's
// change is, and the typing goes on.
bool valAbove(const QString& s, double limit)
{
    const std::optional<double> v = text::valInRange(s);
    return v && *v > limit;
}

} // namespace

// ---- the walk of Enter -------------------------------------------------------

int walkTarget(int from, bool forward, int mode, int cols, int n, const std::function<bool(int)>& isInput)
{
    if (cols < 1 || n < 1)
        return 0;
    const bool columns = mode == 2;
    const int s = (forward ? 1 : -1) * (columns ? cols : 1);
    const int e = forward ? n : 1;
    int b = from + s;
    for (int p = 0;;) {
        int v = b;
        for (; forward ? v <= e : v >= e; v += s)
            if (v >= 1 && v <= n && isInput(v))
                return v;
        ++p;
        if (p > cols || (p == 2 && !columns))
            return 0;
        if (forward)
            b = columns ? (v % cols) + 1 : 1;
        else if (!columns)
            b = n;
        else
            b = (v == 1 - cols) ? cols : v + n - 1;   // above the first column: the top of the last
    }
}

// ---- change ----------------------------------------------------------------

void EntryCells::Text1_Change(int index)
{
    EntryCellHost& h = m_host;
    if (index <= 0 || index > h.itemCount() || !h.slotActive())
        return;
    QString s = h.cellText(index);
    if (h.funcEditItem() > 0) {
        h.setEditBoxText(s);
        return;
    }
    const QString col = h.itemField(index);
    if (h.focus().editOrigin == 2) {
        h.markEdited();
        h.setEditBoxText(s);
    }
    if (index != h.fieldSlot(14))
        h.setCellColour(index, index == h.focus().currentItem && h.focus().editOrigin == 2 ? CellColour::windowBackground
                                                                               : CellColour::buttonFace);
    const int kind = barKind();
    checkColumn(index, col, s, kind);
    if (h.focus().keyItem == index) {
        h.textAutoInput(index);
        s = h.cellText(index);
    }
    unitChecks(col, s, kind);
    writeCell(index, col, s);
}

void EntryCells::checkColumn(int index, const QString& col, const QString& s, int kind)
{
    EntryCellHost& h = m_host;
    computation::VesselState& v = h.vessel();
    auto judgeLimit = [&](const QString& over, const QString& under, int32_t filed) {
        removeWarning(v.tankFilingText, over);
        removeWarning(v.tankFilingText, under);
        if (v.tankReferenceHeight <= 0)
            return;
        const std::optional<double> typed = text::valInRange(s);
        if (!typed) {
            h.showFilingTip();
            return;
        }
        const double mm = *typed * 1000.0;
        if (mm > filed)
            putWarningInFront(v.tankFilingText, over);
        else if (mm < filed && !s.isEmpty())
            putWarningInFront(v.tankFilingText, under);
        h.showFilingTip();
    };
    if (col == QStringLiteral("品名")) {
        const QString w = QStringLiteral("☆注意☆ 品名与备案不符！");
        removeWarning(v.tankFilingText, w);
        if (kind == 1 && !s.isEmpty() && !s.contains(h.oilType()))
            putWarningInFront(v.tankFilingText, w);
        if (kind == 2 && (v.tankUncertainTop != 0) != s.contains(QStringLiteral("原油")) && v.tankReferenceHeight > 0)
            putWarningInFront(v.tankFilingText, w);
        h.showFilingTip();
    } else if (col == QStringLiteral("保温")) {
        const QString w = QStringLiteral("☆注意☆ 保温与备案不符！");
        removeWarning(v.tankFilingText, w);
        const bool has = s == QStringLiteral("有");
        if (kind == 1 && h.tankShell() != (has ? QStringLiteral("保温") : QString()))
            putWarningInFront(v.tankFilingText, w);
        if (kind == 2 && (v.tankUncertainBottom != 0) != has && v.tankReferenceHeight > 0)
            putWarningInFront(v.tankFilingText, w);
        h.showFilingTip();
    } else if (col == QStringLiteral("时间")) {
        if (kind == 1) {
            const int vesselCell = h.fieldSlot(15);
            h.tankVolume(1, vesselCell > 0 ? h.cellText(vesselCell) : QString(), dateOf(s));
            h.showFilingTip();
        }
    } else if (col == QStringLiteral("罐号")) {
        h.tankVolume(1, s, dateOf(barField(QStringLiteral("时间")).value_or(QString())));
        h.showFilingTip();
        const int levelCell = h.fieldSlot(0);
        h.floatingRoofTip(s, levelCell > 0 ? h.cellText(levelCell) : QString());
        h.destroyBalloon(0);
        // The level typed before is judged against the new tank's height.
        if (levelCell > 0 && kind == 1)
            levelUnitCheck(levelCell);
    } else if (col == QStringLiteral("表号／舱号")) {
        h.tankVolume(2, s, QString());
        h.showFilingTip();
    } else if (col == QStringLiteral("管线长度_m")) {
        if (kind == 2)
            judgeLimit(QStringLiteral("☆错误☆ 管线长度超出！"), QStringLiteral("☆错误☆ 管线长度不足！"),
                       v.tankReferenceHeight);
    } else if (col == QStringLiteral("管线内径_m")) {
        if (kind == 2)
            judgeLimit(QStringLiteral("☆错误☆ 管线内径超出！"), QStringLiteral("☆错误☆ 管线内径不足！"),
                       v.tankRoofWeight);
    } else if (col == QStringLiteral("管线号")) {
        lookupPipeline(v, h.programFolder(), s);
        h.showFilingTip();
    } else if (col == QStringLiteral("液位_m")) {
        if (kind == 1) {
            levelUnitCheck(index);
            const int vesselCell = h.fieldSlot(15);
            h.floatingRoofTip(vesselCell > 0 ? h.cellText(vesselCell) : QString(), s);
        }
    } else if (col == QStringLiteral("明水高_m")) {
        waterCheck(col, s);
    }
}

void EntryCells::levelUnitCheck(int cell)
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    h.destroyBalloon(0);
    removeUnitWarning(st.unitWarnings, levelWarning());
    const computation::VesselState& v = h.vessel();
    const bool filed = !v.noUsableTable() && v.vesselMaxLevel > 0;
    if (filed && valAbove(h.cellText(cell), v.vesselMaxLevel / 1000.0)) {
        addUnitWarning(st.unitWarnings, levelWarning());
        h.showBalloon(0, h.tankName() + QStringLiteral("液位错误："), kLf + levelWarning(), kRed, 3, cell);
        h.setCellColour(cell, CellColour::red);
        return;
    }
    // Without a filed table there is no height to judge the level by: the
    // tip says so, and no box blames the unit.
    if (!filed && !h.cellText(cell).trimmed().isEmpty())
        h.showBalloon(0, QStringLiteral("液位无法核对："), unfiledTankNote(v.vesselName), kBlue, 2, cell);
    if (h.cellColour(cell) == CellColour::red)
        h.setCellColour(cell, cell == h.focus().currentItem && h.focus().editOrigin == 2 ? CellColour::windowBackground
                                                                                     : CellColour::buttonFace);
}

void EntryCells::waterCheck(const QString& col, const QString& s)
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    const int waterCell = h.fieldSlot(1);
    if (s.trimmed() == QStringLiteral("M")) {
        const QString t = waterLayersExplanation(barField(QStringLiteral("备注")).value_or(QString()));
        h.showBalloon(1, h.tankName() + QStringLiteral("水杂说明："), t, kBlue, 1, waterCell);
        return;
    }
    const QString m = col + QStringLiteral(" 的单位应为“米”");
    h.destroyBalloon(1);
    if (valAbove(s, 4.99)) {
        addUnitWarning(st.unitWarnings, m);
        if (waterCell > 0) {
            h.setCellColour(waterCell, CellColour::red);
            h.showBalloon(1, QStringLiteral("明水高_m = ") + h.cellText(waterCell) + QStringLiteral(" ？"), m, kRed, 3,
                          waterCell);
        }
    } else {
        removeUnitWarning(st.unitWarnings, m);
    }
}

void EntryCells::unitChecks(const QString& col, const QString& s, int kind)
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    if ((kind == 1 || kind == 4) && col.contains(QStringLiteral("积_m3"))) {
        const QString m = col + QStringLiteral("的单位应为“立方米”");
        if (valAbove(s, h.vessel().vesselMaxVolume / 1000.0))
            addUnitWarning(st.unitWarnings, m);
        else
            removeUnitWarning(st.unitWarnings, m);
    }
    if (col.contains(QStringLiteral("_g／cm3"))) {
        const QString m = col + QStringLiteral("的单位应为“克/立方厘米”(或“吨/立方米”)");
        if (valAbove(s, 0.99))
            addUnitWarning(st.unitWarnings, m);
        else
            removeUnitWarning(st.unitWarnings, m);
    }
}

bool EntryCells::barElsewhere() const
{
    return m_host.barLocked() && !m_host.currentRecordLocked();
}

int EntryCells::barKind() const
{
    return barElsewhere() ? std::max(0, int(db::recordTableNames().indexOf(m_host.lockedTable())))
                          : std::abs(m_host.currentTable());
}

QString EntryCells::barKey() const { return barElsewhere() ? m_host.lockedKey() : m_host.currentKey(); }

std::optional<QString> EntryCells::barField(const QString& column)
{
    return barElsewhere() ? m_host.lockedValue(column) : m_host.field(column);
}

std::optional<QString> EntryCells::barValue(int index, const QString& col)
{
    return barElsewhere() ? m_host.lockedValue(m_host.lockedField(index)) : m_host.field(col);
}

void EntryCells::writeBar(int index, const QString& col, const QVariant& value)
{
    // Through the lock the field is the one the item showed when the lock
    // was set; Null empties it.
    if (barElsewhere())
        m_host.writeThrough(index, value.isNull() ? QString() : value.toString());
    else
        m_host.setField(col, value);
}

void EntryCells::writeCell(int index, const QString& col, const QString& s)
{
    EntryCellHost& h = m_host;
    if (col.isEmpty() || h.focus().editOrigin != 2 || h.focus().modifierKeyDown)
        return;
    if (refusesUnheld(index, col, s, false))
        return;
    if (col.contains(QStringLiteral("时间"))) {
        // A time stands in the record only once the text reads as one: the
        // beginnings typed on the way ("25" of "25:61", read as a day count)
        // never do; until then the field holds the time it had when the
        // cell took the focus.
        if (typedTime(s)) {
            writeBar(index, col, s);
        } else {
            const EntryState& st = h.entry();
            if (st.focusValueItem == index && st.focusValueKey == barKey())
                writeBar(index, col, st.focusValue ? QVariant(*st.focusValue) : QVariant());
        }
        return;
    }
    if (barElsewhere()) {
        h.writeThrough(index, h.cellText(index));
        return;
    }
    // Measured as the leave check and the record table measure it: in bytes.
    const int n = h.definedSize(col);
    if (n > 0 && text::gbkLength(s) > n && !col.contains(QStringLiteral("时间"))) {
        refuseValue(index, col, tooLongMessage(col, n), QStringLiteral("编辑"), false);
        return;
    }
    h.setField(col, s);
}

void EntryCells::Text1_InputCut(int index)
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    if (!h.slotActive() || index <= 0 || index > h.itemCount() || st.cutBoxShown)
        return;
    const QString col = h.itemField(index);
    const int n = h.definedSize(col);
    if (col.isEmpty() || n <= 0)
        return;
    st.cutBoxShown = true;
    cellBox(h, [&] { errorBox(h, tooLongMessage(col, n), QStringLiteral("编辑")); });
}

bool EntryCells::refusesUnheld(int index, const QString& col, const QString& s, bool left)
{
    // A text the document cannot hold as written (a pasted U+FFFF) is
    // refused in the grid's words for it, and the record keeps its value:
    // the write refused at the leave was told as a busy file or a full disk.
    const db::Status held = db::value::storableText(s);
    if (held)
        return false;
    refuseValue(index, col, QStringLiteral("错误：") + held.error().description, QStringLiteral("记录表"), left);
    return true;
}

void EntryCells::refuseValue(int index, const QString& col, const QString& message, const QString& title,
                             bool left)
{
    // The field does not take the text: the record keeps the value it had,
    // not the text or the part of it the field would take, and the cell
    // shows that value again. One box for the fault, and nothing is left
    // for the next leave or key to refuse again.
    EntryCellHost& h = m_host;
    bool dropped = false;
    const std::optional<QString> before = putBackFieldValue(index, col, &dropped);
    if (left)
        leaveBox(h, [&] { errorBox(h, message, title); });
    else
        cellBox(h, [&] { errorBox(h, message, title); });
    showUnwritten(index, before.value_or(QString()));
    h.setCellColour(index, CellColour::red);
    if (dropped) {   // the record holds no other change: no edit is pending
        h.setStatusText(QString());
        h.setPanel(4, QString());
        h.setPanel(1, QString());
    }
}

void EntryCells::showUnwritten(int index, const QString& text)
{
    EditFocus& f = m_host.focus();
    const QScopedValueRollback<bool> unwritten(f.modifierKeyDown, true);
    const QScopedValueRollback<int> uncompleted(f.keyItem, 0);
    m_host.setCellText(index, text);
}

// ---- leave -----------------------------------------------------------------

void EntryCells::Text1_LostFocus(int index)
{
    EntryCellHost& h = m_host;
    if (!h.slotActive())
        return;
    EntryState& st = h.entry();
    const bool cell = index > 0 && index <= h.itemCount();
    if (h.focus().currentItem < 0)
        h.setCaptionItalic(-h.focus().currentItem, false);
    if (cell) {
        h.setCellBorder(index, false);
        if (index != h.funcEditItem() && h.cellColour(index) == CellColour::windowBackground)
            h.setCellColour(index, CellColour::buttonFace);
    }
    h.setInsertFunctionEnabled(false);
    h.focus().keyItem = 0;
    // A cell showing the mark of a record that could not be read holds no
    // value of the record's: nothing is judged or written at its leave.
    if (cell && h.cellUnread(index))
        return;
    const QString caption = cell ? h.caption(index) : QString();
    if (caption.startsWith(u'[') || h.statusText() != QStringLiteral("...") || h.focus().editOrigin != 2)
        return;
    const QString s = cell ? h.cellText(index) : QString();
    const QString col = cell ? h.itemField(index) : QString();
    // A record another program deleted takes no edit: told once, and no
    // later leave judges what its cells show (#已删除) or tells it again.
    // Other leaves learn it from the write they try.
    const bool time = col.contains(QStringLiteral("时间"));
    if ((st.goneTold || time) && !barElsewhere() && h.recordGone()) {
        if (!std::exchange(st.goneTold, true))
            errorBox(h, goneRecordMessage(), QStringLiteral("录入"));
        st.unitWarnings.clear();
        return;
    }
    if (time) {
        timeCheck(index, col, s);
        return;
    }
    if (!st.unitWarnings.isEmpty())
        st.unitWarnings.prepend(QStringLiteral("发现录入栏中以下数据的单位可能有误：") + kLf);
    if (cell && !h.barLocked() && col != QStringLiteral("备注") && h.funcEditItem() == 0) {
        const int bytes = text::gbkLength(s);
        const int n = h.definedSize(col);
        if (n > 0 && bytes > n) {
            st.unitWarnings += lengthMessage(col, n, s, bytes);
            const QString message = st.unitWarnings;
            st.unitWarnings.clear();
            refuseValue(index, col, message, QStringLiteral("录入"), true);
            return;
        }
    }
    if (cell && s.isEmpty() && !col.isEmpty())
        writeBar(index, col, QString());
    if (cell && !col.isEmpty() && refusesUnheld(index, col, s, true)) {
        st.unitWarnings.clear();
        return;
    }
    if (!h.updateRecord()) {
        // Another program deleted the record: no retry can write the edit;
        // Esc drops it, and a move to another record leaves it behind.
        if (h.recordGone()) {
            if (!std::exchange(st.goneTold, true))
                errorBox(h, goneRecordMessage(), QStringLiteral("录入"));
            st.unitWarnings.clear();
            return;
        }
        // The database refused the write: the edit stays pending ("...") and is
        // judged again at the next leave, and the user is told; a busy file
        // once while it stays busy.
        if (h.tellBusy(QStringLiteral("录入"))) {
            st.unitWarnings.clear();
            return;
        }
        errorBox(h, QStringLiteral("录入内容未能写入文档（文档忙或磁盘已满），修改仍待保存。") + kLf
                        + QStringLiteral("请稍后再离开本项或按回车键重试。") + st.unitWarnings,
                 QStringLiteral("录入"));
        st.unitWarnings.clear();
        return;
    }
    h.setStatusText(QString());
    h.setPanel(4, QString());
    h.setPanel(1, QString());
    if (col == QStringLiteral("品名") && h.autoGroup())
        h.selectGroup(h.memoryGroupOf(s));
    h.setModified();
    if (!st.unitWarnings.isEmpty()) {
        const QString warnings = std::exchange(st.unitWarnings, QString());
        leaveBox(h, [&] { errorBox(h, warnings, QStringLiteral("录入")); });
    }
}

void EntryCells::timeCheck(int index, const QString& col, const QString& s)
{
    EntryCellHost& h = m_host;
    if (s.trimmed().isEmpty()) {
        // A cleared time is stored as Null and shows the Null mark.
        writeBar(index, col, QVariant());
        if (!barValue(index, col))
            h.showNullMark(index);
        return;
    }
    if (text::isDate(s)) {
        // Made unique among the other records of the table of the record
        // the bar shows, that record left out.
        if (h.optionFlag(32) && barElsewhere())
            h.setCellText(index, h.uniqueLockedTime(s));
        else if (h.optionFlag(32) && h.currentTable() != 0)
            h.setCellText(index, h.detailTime(s, true, h.currentKey()));
        else
            writeBar(index, col, s);   // a day count typed is written now that it is confirmed
        return;
    }
    const QString message = QStringLiteral("注意时间格式，若显示不正确请重新输入时间。") + kLf
        + QStringLiteral("例如： 2007-1-2 3:05 ") + kLf + QStringLiteral("或：2007-1-2 3.5 ") + kLf
        + QStringLiteral("若默认年份为今年，可简写： 1-2 3:05 或 1-2 3.5 ") + kLf + QStringLiteral("点击取消后时间将还原。");
    leaveBox(h, [&] {
        common::myMsgBox(h.owner(), message, QStringLiteral("编辑"), common::Exclamation, QStringLiteral("取消"));
    });
    // Typing has written each readable beginning of the text into the field
    // ("2024-02-3" of "2024-02-30"): the field gets back the time it had when
    // the cell took the focus.
    // The text put back into the cell is not written again: the field holds it.
    if (const std::optional<QString> before = putBackFieldValue(index, col))
        showUnwritten(index, *before);
}

std::optional<QString> EntryCells::putBackFieldValue(int index, const QString& col, bool* dropped)
{
    EntryCellHost& h = m_host;
    const EntryState& st = h.entry();
    const bool sameCell = st.focusValueItem == index && st.focusValueKey == barKey();
    const std::optional<QString> before = sameCell ? st.focusValue : barValue(index, col);
    // When the record's unwritten changes are only this cell's typing, they
    // are dropped: the field holds what is stored, in the form it is stored
    // in ("2008-5-3 8:32:00" stays so), rather than the value written anew.
    if (sameCell && st.focusEditFree && !barElsewhere() && h.cancelRecordEdit()) {
        if (dropped)
            *dropped = true;
        return before;
    }
    writeBar(index, col, before ? QVariant(*before) : QVariant());
    return before;
}

// ---- focus -----------------------------------------------------------------

void EntryCells::Text1_GotFocus(int index)
{
    EntryCellHost& h = m_host;
    if (!h.slotActive() || index <= 0 || index > h.itemCount())
        return;
    EntryState& st = h.entry();
    if (h.userFilterSet())
        h.toggleHeaderItalic();
    const bool showsTable = h.barShowsCurrentTable();
    const int bm = h.gridBookmark();
    if ((h.focus().editOrigin == 1 || h.focus().editOrigin == -1) && showsTable) {
        h.focus().editOrigin = 2;
        h.windowCommand(QStringLiteral("addSel") + QString::number(bm));
    }
    h.focus().editOrigin = 2;
    h.setCellBorder(index, true);
    st.cellStatusColour = h.cellColour(index);
    h.setGridEnabled(false);
    h.focus().originalCellText = h.cellText(index);
    const QString field = h.itemField(index);
    st.focusEditFree = h.statusText() != QStringLiteral("...");
    if (st.focusEditFree)
        st.goneTold = false;
    st.cutBoxShown = false;
    takeFocusValue(index);
    h.setMemoryListCaption(true);
    const int cols = std::max(1, h.listingColumns());
    if (h.statusText() != QStringLiteral("...")) {
        QString t = QStringLiteral("录入栏 %1行%2列").arg((index - 1) / cols + 1).arg((index - 1) % cols + 1);
        if (h.captionStruck(index))
            t += QStringLiteral("【Null】");
        h.setStatusText(t);
        h.setPanel(1, QString());
        h.setPanel(4, t);
    }
    bool editable = !field.startsWith(u'[') && !QStringLiteral("汇总号明细号").contains(field);
    const QString key = barKey();
    const QString letter = key.mid(16, 1);
    if (!letter.isEmpty() && !letter[0].isDigit())
        editable = editable && h.adminLetter() == letter;
    if (h.funcEditItem() == index) {
        h.setCellMaxLength(index, 65535);
        editable = true;
    }
    h.focus().currentItem = index;
    editable = editable && (!h.adminLetter().trimmed().isEmpty() || !h.optionFlag(23));
    // A record that could not be read is neither typed into nor filled.
    editable = editable && !h.cellUnread(index);
    h.setCellLocked(index, !editable);
    const QString caption = h.caption(index);
    if (caption.startsWith(u'[') && h.optionFlag(34)) {
        h.setEditBoxText(h.cellTip(index));
    } else {
        QString shown = h.focus().originalCellText;
        shown.replace(QChar(29), QChar(9)).replace(QChar(28), QStringLiteral("\r\n"));
        h.setEditBoxText(shown);
    }
    if (h.funcEditItem() > 0 || caption.startsWith(u'[') || field.isEmpty()) {
        h.setInsertFunctionEnabled(true);
        h.clearMemoryList();
    } else {
        if (showsTable) {
            const int c = h.columnOf(field);
            if (c >= 0)
                h.setCurrentColumn(c);
        }
        h.setCellColour(index, st.cellStatusColour == CellColour::buttonFace ? CellColour::windowBackground
                                                                             : st.cellStatusColour);
    }
    if (showsTable)
        h.pointGrid(h.optionFlag(26));
    h.setCellInputMethod(index, !field.isEmpty() && !field.contains(QStringLiteral("时间"))
                                    && !field.contains(u'_') && !field.contains(u'％'));
    if (h.cellText(index).isEmpty() && h.optionFlag(33) && h.focus().enterPressed && editable) {
        const QString before = h.statusText();
        h.carryForward(index, h.optionFlag(35));
        // The fill is the program's, not typing: it is written at once, so no
        // pending edit holds the commands back (F5 right after the Enter that
        // brought the fill computes the record with it).
        if (before != QStringLiteral("...") && h.statusText() == QStringLiteral("...") && h.updateRecord()) {
            h.setStatusText(before);
            h.setPanel(4, before);
            h.setModified();
        }
        h.selectCellText(index);
    }
    h.focus().enterPressed = false;
    h.refreshCommands();
}

void EntryCells::Text1_MouseDown(int) { m_host.focus().modifierKeyDown = false; }

void EntryCells::takeFocusValue(int index)
{
    EntryState& st = m_host.entry();
    const QString field = m_host.itemField(index);
    st.focusValueItem = index;
    st.focusValueKey = barKey();
    st.focusValue = field.isEmpty() || field.startsWith(u'[') ? std::nullopt : barValue(index, field);
}

// ---- keys ------------------------------------------------------------------

namespace {

// A key that changes the text of a cell: typing (the input method's too),
// deleting, Insert (its Change writes the text) and the pastes and the time
// filled by Ctrl+T.
bool changesText(int keyCode, int shift)
{
    if ((keyCode == 86 || keyCode == 84 || keyCode == 88) && shift == 2)
        return true;
    if (keyCode == 45)
        return shift == 0 || shift == 1;
    if ((shift & 6) != 0)
        return false;
    return keyCode == 8 || keyCode == 32 || keyCode == 46 || (keyCode >= 48 && keyCode <= 57)
           || (keyCode >= 65 && keyCode <= 90) || (keyCode >= 96 && keyCode <= 111)
           || (keyCode >= 186 && keyCode <= 222) || keyCode == 229;
}

} // namespace

bool EntryCells::unreadRefused(int index)
{
    EntryCellHost& h = m_host;
    if (!h.cellUnread(index))
        return false;
    // Read again first: a record that reads now shows its values, and the
    // key goes on into the cell as on any record.
    if (h.readRecordAgain()) {
        h.refreshListing();
        if (!h.cellUnread(index)) {
            h.focus().originalCellText = h.cellText(index);
            h.entry().focusEditFree = h.statusText() != QStringLiteral("...");
            takeFocusValue(index);
            return false;
        }
    }
    // Still busy: the key is not taken (the cell is read-only meanwhile),
    // and the busy file is told.
    h.tellBusy(QStringLiteral("录入"));
    return true;
}

void EntryCells::Text1_KeyDown(int index, int keyCode, int shift)
{
    EntryCellHost& h = m_host;
    h.focus().modifierKeyDown = shift > 1;
    h.focus().keyItem = index;
    if (!h.slotActive())
        return;
    if (index > 0 && index <= h.itemCount() && changesText(keyCode, shift) && unreadRefused(index))
        return;
    const bool editingThis = h.funcEditItem() == index && index > 0;
    switch (keyCode) {
    case 13:
        if (editingThis)
            finishFunctionEdit(index);
        else
            enterSteps(index, shift != 1);
        break;
    case 27:
        if (editingThis)
            abandonFunctionEdit(index);
        else
            escSteps(index);
        break;
    case 33: case 34: case 35: case 36:
        if (shift == 2) {
            recordMove(keyCode);
        } else if (shift == 3 || shift == 4) {
            h.tableSwitch(keyCode);
            h.focusCell(index);
        }
        break;
    case 37:
        if (shift == 4)
            groupStep(false);
        else if (shift == 2)
            itemWalk(index, -1);
        break;
    case 38:
        if (shift == 2)
            itemWalk(index, -h.listingColumns());
        break;
    case 39:
        if (shift == 4)
            groupStep(true);
        else if (shift == 2)
            itemWalk(index, 1);
        break;
    case 40:
        if (shift == 2)
            itemWalk(index, h.listingColumns());
        else if (shift == 4)
            h.focusMemoryList();
        break;
    case 84:
        if (shift == 2 && h.caption(index).contains(QStringLiteral("时间"))) {
            h.focus().modifierKeyDown = false;
            h.setCellText(index, h.detailTime(h.cellText(index), false, QString()));
            h.markEdited();
        }
        break;
    case 113:
        h.changeEditter();
        break;
    case 187: case 229:
        beginFunctionEdit(index, keyCode);
        break;
    case 86:
        if (shift == 2 && h.funcEditItem() == 0)
            common::myMsgBox(h.owner(), QStringLiteral("Ctrl+V不会更新记录，建议用Shift+Insert粘贴(见帮助)。"),
                             QStringLiteral("粘贴"), common::Information);
        break;
    case 45:
        if (shift == 0 && h.funcEditItem() == 0)
            Text1_Change(index);
        break;
    default:
        break;
    }
}

void EntryCells::enterSteps(int index, bool forward)
{
    EntryCellHost& h = m_host;
    h.focus().enterPressed = true;
    // The memory list keeps values the record takes: a time that does not
    // read is put back when the cell is left and is not remembered; one
    // that reads stands in the record before it is.
    const QString col = h.itemField(index);
    const QString typed = h.cellText(index);
    const bool time = col.contains(QStringLiteral("时间"));
    if (!time || text::isDate(typed)) {
        if (time && h.statusText() == QStringLiteral("...") && h.focus().editOrigin == 2)
            writeBar(index, col, typed);
        h.combo1Save();
    }
    const QString caption = h.caption(index);
    if (h.statusText() == QStringLiteral("...") && !caption.isEmpty() && h.focus().editOrigin == 2)
        h.commitEditText(caption, h.cellText(index), -1);
    const int target = walkTarget(index, forward, h.listingMode(), h.listingColumns(), h.itemCount(),
                                  [&](int i) { return h.isInputItem(i); });
    if (target > 0 && h.focusCell(target))
        h.selectCellText(target);
}

void EntryCells::escSteps(int index)
{
    EntryCellHost& h = m_host;
    // The edit of a record another program deleted is dropped: the bar
    // shows the record as it now stands.
    if (!barElsewhere() && h.recordGone() && h.cancelRecordEdit()) {
        h.setStatusText(QString());
        h.setPanel(4, QString());
        h.setPanel(1, QString());
        h.refreshListing();
        h.focusCell(index);
        return;
    }
    if (!h.panel(4).contains(QStringLiteral("计算完毕"))) {
        h.setCellText(index, h.focus().originalCellText);
        Text1_LostFocus(index);
        Text1_GotFocus(index);
    }
    h.focusCell(index);
}

void EntryCells::recordMove(int keyCode)
{
    EntryCellHost& h = m_host;
    if (keyCode == 33 || keyCode == 34) {
        const int d = keyCode == 33 ? -1 : 1;
        const int to = h.recordBookmark() + d;
        if (to > h.recordCount() || to < 1)
            return;
        h.moveRecord(d);
    } else {
        h.moveToEnd(keyCode == 35);
    }
    h.windowCommand(QStringLiteral("addSel") + QString::number(h.recordBookmark()));
    const QString t = QStringLiteral("第") + text::numberText(h.firstSelectedBookmark()) + QStringLiteral("行");
    h.setStatusText(t);
    h.setPanel(4, t);
    h.setPanel(1, QString());
}

void EntryCells::itemWalk(int index, int step)
{
    if (step == 0)
        return;
    EntryCellHost& h = m_host;
    for (int v = index + step; v > 0 && v < 101; v += step) {
        if (h.focusCell(v)) {
            h.selectCellText(v);
            return;
        }
    }
}

void EntryCells::groupStep(bool next)
{
    EntryCellHost& h = m_host;
    const int g = h.selectedGroup();
    if (next)
        h.selectGroup(g >= 0 && g <= 3 ? g + 1 : 0);
    else
        h.selectGroup(g >= 1 && g <= 4 ? g - 1 : 4);
}

// ---- the memory list ---------------------------------------------------------

bool EntryCells::memoryListRefused()
{
    EntryCellHost& h = m_host;
    if (!h.barLocked() || h.focus().editOrigin != 2)
        return false;
    errorBox(h, QStringLiteral("录入栏已被锁定，不能输入录入栏！"), QStringLiteral("记忆列表"));
    return true;
}

void EntryCells::takeMemoryEntry()
{
    EntryCellHost& h = m_host;
    const QString t = h.memoryListText();
    if (t == QStringLiteral("【以下通用】:"))
        return;
    if (h.focus().editOrigin < 0) {
        h.insertIntoEditBox(t);
    } else if (h.focus().editOrigin == 2) {
        if (h.funcEditItem() == h.focus().currentItem && h.focus().currentItem > 0)
            h.setCellText(h.focus().currentItem, t);
        else
            h.commitEditText(h.caption(h.focus().currentItem), t, 0);
    } else if (h.focus().editOrigin == 1) {
        h.commitEditText(h.gridColumnCaption(), t, 0);
    }
    h.markEdited();
}

void EntryCells::Combo1_KeyDown(int keyCode, int shift)
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    if (memoryListRefused())
        return;
    switch (keyCode) {
    case 13:
        takeMemoryEntry();
        break;
    case 27:
        h.setMemoryListText(h.focus().originalCellText);
        if (h.focus().editOrigin == 2) {
            h.setCellText(h.focus().currentItem, h.focus().originalCellText);
            h.focusCell(h.focus().currentItem);
        } else if (h.focus().editOrigin < 0) {
            h.setEditBoxText(h.focus().originalCellText);
            h.focusEditBox();
        } else if (h.focus().editOrigin == 1) {
            h.focusGrid();
        }
        break;
    case 33: case 34: case 38: case 40:
        st.comboClickCommits = false;
        break;
    case 37: case 39:
        if (shift == 4)
            groupStep(keyCode == 39);
        break;
    default:
        break;
    }
}

void EntryCells::Combo1_GotFocus()
{
    EntryCellHost& h = m_host;
    if (!h.slotActive())
        return;
    EditFocus& f = h.focus();
    h.setGridEnabled(false);
    h.entry().comboClickCommits = true;
    h.showMemoryListDropDown(false);
    h.combo1AddMemItem(h.itemField(f.currentItem), h.currentColumn());
    if (f.editOrigin == 1)
        f.originalCellText = h.field(h.fieldName(h.currentColumn())).value_or(QString());
    else if (f.editOrigin == 2)
        f.originalCellText = h.cellText(f.currentItem);
    h.setMemoryListText(f.originalCellText);
    h.showMemoryListDropDown(true);
}

void EntryCells::Combo1_Click()
{
    EntryState& st = m_host.entry();
    if (st.comboClickCommits && !memoryListRefused())
        takeMemoryEntry();
    st.comboClickCommits = true;
}

QString tooLongMessage(const QString& field, int size)
{
    return QStringLiteral("《") + field + QStringLiteral("》内容超长！其允许字符数 = ") + QString::number(size);
}

// ---- custom functions ------------------------------------------------------

QString newFunctionName(const QString& caption, const QStringList& captions)
{
    const QString name = caption.trimmed();
    if (name.size() >= 3)
        return name;
    const QString all = captions.join(QString());
    for (int k = 1; k <= 99; ++k) {
        const QString candidate = QStringLiteral("[%1]").arg(k);
        if (!all.contains(candidate))
            return candidate;
    }
    return name;
}

QString storedFormula(const QString& typed)
{
    QString f = typed.trimmed();
    f.replace(u'{', u'(').replace(u'}', u')');
    if (!f.startsWith(u'='))
        f.prepend(u'=');
    return f;
}

void EntryCells::beginFunctionEdit(int index, int keyCode)
{
    EntryCellHost& h = m_host;
    if (index <= 0)
        return;
    const QString cap = h.caption(index);
    if (h.barLocked() && (cap.startsWith(u'[') || cap.isEmpty())) {
        errorBox(h, QStringLiteral("录入栏已被锁定，不能编辑函数！"), QStringLiteral("录入栏设置"));
        return;
    }
    if (h.optionFlag(23) && h.adminLetter().trimmed().isEmpty()) {
        errorBox(h, QStringLiteral("非管理员禁止编辑函数！"), QStringLiteral("录入栏"));
        return;
    }
    if (h.funcEditItem() == index)
        return;
    h.myFunEdit(index, keyCode);
    h.setCellColour(index, CellColour::windowBackground);
}

void EntryCells::finishFunctionEdit(int index)
{
    EntryCellHost& h = m_host;
    QString f = h.cellText(index).trimmed();
    f.replace(u'{', u'(').replace(u'}', u')');
    if (!f.isEmpty())
        h.setCellText(index, h.myFunEval(f, h.caption(index)));
    f = storedFormula(f);
    QStringList captions;
    for (int i = 1; i <= h.itemCount(); ++i)
        captions << h.caption(i);
    const QString name = newFunctionName(h.caption(index), captions);
    h.myFunSet(index, name, f);
    h.myFunResetRefresh();
    h.focusCell(index);
    h.endFunctionEdit();
    h.setModified();
    h.setCellColour(index, CellColour::buttonFace);
    // The edit is over: the commands it held back are given back at once.
    h.refreshCommands();
}

void EntryCells::abandonFunctionEdit(int index)
{
    EntryCellHost& h = m_host;
    // An item that held no function before the edit is empty again; its
    // empty formula is no expression to evaluate.
    const QString formula = h.cellTip(index).trimmed();
    h.setCellText(index, formula.isEmpty() || formula == QStringLiteral("=") ? QString()
                                                                           : h.myFunEval(h.cellTip(index), h.caption(index)));
    h.setCellLocked(index, true);
    h.setStatusText(QString());
    h.setPanel(4, QString());
    h.setPanel(1, QString());
    h.endFunctionEdit();
    h.focus().originalCellText = h.cellText(index);
    h.setCellColour(index, CellColour::buttonFace);
    h.focusCell(index);
    h.refreshCommands();
}

} // namespace velk6::entrycells
