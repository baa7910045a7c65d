/*
 * Stores, edits and evaluates the user's own functions on the entry bar. Option text 61 plus the
 * table kind holds the entries, which tie an item number to a name, a description and a formula;
 * myFunSet, myFunReset and myFunRePlace rewrite that text, while myFunRefresh reads it and puts
 * captions, tips and values into the items. Evaluation replaces quoted names by values and passes
 * the rest to the expression evaluator. myFunEdit opens an item for typing and myFunSet ends that
 * mode. Storing, editing and evaluating do nothing below format version 3.
 */
#include "velk6/computation/customfunctions.h"

#include "velk6/computation/bhexpr.h"
#include "velk6/computation/functiontable.h"

#include "common/msgbox.h"

#include <QHash>
#include <QSet>

namespace computation {

namespace {

const QChar LF(10);
// Parts the name from the description inside the brackets of a stored entry.
const QString kSeparator = QStringLiteral("\x01\x02");
const QString kMarks = QStringLiteral("禁止输入 = 、{ 、[ 、} 、]");

bool cancelled(const QString& answer) { return answer == QString(QChar(0)); }

QString fieldText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// Maps a record column to its working value, or to -1 when it has none. Columns that share a value
// are joined by a bar: 末次读数_m3, 液位_m and 管线长度_m all give 0.
int workIndexOfColumn(const QString& column)
{
    static const QHash<QString, int> columns = [] {
        QHash<QString, int> h;
        // The position in this list is the index into the working values, so the order must follow
        // theirs and the list needs workValueCount entries. F值 (22) and f值 (23) differ only in
        // case, which the look-up has to respect.
        const char16_t* names[] = {
            u"末次读数_m3|液位_m|管线长度_m", u"首次读数_m3|明水高_m", u"油温_℃", u"视温度_℃", u"视密度_g／cm3",
            u"含水率％", u"表载体积_m3|管线容积_m3", u"明水体积_m3", u"标准密度_g／cm3", u"静压力修正值_m3", u"VCF",
            u"标准体积_m3", u"毛油量_t", u"净油量_t", u"毛桶", u"净桶", u"环境温度_℃", u"修正系数|管线内径_m",
            u"浮顶", u"15℃密度_g／cm3", u"桶／吨系数", u"钢膨系数", u"F值", u"f值", u"体积压力系数", u"压力_kPa",
            u"吃水差_m", u"收付毛量_t", u"收付净量_t", u"收付毛桶", u"收付净桶"};
        for (int i = 0; i < workValueCount; ++i)
            for (const QString& n : QString::fromUtf16(names[i]).split(u'|'))
                h.insert(n, i);
        return h;
    }();
    return columns.value(column, -1);
}

CustomFunctions::CustomFunctions(FunctionHost& host, EntryBarItems& items) : m_host(host), m_items(items) {}

const QStringList& CustomFunctions::templates()
{
    static const QStringList t = {QStringLiteral("CASE(|||)CEND"), QStringLiteral("instr()"), QStringLiteral("left()"),
                                  QStringLiteral("right()"), QStringLiteral("mid()"), QStringLiteral("len()"),
                                  QStringLiteral("replace()"), QStringLiteral("lcase()"), QStringLiteral("round()"),
                                  QStringLiteral("ucase()")};
    return t;
}

// The table number can be negative; a table and its negative counterpart share one set of
// functions.
int CustomFunctions::kind() const { return std::abs(m_host.currentTable()); }

QString CustomFunctions::table(int k) const { return m_host.optionText(61 + k); }

// ---- defining -------------------------------------------------------------------

void CustomFunctions::myFunSet(bool rename, int index, QString caption, const QString& formula, QString toolTip)
{
    if (m_host.formatVersion() < 3)
        return;
    QWidget* owner = m_host.mainWindow();
    if (m_host.entryBarLocked()) {
        common::myMsgBox(owner, QStringLiteral("录入栏已被锁定，不能修改函数！"), QStringLiteral("录入栏设置"), 16,
                         QStringLiteral("知道了"));
        return;
    }
    // The edit mode is left before anything is checked, so a formula refused further down still
    // gives the user back the entry bar, the grids and the state myFunEdit saved.
    if (m_host.funcEditItem() >= 1) {
        for (int i = 0; i < m_items.itemCount(); ++i)
            m_items.setEnabled(i, true);
        m_items.setLocked(index, true);
        m_host.setGridsEditable(true);
        m_host.restoreState(m_editState);
    }
    // Only a formula can be given a name; without a leading = the user gets the instructions and
    // nothing is stored.
    if (rename && !formula.startsWith(u'=')) {
        const QString ideo = QString(QChar(0x3000));
        common::myMsgBox(owner,
                         QStringLiteral("请先输入函数内容（即在录入项中输入一个计算式）。") + LF + QStringLiteral("具体方法为：") + LF
                             + ideo + QStringLiteral("1.在录入栏(或编辑框)中按“=”键或点菜单“插入函数”进入函数编辑状态；") + LF
                             + ideo + QStringLiteral("2.进入函数编辑状态后，可输入项目、常数、数学计算符号，")
                             + QStringLiteral("点击录入项目可自动输入字段名称，点击记录表格可直接输入其数值；") + LF + ideo
                             + QStringLiteral("3.按回车键完成输入，按Esc键放弃。"),
                         QStringLiteral("自设函数"), 16, QStringLiteral("知道了"));
        return;
    }
    const int k = kind();
    QString namePart = caption;
    QString reference = caption;
    if (rename) {
        if (!renameItem(index, caption, toolTip, namePart))
            return;
        reference = QLatin1Char('[') + caption + QLatin1Char(']');
    } else {
        // A confirm passes the caption only: the entry keeps the description it had.
        for (const FunctionEntry& e : tableEntries(table(k)))
            if (e.item == index) {
                // The description is put back only if the caption still matches the stored
                // reference. Otherwise the entry is stored under the plain caption.
                if (e.hasSeparator && e.reference() == caption)
                    namePart = QLatin1Char('[') + e.name + kSeparator + e.description + QLatin1Char(']');
                break;
            }
    }
    QString culprit;
    // Tested before storing, so a refused formula leaves the function table as it was.
    if (cycleFound(reference, formula, culprit)) {
        common::myMsgBox(owner,
                         QStringLiteral("禁止循环引用！") + LF + LF + QStringLiteral("函数公式中的 ") + culprit
                             + QStringLiteral("为循环引用，请检查：") + LF + namePart + formula,
                         QStringLiteral("自设函数"), 16, QStringLiteral("知道了"));
        return;
    }
    m_host.setOptionText(61 + k, storeEntry(table(k), index, namePart, formula));
    m_host.documentChanged();
}

// Asks the new name (again while another item uses it) and the description.
// caption comes back as the bare name; false when nothing is to be stored.
bool CustomFunctions::renameItem(int index, QString& caption, QString& toolTip, QString& namePart)
{
    QWidget* owner = m_host.mainWindow();
    caption.remove(u'[').remove(u']');
    QString proposal = caption;
    QString answer;
    const QList<FunctionEntry> entries = tableEntries(table(kind()));
    // Repeats until the name is free or already belongs to this very item. A refused name is
    // offered again for correction.
    for (;;) {
        answer = common::msgDialogLog(owner, QStringLiteral("请输入函数名称：") + LF + LF + kMarks,
                                      QStringLiteral("函数命名"), proposal, true);
        if (cancelled(answer) || answer.isEmpty())
            return false;
        // The marks delimit entries in the stored table, so they are removed before the name is
        // compared or stored.
        answer = stripFunctionMarks(answer);
        const FunctionEntry* used = findByName(entries, answer);
        if (!used || used->item == index)
            break;
        common::myMsgBox(owner, QStringLiteral("函数名") + answer + QStringLiteral("已被使用，请重新输入！"),
                         QStringLiteral("函数命名"), 16, QStringLiteral("知道了"));
        proposal = answer;
    }
    m_items.setCaption(index, QLatin1Char('[') + answer + QLatin1Char(']'));
    if (toolTip.isEmpty())
        toolTip = m_items.captionTip(index);
    const QString description = common::msgDialogLog(
        owner, QStringLiteral("请输入关于该函数的说明，您输入的说明会在鼠标指向录入项目时显示：") + LF + LF + kMarks,
        QStringLiteral("函数说明"), toolTip, true);
    // Cancelling keeps the description proposed, while confirming an empty text clears it. The new
    // name stands in both cases.
    if (!cancelled(description))
        toolTip = stripFunctionMarks(description);
    namePart = QLatin1Char('[') + answer + kSeparator + toolTip + QLatin1Char(']');
    m_items.setCaptionTip(index, toolTip);
    caption = answer;
    return true;
}

// Expands the references of the formula by the formulas of the items they
// caption until none is known; a cycle when the function's own reference
// turns up. Each reference is expanded once, so a cycle stored among other
// functions ends the search too.
bool CustomFunctions::cycleFound(const QString& reference, const QString& formula, QString& culprit) const
{
    // Example: [A] is to become =[B]+1 while the tip of [B] holds =[A]*2. The first round finds no
    // [A] and expands [B]; the second finds [A] in the expanded text and reports a cycle with [B]
    // as the culprit.
    QString t = formula;
    culprit = reference;
    QSet<QString> expanded;
    for (;;) {
        const qsizetype p = t.indexOf(u'[');
        if (p < 0)
            return false;
        if (t.contains(reference))
            return true;
        const qsizetype q = t.indexOf(u']', p);
        if (q < 0)
            return false;
        const QString f = t.mid(p, q - p + 1);
        // Every occurrence is replaced at once, so a reference that turns up again was brought
        // back by another formula. That is a cycle not running through the function being checked.
        if (expanded.contains(f))
            return false;
        int item = 0;
        // Item 0 is left out, as it shows the values of bare expressions and is no function of its
        // own.
        for (int i = 1; i < m_items.itemCount() && item == 0; ++i)
            if (m_items.caption(i) == f)
                item = i;
        if (item == 0)
            return false;
        expanded.insert(f);
        culprit = f;
        t.replace(f, m_items.textTip(item));
    }
}

void CustomFunctions::myFunReset()
{
    if (m_host.formatVersion() < 3)
        return;
    const int index = 61 + kind();
    const QString stored = m_host.optionText(index);
    // The table is cleaned against the highest item number, then ordered. The header is saved only
    // if this changed the text.
    const QString ordered = orderTable(cleanTable(stored, m_items.itemCount() - 1));
    if (ordered == stored)
        return;
    m_host.setOptionText(index, ordered);
    m_host.saveHeader();
}

void CustomFunctions::myFunRePlace(int oldId, int newId, const QString& name)
{
    const int fv = m_host.formatVersion();
    if (fv < 3)
        return;
    const int k = kind();
    // Moves a function from one item to another. The pieces come without their closing brace,
    // which is added again when the text is rebuilt.
    QStringList pieces = tablePieces(table(k));
    const QString old = QLatin1Char('{') + itemDigits(oldId);
    for (QString& piece : pieces) {
        if (!piece.startsWith(old))
            continue;
        // A name narrows the search to the entry with that reference; an empty name takes the
        // first entry of the old item.
        if (!name.isEmpty() && parseEntry(piece).reference() != name)
            continue;
        // Overwrites the two characters after the brace: moving item 15 to 12 turns {15 into {12.
        piece.replace(1, 2, itemDigits(newId));
        break;
    }
    QString rebuilt;
    for (const QString& piece : pieces)
        rebuilt += piece + QLatin1Char('}');
    m_host.setOptionText(61 + k, rebuilt);
    if (fv < 4)
        return;
    QString codes = m_host.optionText(47 + 3 * k);
    auto setCode = [&codes](int position, const QString& code) {
        // Each item has three characters in this text, counted from item 1: item 5 occupies
        // offsets 12 to 14. Positions outside the text are ignored.
        const qsizetype at = qsizetype(3) * position - 3;
        if (position >= 1 && at + 3 <= codes.size())
            codes.replace(at, 3, code);
    };
    setCode(oldId, QStringLiteral("**0"));
    // The span has to be a single digit, since a longer code would shift the codes of all later
    // items. The new code is set after the old one is cleared, so it also survives when both
    // numbers are equal.
    setCode(newId, QStringLiteral("==") + QString::number(m_host.itemSpan(oldId)));
    m_host.setOptionText(47 + 3 * k, codes);
}

// ---- evaluating -----------------------------------------------------------------

QString CustomFunctions::myFunEval(const QString& formula, const QString& functionName, bool inCompute)
{
    if (m_host.formatVersion() < 3)
        return {};
    QString t = formula;
    // Formulas may be typed over several lines; the breaks are dropped before names are looked
    // for.
    t.remove(QChar(10)).remove(QChar(13));
    const QString argKey = QStringLiteral("★函数") + functionName + QStringLiteral("的自变量‘");

    for (const RecordField& field : m_host.currentRecord()) {
        const QString quotedName = QLatin1Char('\'') + field.name + QLatin1Char('\'');
        if (!t.contains(quotedName))
            continue;
        QString v = fieldText(field.value);
        // During a computation the working value wins over the field, as the record may not have
        // received it yet. Columns without a working value keep the field's content.
        if (inCompute && m_workValues) {
            const int w = workIndexOfColumn(field.name);
            if (w >= 0)
                v = m_workValues->at(w);
        }
        if (v.isEmpty()) {
            m_host.messageListAdd(argKey, field.name + QStringLiteral("’为空值，无法计算函数值。"));
            return {};
        }
        // A minus at position 0 is a sign, one further on suggests an expression. Trimming first
        // turns " -5" into "-5", which then passes the test below.
        if (v.indexOf(u'-') > 0)
            v = trimBlanks(v);
        // Something like 12-3 is refused, because pasted into the formula it could change the
        // order of calculation. Fields with 时间 in their name may contain dashes, but a slash is
        // refused there too.
        if (v.contains(u'/') || (v.indexOf(u'-') > 0 && !field.name.contains(QStringLiteral("时间")))) {
            m_host.messageListAdd(argKey, field.name + QStringLiteral("’为表达式，无法计算函数值。"));
            return {};
        }
        t.replace(quotedName, v);
    }

    // Items come after the record's fields, so a field wins over an item of the same caption. This
    // must happen before the brackets are converted below, or a quoted '[name]' would no longer
    // match its caption.
    for (int i = 1; i < m_items.itemCount(); ++i) {
        const QString c = m_items.caption(i);
        const QString quotedCaption = QLatin1Char('\'') + c + QLatin1Char('\'');
        if (c.isEmpty() || !t.contains(quotedCaption))
            continue;
        QString x = trimBlanks(m_items.text(i));
        // U+0001 marks a blank item, so that the test after the replacement ends the evaluation
        // with a message.
        if (x.isEmpty())
            x = QString(QChar(1));
        t.replace(quotedCaption, x);
        if (t.contains(QChar(1))) {
            m_host.messageListAdd(argKey, c + QStringLiteral("’为空，无法计算函数值。"));
            return {};
        }
    }

    t.replace(u'{', u'(').replace(u'[', u'(').replace(u'}', u')').replace(u']', u')');
    t = trimBlanks(t);
    while (t.startsWith(u'='))
        t = trimBlanks(t.mid(1));
    // Restores commas and apostrophes written as control characters. Done after the names are
    // replaced, a restored apostrophe can't be taken for the quote around a name.
    t.replace(QChar(7), u',').replace(QChar(5), u'\'');
    t = evalBH(t, m_host.currentTable(), m_host.formatVersion(), m_evaluator);

    // A result that is one quoted string is returned without its quotes and not evaluated. The
    // count of two keeps "a"&"b" out of this branch, though it also starts and ends with a quote.
    if (t.size() >= 2 && t.front() == u'"' && t.back() == u'"' && t.count(u'"') == 2)
        return t.mid(1, t.size() - 2);
    const script::Result<QString> value = m_evaluator.evalText(t);
    if (value)
        return *value;
    // The error text becomes the function's value. The hint at the record information is added
    // only if diagnose() wrote something there.
    QString result = value.error().errText();
    if (diagnose(t, functionName))
        result += QStringLiteral("【见记录信息 Ctrl+Shift+F1】");
    return result;
}

// The lines that point at what made an evaluation fail: characters outside
// ASCII (a double-byte code of the code page) and quoted names that no field
// and no item replaced. True when a line was written.
bool CustomFunctions::diagnose(const QString& text, const QString& functionName)
{
    QString chinese;
    QString names;
    bool inside = false;
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            chinese += c;
        // The opening quote is collected and the closing one is not, which is why the message adds
        // one at the end: 'A'+'B' is listed as 'A'B'.
        if (c == u'\'')
            inside = !inside;
        if (inside)
            names += c;
    }
    const QString key = QStringLiteral("★函数") + functionName;
    if (!chinese.isEmpty())
        m_host.messageListAdd(key + QStringLiteral("中发现以下中文字符,这也许会导致错误： ") + chinese, QString());
    if (!names.isEmpty())
        m_host.messageListAdd(key + QStringLiteral("中发现以下变量名从录入栏中找不到：") + names + QLatin1Char('\''), QString());
    return !chinese.isEmpty() || !names.isEmpty();
}

int CustomFunctions::myFunRefresh(const QString& caption, bool inCompute)
{
    if (m_host.formatVersion() < 3)
        return 0;
    // A bare expression is shown in item 0, and -1 tells the caller so.
    if (caption.startsWith(u'{')) {
        m_items.setText(0, myFunEval(caption, QString(), inCompute));
        return -1;
    }
    const QList<FunctionEntry> entries = tableEntries(table(kind()));
    // A function may use one that stands later in the table. The first pass gives it the old value
    // of that item, the second the fresh one.
    for (int pass = 0; pass < 2; ++pass) {
        for (const FunctionEntry& e : entries) {
            // Besides the function asked for, this picks those whose formula mentions the caption.
            // The description is left out of the search so that a mention there triggers nothing.
            if (!caption.isEmpty() && !e.withoutDescription().contains(caption))
                continue;
            const int n = e.item;
            if (n < 1 || n >= m_items.itemCount())
                continue;
            m_items.setCaption(n, e.reference());
            m_items.setCaptionTip(n, e.hasSeparator && !e.description.isEmpty() ? e.description : e.name);
            // The tip is where the formula lives while the item shows its value; cycleFound and
            // myFunEdit read it from there.
            m_items.setTextTip(n, e.formula);
            m_items.setText(n, myFunEval(e.formula, e.name, inCompute));
        }
    }
    if (caption.isEmpty())
        return 0;
    // The caption must match exactly here, unlike in the passes above; 0 says that no function
    // carries it.
    for (const FunctionEntry& e : entries)
        if (e.reference() == caption)
            return e.item;
    return 0;
}

// ---- the edit mode --------------------------------------------------------------

void CustomFunctions::myFunEdit(int index, int keyCode)
{
    if (m_host.formatVersion() < 3)
        return;
    const QString caption = m_items.caption(index);
    // Only an item without a caption or one already holding a function can be edited; other
    // captions belong to ordinary entries.
    if (!caption.isEmpty() && !caption.startsWith(u'['))
        return;
    // Windows reports key code 229 while an input method is handling the key, so the real key is
    // unknown and the user is asked. The answer 2 leaves without entering the edit mode.
    if (keyCode == 229) {
        const QString answer = common::myMsgBox(
            m_host.mainWindow(), QStringLiteral("是否要编辑函数？") + LF + QStringLiteral("(若不需要此提示，请关闭中文输入法。)"),
            QStringLiteral("函数"), 65, QStringLiteral("编辑函数"));
        if (answer == QStringLiteral("2"))
            return;
    }
    m_host.setFuncEditItem(index);
    m_items.setMaxLength(index, 65535);
    // All items are disabled first and the edited one enabled again, which has to come before it
    // is given the focus.
    for (int i = 0; i < m_items.itemCount(); ++i)
        m_items.setEnabled(i, false);
    m_items.setEditBoxLocked(false);
    m_items.setEnabled(index, true);
    m_items.setLocked(index, false);
    m_items.setFocus(index);
    QString s = trimBlanks(m_items.textTip(index));
    if (!s.isEmpty()) {
        // The formula is edited without its leading equals signs. An item with no stored formula
        // keeps the text it has.
        while (s.startsWith(u'='))
            s = trimBlanks(s.mid(1));
        m_items.setText(index, s);
        m_items.setSelection(index, 0, 0);
    }
    m_host.takeBatchOfCurrentRecord();
    // Kept until myFunSet ends the edit mode and restores it.
    m_editState = m_host.currentState();
    m_host.showBatchSummary();
    m_host.setGridsEditable(false);
    m_items.setCaptionsMovePointer(false);
    m_host.processEvents();
    m_items.setMemoryList(templates());
}

void CustomFunctions::sendTextToFun(const QString& operand)
{
    const int origin = m_items.editOrigin();
    const int item = m_host.funcEditItem();
    // A negative origin means the formula is being typed in the edit box. Otherwise the text goes
    // to the item under edit, and only for origin 2; in all other cases the operand is ignored.
    const bool box = origin < 0;
    if (!box && !(origin == 2 && item >= 1))
        return;
    const QString t = box ? m_items.editBoxText() : m_items.text(item);
    const int s = box ? m_items.editBoxSelStart() : m_items.selStart(item);
    const int l = box ? m_items.editBoxSelLength() : m_items.selLength(item);
    const QString inserted = t.left(s) + QLatin1Char(' ') + operand + QLatin1Char(' ') + t.mid(s + l);
    // Puts the caret right behind the operand, before the blank that follows. With s = 2 and VCF,
    // the blank is at 2, the name at 3 to 5 and the caret at 6.
    const int caret = s + int(operand.size()) + 1;
    if (box) {
        m_items.setEditBoxImeOff();
        m_items.setEditBoxText(inserted);
        m_items.focusEditBox();
        // The selection is set last, since replacing the text moves the caret.
        m_items.setEditBoxSelection(caret, 0);
    } else {
        m_items.setImeOff(item);
        m_items.setText(item, inserted);
        m_items.setFocus(item);
        m_items.setSelection(item, caret, 0);
    }
}

} // namespace computation
