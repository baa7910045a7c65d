/*
 * Holds the script being edited as a list of lines, a parallel list of selection flags and a
 * current index, and carries out the designer's editing, marking and searching commands on them. A
 * command takes its rows from the flags or the current index, puts its questions through message
 * and input boxes, and clears scriptSaved when it changes text. Whoever shows the list is told
 * through the onListClick callback. Rows must be inserted and removed in both lists together, and
 * the current index can be -1. What a line means is decided by the reportscript functions.
 */
#include "rptcraft/scripteditor/scriptlines.h"

#include "common/msgbox.h"
#include "rptcraft/scripteditor/reportscript.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>

#include <algorithm>

namespace rptcraft {

namespace rs = reportscript;

namespace {

const QString LF = QStringLiteral("\n");
const QChar CR = QLatin1Char('\r');

bool isCancelled(const QString& answer)
{
    // A cancelled input box answers with one null character, which differs from an empty answer.
    return answer == QString(QChar(0));
}

// Pieces of clipboard text: up to each CR; a missing last CR is supplied.
QStringList clipboardPieces(QString text)
{
    // With the closing CR ensured, the last piece of the split is empty and can be dropped: "a" CR
    // "b" gives "a" and "b". An empty clipboard gives one empty piece, not none.
    if (!text.endsWith(CR))
        text += CR;
    QStringList pieces = text.split(CR);
    pieces.removeLast();
    return pieces;
}

} // namespace

ScriptLines::ScriptLines(QWidget* owner) : m_owner(owner)
{
    readClipboard = [] {
        auto* cb = QGuiApplication::clipboard();
        return cb ? cb->text() : QString();
    };
    writeClipboard = [](const QString& t) {
        if (auto* cb = QGuiApplication::clipboard()) {
            cb->clear();
            cb->setText(t);
        }
    };
    // One empty line with its flag, so both lists start at the same length.
    m_lines.append(QString());
    m_selected.append(false);
}

void ScriptLines::setLines(const QStringList& lines)
{
    m_lines = lines;
    // The old flags refer to rows that no longer exist. scriptSaved stays as it was, so a caller
    // that loads or replaces a script sets it itself.
    m_selected = QList<bool>(m_lines.size(), false);
    m_current = -1;
    if (!m_lines.isEmpty())
        setCurrent(0);
}

void ScriptLines::setLine(int i, const QString& text)
{
    if (i < 0 || i >= count())
        return;
    m_lines[i] = text;
    scriptSaved = false;
}

void ScriptLines::setCurrent(int i)
{
    if (i < 0 || i >= count())
        return;
    m_current = i;
    // The row joins the selection and the other flags stay. A caller that wants the old current
    // row released must clear its flag beforehand.
    m_selected[i] = true;
    listClick();
}

void ScriptLines::setSelected(int i, bool on)
{
    if (i >= 0 && i < count())
        m_selected[i] = on;
}

void ScriptLines::clearSelection()
{
    m_selected.fill(false);
}

QList<int> ScriptLines::selectedRows() const
{
    QList<int> rows;
    for (int i = 0; i < count(); ++i)
        if (m_selected.at(i))
            rows.append(i);
    return rows;
}

int ScriptLines::selectedCount() const
{
    return int(std::count(m_selected.cbegin(), m_selected.cend(), true));
}

void ScriptLines::listClick()
{
    // A notice held back here is dropped, not delivered later. Commands that set suppressListClick
    // therefore clear it and then call listClick() or setCurrent() themselves.
    if (suppressListClick)
        return;
    if (onListClick)
        onListClick();
}

QString ScriptLines::lineLabel() const
{
    // Rows are counted from 0 inside and from 1 on screen; without a current row the label shows
    // 0.
    return QStringLiteral("第%1行").arg(m_current + 1);
}

QString ScriptLines::selectionLabel() const
{
    return QStringLiteral("选定%1/%2").arg(selectedCount()).arg(count());
}

QString ScriptLines::askInput(const QString& prompt, const QString& title, const QString& def) const
{
    const QString answer = common::msgDialogLog(m_owner, prompt, title, def, true);
    // Cancelling and leaving the box empty both come back as "", so the callers treat them alike
    // and insert nothing.
    return isCancelled(answer) ? QString() : answer;
}

QString ScriptLines::box(const QString& text, const QString& title, int style, const QString& caption1) const
{
    return common::myMsgBox(m_owner, text, title, style, caption1);
}

void ScriptLines::touchLabels()
{
    listClick();
}

// ---- 编辑 ------------------------------------------------------------------

void ScriptLines::insertRow(const QString& text, int index)
{
    // -1 stands for the current row, or the top when there is none. The clamp below admits count()
    // itself, which appends.
    if (index == -1)
        index = m_current < 0 ? 0 : m_current;
    index = std::clamp(index, 0, count());
    // The row about to be pushed down loses its flag to the new one; other selected rows keep
    // theirs. With a, b and b current, inserting x gives a, x, b with x current.
    if (index < count())
        m_selected[index] = false;
    m_lines.insert(index, text);
    m_selected.insert(index, true);
    m_current = index;
    scriptSaved = false;
    touchLabels();
}

void ScriptLines::copyClip()
{
    QString text;
    int n = 0;
    for (int i = 0; i < count(); ++i) {
        if (!m_selected.at(i))
            continue;
        // The mark is left out, because paste() keeps the mark of the line it writes into. Each
        // row ends with a CR, the end clipboardPieces() splits at.
        text += m_lines.at(i).mid(1) + CR;
        ++n;
    }
    writeClipboard(text);
    m_clipLabel = QStringLiteral("剪贴板%1行").arg(n);
}

void ScriptLines::checkMacroDelete()
{
    // Running upwards keeps the indexes still to be visited valid. It also lets a macro go
    // together with its uses: if row 1 defines A and row 2 holds "@A@", row 2 is removed first and
    // capChange() then releases row 1.
    for (int i = count() - 1; i >= 0; --i) {
        if (!m_selected.at(i))
            continue;
        if (capChange(i)) {
            m_lines.removeAt(i);
            m_selected.removeAt(i);
            scriptSaved = false;
        } else {
            box(QStringLiteral("第%1行做为宏已被其它行展开，必须保留。").arg(i + 1) + LF
                    + QStringLiteral("若一定要删除该行，请先取消宏定义。"),
                QStringLiteral("展开检查"), 16);
        }
    }
    // The old index may now point at another line or past the end, so no row is current until one
    // is set.
    m_current = -1;
    // The script is not left without lines: an empty one takes the place of the last one deleted.
    if (m_lines.isEmpty()) {
        m_lines.append(QString());
        m_selected.append(false);
        setCurrent(0);
    }
}

void ScriptLines::deleteSelected()
{
    const QString answer = box(QStringLiteral("删除这%1行吗？").arg(selectedCount()), QStringLiteral("删除"),
                               common::OkCancel | common::Exclamation, QStringLiteral("删除"));
    // The answer is a button's number as text; "2" leaves the script as it is.
    if (answer == QLatin1String("2"))
        return;
    checkMacroDelete();
}

void ScriptLines::cut()
{
    // The copy is taken while the rows still exist. Rows that must stay as expanded macros are on
    // the clipboard too.
    copyClip();
    checkMacroDelete();
}

void ScriptLines::paste()
{
    QStringList pieces = clipboardPieces(readClipboard());
    QString warnings;
    int used = 0;
    // This first pass only counts target rows and collects warnings, so a refusal or a cancelled
    // question leaves every line unchanged.
    for (int i = 0; i < count() && used < pieces.size(); ++i) {
        if (!m_selected.at(i))
            continue;
        const QString& line = m_lines.at(i);
        if (!line.isEmpty() && !warnings.contains(QStringLiteral("现有内容将被替换")))
            warnings += QStringLiteral("现有内容将被替换") + LF;
        if (!line.isEmpty() && line.at(0) != QLatin1Char(' '))
            warnings += QStringLiteral("粘贴后可能影响宏内容") + LF;
        ++used;
    }
    // Three pieces with two selected rows stop here with used = 2. With more rows than pieces, the
    // spare rows are left alone.
    if (used < pieces.size()) {
        box(warnings + QStringLiteral("选择区域不足，粘贴被取消") + LF, QStringLiteral("粘贴"), 16);
        return;
    }
    if (!warnings.isEmpty()) {
        const QString answer = box(warnings + QStringLiteral("继续粘贴？"), QStringLiteral("粘贴"),
                                   common::OkCancel | common::Exclamation, QStringLiteral("粘贴"));
        if (answer == QLatin1String("2"))
            return;
    }
    // The clipboard is read again after the question, so its content at this moment is what gets
    // pasted. The two limits of the loop keep the indexes in range if the number of pieces has
    // changed.
    pieces = clipboardPieces(readClipboard());
    int next = 0;
    for (int i = 0; i < count() && next < pieces.size(); ++i) {
        if (!m_selected.at(i))
            continue;
        const QString& line = m_lines.at(i);
        // A line keeps its mark and only the rest is replaced; an empty line has none and receives
        // the blank one.
        const QString mark = line.isEmpty() ? QStringLiteral(" ") : line.left(1);
        m_lines[i] = mark + pieces.at(next++);
        scriptSaved = false;
    }
}

void ScriptLines::selectAll()
{
    m_selected.fill(true);
    touchLabels();
}

void ScriptLines::doUpDown(int direction)
{
    if (m_current < 0)
        return;
    // 1 moves the line up, any other value moves it down.
    const int target = direction == 1 ? m_current - 1 : m_current + 1;
    if (target < 0 || target >= count())
        return;
    suppressListClick = true;
    const QString kept = m_lines.at(m_current);
    m_lines[m_current] = m_lines.at(target);
    // The neighbour's flag travels with its text into the vacated row, while the moved line stays
    // selected and current: a, b, c with b moved down gives a, c, b with row 2 current.
    m_selected[m_current] = m_selected.at(target);
    m_lines[target] = kept;
    m_selected[target] = true;
    m_current = target;
    suppressListClick = false;
    scriptSaved = false;
    touchLabels();
}

void ScriptLines::insertAtCurrent(const QString& text)
{
    insertRow(text, m_current < 0 ? 0 : m_current);
}

void ScriptLines::insertEmpty()
{
    insertAtCurrent(QString());
}

void ScriptLines::insertNote()
{
    const QString answer = askInput(QStringLiteral("请输入注释内容"), QStringLiteral("插入注释"));
    if (!answer.isEmpty())
        insertAtCurrent(rs::directiveLine(QStringLiteral("注释"), answer));
}

void ScriptLines::insertCondition()
{
    const QString answer = askInput(QStringLiteral("请输入条件内容，允许输入函数、Boolean类型值。") + LF
                                        + QStringLiteral("运行时，只有满足本条件才可继续执行接下来的语句。"),
                                    QStringLiteral("插入条件"));
    if (!answer.isEmpty())
        insertAtCurrent(rs::directiveLine(QStringLiteral("条件"), answer));
}

void ScriptLines::insertPause()
{
    insertAtCurrent(rs::pauseLine());
}

void ScriptLines::insertGroupEnd()
{
    insertAtCurrent(rs::groupEndLine());
}

void ScriptLines::insertEnd()
{
    insertAtCurrent(rs::endLine());
}

void ScriptLines::insertDescription()
{
    for (int i = 0; i < count(); ++i) {
        // An existing description is opened for change, so this command does not add a second one.
        if (!m_lines.at(i).contains(QStringLiteral(" 【说明：")))
            continue;
        if (m_current >= 0)
            m_selected[m_current] = false;
        setCurrent(i);
        modifyCurrent();
        return;
    }
    const QString answer = askInput(QStringLiteral("请输入对于整个报表的说明") + LF + LF
                                        + QStringLiteral("“<BR>” 或 “，” 或 “。” 可另起一行"),
                                    QStringLiteral("报表说明"));
    if (answer.isEmpty())
        return;
    // insertRow() clears only the flag of the row it pushes down, here row 0, so the old current
    // row is released separately.
    if (m_current >= 0)
        m_selected[m_current] = false;
    insertRow(rs::directiveLine(QStringLiteral("说明"), answer), 0);
}

ScriptLines::Modify ScriptLines::insertReportType()
{
    for (int i = 0; i < count(); ++i) {
        if (!m_lines.at(i).contains(QStringLiteral(" 【设置：")))
            continue;
        if (m_current >= 0)
            m_selected[m_current] = false;
        setCurrent(i);
        return modifyCurrent();
    }
    // An empty first line is made current before the dialog requested by the return value is
    // shown. The presets describe a new setting: not a ledger, no row count.
    insertRow(QString(), 0);
    presetLedger = false;
    presetRows.clear();
    return Modify::ReportTypeDialog;
}

bool ScriptLines::editDirective(const QString& kind, const QString& body)
{
    QString prompt = QStringLiteral("请输入") + kind + QStringLiteral("内容...") + LF;
    if (kind == QStringLiteral("说明"))
        prompt += QStringLiteral("\r\n“<BR>” 或 “，” 或 “。” 可另起一行");
    // Four characters cover the bracket, the two-character kind and the colon: "【注释：abc】" leaves
    // "abc】". The next line then removes each closing bracket, including one inside the text.
    QString def = body.mid(4);
    def.remove(QChar(0x3011));
    const QString answer = askInput(prompt, kind, def);
    if (answer.isEmpty())
        return false;
    // directiveLine() begins with a blank, so a mark the line carried before is gone after the
    // edit.
    m_lines[m_current] = rs::directiveLine(kind, answer);
    scriptSaved = false;
    return true;
}

ScriptLines::Modify ScriptLines::modifyCurrent()
{
    const QString t = m_current >= 0 ? m_lines.at(m_current) : QString();
    const QString b = t.mid(1);
    if (b.startsWith(QChar(0x3010))) {
        if (b.startsWith(QStringLiteral("【设置："))) {
            // "【设置：类型=流水账;行距=20;】" splits into a first part ending in 流水账 and a second "行距=20",
            // whose text from the fourth character is "20". Without a row count the second part is
            // "】" or missing, and presetRows becomes empty.
            const QStringList parts = b.split(QLatin1Char(';'));
            presetLedger = parts.value(0).endsWith(QStringLiteral("流水账"));
            presetRows = parts.value(1).mid(3);
            return Modify::ReportTypeDialog;
        }
        for (const char* kind : {"注释", "说明", "条件"}) {
            const QString k = QString::fromUtf8(kind);
            if (b.startsWith(QStringLiteral("【") + k + QStringLiteral("："))) {
                return editDirective(k, b) ? Modify::Changed : Modify::Nothing;
            }
        }
        // The remaining directives, such as group end and pause, are fixed texts with nothing to
        // edit.
        return Modify::Nothing;
    }
    if (selectedCount() > 1)
        box(QStringLiteral("只能修改") + lineLabel() + QStringLiteral("内容！"), QStringLiteral("修改"), 48);
    // These three members hand the line to the instruction editor. Without a current row they are
    // thirteen empty fields, index -1 and a blank mark.
    lineFields = rs::editFields(t);
    editLineIndex = m_current;
    editLineMark = t.size() <= 2 ? QStringLiteral(" ") : t.left(1);
    return Modify::InstructionEditor;
}

// ---- 标记 ------------------------------------------------------------------

bool ScriptLines::capChange(int i) const
{
    return rs::capChange(m_lines, i);
}

// Works in two stages: with an empty newMark it only decides whether the current line may take a
// mark, and with the typed name it judges the name as well. An unsuitable line is thus refused
// before a name is asked for.
bool ScriptLines::validateMark(const QString& kind, const QString& newMark)
{
    const QString L = line(m_current);
    if (L.contains(QStringLiteral("$$")) || L.contains(QStringLiteral("$#")) || L.contains(QStringLiteral("$@")))
        box(QStringLiteral("提示：本行包含宏的展开，使用前请谨慎检查。"), kind, 48);
    if (L.isEmpty()) {
        box(QStringLiteral("空行不可设为") + kind + QStringLiteral("。"), kind, 16);
        return false;
    }
    if (L.startsWith(QStringLiteral(" 【注释："))) {
        box(QStringLiteral("注释行不可设为") + kind + QStringLiteral("。"), kind, 16);
        return false;
    }
    const QChar mark = L.at(0);
    // Blank and void lines can take a mark; on a void line the new mark replaces the "'".
    if (mark != QLatin1Char(' ') && mark != QLatin1Char('\'')) {
        box(QStringLiteral("本行已被标记为“") + mark + QStringLiteral("”，请先取消标记。") + LF
                + QStringLiteral("(提示：页标题可直接作为宏展开)"),
            kind, 16);
        return false;
    }
    if (newMark.isEmpty())
        return true;
    const QChar c = newMark.at(0);
    if (newMark.size() > 1) {
        if (box(QStringLiteral("只接受第1个字符“") + c + QStringLiteral("”"), kind, 49) == QLatin1String("2"))
            return false;
    }
    // A name already in use brings only a notice here and the checks go on; markPageTitle() has
    // its own refusal for repeated numbers.
    for (int i = 0; i < count(); ++i) {
        if (i != m_current && !m_lines.at(i).isEmpty() && m_lines.at(i).at(0) == c) {
            box(kind + QStringLiteral("“") + c + QStringLiteral("”重复定义，特此提示。"), kind, 48);
            break;
        }
    }
    // Refuses when both sides agree: "7" as 宏 is true == true and "A" as 标题 is false == false,
    // while "A" as 宏 is false == true and passes.
    if (rs::isPageTitleMark(c) == (kind == QStringLiteral("宏"))) {
        box(kind + QStringLiteral("“") + c + QStringLiteral("”不合法！") + LF
                + QStringLiteral("宏名只允许输入一个字母或汉字；1到9的数字用于设定标题。"),
            kind, 16);
        return false;
    }
    return true;
}

void ScriptLines::markPageTitle()
{
    const QString kind = QStringLiteral("标题");
    if (!validateMark(kind, QString()))
        return;
    const QString w = rs::worksheetOfLine(line(m_current));
    // Indexed by the digit itself, 1 to 9; slot 0 stays unused.
    bool used[10] = {};
    for (const QString& l : std::as_const(m_lines)) {
        if (l.isEmpty() || !rs::isPageTitleMark(l.at(0)))
            continue;
        used[l.at(0).unicode() - '0'] = true;
        // w includes both braces, so worksheet "{s}" does not match a title line of "{s2}".
        if (QStringView(l).mid(1).startsWith(w)) {
            box(w + QStringLiteral(" 的页标题已设定，标题号为 “") + l.at(0) + QStringLiteral("”。") + LF
                    + QStringLiteral("要想重新设定，请先取消已有页标题。"),
                kind, 16);
            return;
        }
    }
    int proposal = 1;
    // Proposes the lowest free number: with 1, 2 and 4 taken it is 3. The search stops at 9 even
    // if that is taken, and the test after the input catches it.
    while (proposal < 9 && used[proposal])
        ++proposal;
    const QString answer = askInput(QStringLiteral("请输入一个数字（1到9任选）做为页标题号："),
                                    QStringLiteral("设为页标题"), QString::number(proposal));
    if (answer.size() != 1 || !rs::isPageTitleMark(answer.at(0))) {
        box(QStringLiteral("只允许输入一个1到9的数字。") + LF + QStringLiteral("标题设定无效！"), kind, 16);
        return;
    }
    for (const QString& l : std::as_const(m_lines)) {
        if (!l.isEmpty() && l.at(0) == answer.at(0)) {
            box(QStringLiteral("标题号“") + answer + QStringLiteral("”已设定过，不可重复设定。"), kind, 16);
            return;
        }
    }
    // Position 0 exists because validateMark() refuses empty lines. Only the mark changes.
    m_lines[m_current].replace(0, 1, answer.at(0));
    scriptSaved = false;
}

void ScriptLines::markMacro()
{
    const QString kind = QStringLiteral("宏");
    if (!validateMark(kind, QString()))
        return;
    const QString answer = askInput(QStringLiteral("请输入1个字母或汉字做为宏的名字：") + LF
                                        + QStringLiteral("公用宏任务内共享(默认大写字母)；") + LF
                                        + QStringLiteral("自用宏工作簿内有效(默认小写字母、汉字)。"),
                                    QStringLiteral("设为宏"));
    // The second call repeats the line checks and adds those on the name. Of a longer answer the
    // first character alone is used.
    if (answer.isEmpty() || !validateMark(kind, answer))
        return;
    m_lines[m_current].replace(0, 1, answer.at(0));
    scriptSaved = false;
}

bool ScriptLines::do取消标记()
{
    for (int i = 0; i < count(); ++i) {
        if (!m_selected.at(i))
            continue;
        const QString& l = m_lines.at(i);
        if (l.isEmpty() || l.startsWith(QStringLiteral(" 【注释：")))
            continue;
        const QChar m = l.at(0);
        // The answer "7" keeps the mark and moves on to the next row. A title that is also
        // expanded as a macro faces the second question as well.
        if (rs::isPageTitleMark(m)
            && box(QStringLiteral("是否取消页标题？"), QStringLiteral("引用"), 324) == QLatin1String("7"))
            continue;
        if (!capChange(i)
            && box(QStringLiteral("警告：") + LF + m + QStringLiteral("已被展开，若取消该标记会因找不到定义而出错。") + LF
                       + QStringLiteral("是否真的取消？"),
                   QStringLiteral("取消标记"), 308)
                   == QLatin1String("7"))
            continue;
        m_lines[i].replace(0, 1, QLatin1Char(' '));
        scriptSaved = false;
    }
    // The result is true even when some marks were kept, so a caller has to look at the lines to
    // learn which ones were cleared.
    return true;
}

void ScriptLines::markVoid()
{
    if (!do取消标记())
        return;
    for (int i = 0; i < count(); ++i) {
        // Rows whose mark the user kept do not start with a blank and are not voided. Notes, which
        // the removal skips, do start with one and become void.
        if (m_selected.at(i) && m_lines.at(i).startsWith(QLatin1Char(' '))) {
            m_lines[i].replace(0, 1, QLatin1Char('\''));
            scriptSaved = false;
        }
    }
}

void ScriptLines::do显示引用关系(int mode)
{
    if (stopCapture)
        stopCapture();
    const int k = m_current;
    const QString L = line(k);
    const QString title = QStringLiteral("引用关系");
    if (mode == 1) {
        const QStringList names = rs::expandedNames(L);
        int n = 0;
        if (!names.isEmpty()) {
            suppressListClick = true;
            // Only rows above are searched, since a macro must be defined before its expansion. n
            // counts defining rows, not names: two rows marked A above the line count as two.
            for (int i = k - 1; i >= 0; --i) {
                const QString& l = m_lines.at(i);
                if (!l.isEmpty() && names.contains(l.left(1))) {
                    m_selected[i] = true;
                    ++n;
                }
            }
            suppressListClick = false;
            setCurrent(k);
        }
        box(QStringLiteral("第%1行共有效展开了%2个宏").arg(k + 1).arg(n), title, 64);
        return;
    }
    const QString m = L.left(1);
    if (m == QLatin1String(" ") || m == QLatin1String("'") || m.isEmpty()) {
        box(QStringLiteral("第%1行未被定义为宏").arg(k + 1), title, 16);
        return;
    }
    const QString ref = QLatin1Char('@') + m + QLatin1Char('@');
    suppressListClick = true;
    int n = 0;
    // Uses above the definition are selected and reported as misplaced; n is then reset so the
    // final message counts only those below.
    for (int i = 0; i < k; ++i) {
        if (m_lines.at(i).contains(ref)) {
            m_selected[i] = true;
            ++n;
        }
    }
    if (n > 0)
        box(QStringLiteral("共有%1行非法展开宏").arg(n) + m + LF + LF
                + QStringLiteral("注意：必须宏定义在前，宏展开(引用其内容)在后，否则属于非法，会导致报表出错。") + LF + LF
                + QStringLiteral("请检查宏展开之前是否另有定义，若没有，请立即改变定义和展开的先后顺序！"),
            title, 48);
    n = 0;
    for (int i = k + 1; i < count(); ++i) {
        if (m_lines.at(i).contains(ref)) {
            m_selected[i] = true;
            ++n;
        }
    }
    suppressListClick = false;
    setCurrent(k);
    box(QStringLiteral("从第%1行起，共有%2行有效展开了宏").arg(k + 2).arg(n) + m, title, 64);
}

// ---- 查看 ------------------------------------------------------------------

int ScriptLines::find相同部分(int first, int second)
{
    // With a single field the key is that field written twice, which matches exactly when the
    // field itself does.
    if (second == -1)
        second = first;
    if (stopCapture)
        stopCapture();
    const auto key = rs::sameKey(line(m_current), first, second);
    if (!key) {
        box(QStringLiteral("语句不完整，找不到相同部分。"), QStringLiteral("相同部分"), 16);
        return 0;
    }
    suppressListClick = true;
    int n = 0;
    for (int i = 0; i < count(); ++i) {
        if (i == m_current)
            continue;
        const auto other = rs::sameKey(m_lines.at(i), first, second);
        // Lines too short for the fields have no key and cannot match. Rows selected earlier stay
        // selected, and the current row is not included in the count.
        if (other && *other == *key) {
            m_selected[i] = true;
            ++n;
        }
    }
    suppressListClick = false;
    listClick();
    return n;
}

void ScriptLines::sameFilter()
{
    const int n = find相同部分(7, -1);
    box(QStringLiteral("共有%1个相同筛选条件").arg(n) + LF + QStringLiteral("提示：筛选条件相同的行排在一起会提高速度"),
        QStringLiteral("相同筛选条件"), 64);
}

void ScriptLines::sameTarget()
{
    // Field 1 and then field 0 form the key of a target, the same pair allDuplicateTargets() uses.
    const int n = find相同部分(1, 0);
    box(QStringLiteral("另有%1个相同目标").arg(n), QStringLiteral("相同目标"), 64);
}

void ScriptLines::allDuplicateTargets()
{
    // The sweep asks find相同部分(1, 0) for every unselected instruction line;
    // the keys are taken once and grouped, which gives the same selection
    // and counts without splitting every line once per line.
    if (stopCapture)
        stopCapture();
    QList<std::optional<QString>> keys;
    keys.reserve(count());
    QHash<QString, QList<int>> byKey;
    for (int i = 0; i < count(); ++i) {
        keys.append(rs::sameKey(m_lines.at(i), 1, 0));
        if (keys.back())
            byKey[*keys.back()].append(i);
    }
    int groups = 0;
    suppressListClick = true;
    for (int i = 0; i < count(); ++i) {
        const QString& l = m_lines.at(i);
        // Rows selected by an earlier match are passed over, so a group is counted once: if rows
        // 0, 2 and 5 share a key, row 0 selects the other two and groups rises by 1. Rows selected
        // before the command do not start a group either.
        if (l.size() < 2 || l.at(1) != QLatin1Char('{') || m_selected.at(i))
            continue;
        m_current = i;
        m_selected[i] = true;
        if (!keys.at(i)) {
            // The callback works again while the box is open and is held back once more for the
            // rest of the sweep.
            suppressListClick = false;
            box(QStringLiteral("语句不完整，找不到相同部分。"), QStringLiteral("相同部分"), 16);
            suppressListClick = true;
            continue;
        }
        int n = 0;
        for (int j : byKey.value(*keys.at(i))) {
            if (j == i)
                continue;
            m_selected[j] = true;
            ++n;
        }
        if (n > 0)
            ++groups;
    }
    suppressListClick = false;
    listClick();
    box(QStringLiteral("所有重复的目标查找完毕，共有%1个目标重复").arg(groups), QStringLiteral("所有重复的目标"), 64);
}

} // namespace rptcraft
