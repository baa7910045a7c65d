/*
 * Turns the separated fields of one instruction line into an InstructionForm and builds the line
 * again from the form, with the choice lists and checks needed around that. formFromFields() and
 * assembleInstruction() are two halves of one format: field order, the marks @, # and $ and the
 * words of the lists have to agree in both. Some form members are indexes into those lists, so the
 * order of entries matters as much as their text. The checks only report; fieldList() also queries
 * the template database.
 */
#include "rptcraft/instruction.h"

#include "platform/db/recordset.h"
#include "platform/text/vbconv.h"
#include "rptcraft/scripteditor/reportscript.h"

#include <QtNumeric>

#include <cmath>

namespace rptcraft {

namespace {
const QChar kBel(7);
}

QString defaultInstructionFilter()
{
    return QStringLiteral("明细号 ≈ $主线批次$ 并且 ★ 非 ≈ '%作废%'");
}

QStringList operationList()
{
    const QString q(QChar(34));
    return {"无运算", "目标+源", "目标-源", "目标*源", "目标/源", "目标^源", "源-目标", "源/目标", "源^目标",
            "ABS(源)", "SQR(源)", "ROUND(源,3)",
            q + "目标" + q + " & " + q + "源" + q,
            q + "源" + q + " & " + q + "目标" + q,
            "LEFT(" + q + "源" + q + " ,1)",
            "RIGHT(" + q + "源" + q + " ,1)",
            "MID(" + q + "源" + q + ",2 ,1)",
            "LEN(" + q + "源" + q + ")"};
}

// The last entry has to stay equal to insertTextSource(), with which assembleInstruction() and
// fieldList() compare the table name.
QStringList sourceTables()
{
    return {"汇总", "罐明细", "管线明细", "流量计明细", "车船明细", "(插入字)"};
}

QString insertTextSource() { return QStringLiteral("(插入字)"); }

QStringList pseudoFields()
{
    return {"(序号)", "(页码)", "(总页数)", "(打印时间)", "(函数)", "(文本)", "(用户输入)"};
}

// InstructionForm::task is an index into this list, while the line stores the word. Reordering
// changes what an index means; rewording makes stored lines unrecognised.
QStringList taskWords() { return {"重试沿用", "忽略继续", "取消工作表", "取消工作簿", "取消任务", "询问用户"}; }
QStringList targetWords() { return {"保留", "待命", "清空"}; }
QStringList decimalsChoices() { return {"默认", "0", "1", "2", "3", "4", "5"}; }
// The blank after 默认 matters: outputForm() turns "默认 " into -2, but the "默认" of decimalsChoices()
// into -1.
QStringList yesNoChoices() { return {"默认 ", "是", "否"}; }
QStringList negativeChoices() { return {"-", "红 ", "红-", "红()", "蓝 ", "蓝-", "蓝()", "黄 ", "黄-", "黄()"}; }
QStringList textPatternChoices() { return {"0", "0.000", "0,0", "0,0.000", "yyyy-mm-dd hh:nn:ss"}; }

QString normaliseRowNumbers(const QString& text)
{
    QString s = text;
    return s.remove(u' ').replace(u'，', u',');
}

// Fields are taken by position, and a missing one leaves the form's default, so a shorter line can
// still be read. The filter differs: missing or empty, it becomes defaultInstructionFilter().
InstructionForm formFromFields(const QStringList& f)
{
    InstructionForm form;
    auto has = [&](int i) { return i < f.size(); };
    if (has(0)) form.sheet = f[0];
    if (has(1)) form.cell = f[1];
    if (has(11)) form.note = f[11].mid(3);
    if (has(9) && !f[9].isEmpty()) {
        // Column first, then row: "2,5" is column offset 2 and row offset 5, and "2" alone leaves
        // the row offset at its default.
        const QStringList parts = f[9].split(u',');
        form.colOffset = parts[0];
        if (parts.size() > 1)
            form.rowOffset = parts[1];
    }
    if (has(2)) form.table = f[2];
    if (has(3)) form.field = f[3];
    if (has(6)) form.format = f[6];
    if (has(10) && !f[10].isEmpty()) {
        const QString rest = f[10].mid(1);
        switch (f[10].at(0).unicode()) {
        case u'@':
            form.output = InstructionForm::Output::FormatSource;
            form.formatCell = rest;
            break;
        // Decimals, leading zero, negative style and thousands separator, joined by underscores.
        // "#-1_-2_红-_0" gives decimals 默认, leading zero index 0, negative 红- and thousands index
        // 2.
        case u'#': {
            form.output = InstructionForm::Output::Number;
            const QStringList p = rest.split(u'_');
            form.decimals = QString(p[0]).replace(QStringLiteral("-1"), QStringLiteral("默认"));
            auto row = [](const QString& s, int& into) {
                // Stored -2, -1 and 0 become the indexes 0, 1 and 2 of yesNoChoices(). Text
                // without a usable number becomes infinity, fails the range test and leaves the
                // default.
                const double r = std::trunc(text::valInRange(s).value_or(qInf())) + 2;
                if (r >= 0 && r < 3)
                    into = int(r);
            };
            if (p.size() > 1) row(p[1], form.leadingZero);
            if (p.size() > 2 && negativeChoices().contains(p[2])) form.negative = p[2];
            if (p.size() > 3) row(p[3], form.thousands);
            break;
        }
        case u'$':
            form.output = InstructionForm::Output::Text;
            form.textPattern = rest;
            break;
        default:
            break;
        }
    }
    if (has(8)) form.operation = f[8].isEmpty() ? QStringLiteral("无运算") : f[8];
    // Cuts the three characters of "注释：" and the last character too: "注释：ab}" has 6, so mid(3, 2)
    // gives "ab".
    if (has(12) && f[12].size() >= 4) form.comment = f[12].mid(3, f[12].size() - 4);
    form.filter = has(7) && !f[7].isEmpty() ? f[7] : defaultInstructionFilter();
    if (has(4) && !f[4].isEmpty()) {
        // All five words mean the first row, and assembleInstruction() writes # for it, so a line
        // read with 1++ is written with #.
        static const QStringList first = {"#", "+", "1++", "1++0", "!"};
        if (f[4] == u"*") {
            form.rows = InstructionForm::Rows::All;
        } else if (first.contains(f[4])) {
            form.rows = InstructionForm::Rows::First;
        } else {
            form.rows = InstructionForm::Rows::Numbers;
            form.rowNumbers = normaliseRowNumbers(f[4]);
        }
    }
    if (has(5)) {
        const QStringList tasks = taskWords(), targets = targetWords();
        // The words are searched for anywhere in the field, and the first hit in list order wins.
        // "无源处理：清空_忽略继续" gives task 1 and target 2.
        for (int i = 0; i < tasks.size(); ++i)
            if (f[5].contains(tasks[i])) {
                form.task = i;
                break;
            }
        for (int i = 0; i < targets.size(); ++i)
            if (f[5].contains(targets[i].left(2))) {
                form.target = i;
                break;
            }
    }
    return form;
}

namespace {

// (函数), (文本) and (用户输入) return true, because their text travels in the filter field.
bool writesFilter(const QString& field)
{
    return !(field.isEmpty() || field == u"(序号)" || field == u"(页码)" || field == u"(打印时间)" ||
             field == u"(总页数)");
}

QString outputForm(const InstructionForm& form)
{
    QString out;
    switch (form.output) {
    case InstructionForm::Output::FormatSource:
        out = u'@' + form.formatCell;
        break;
    case InstructionForm::Output::Number:
        out = u'#' + form.decimals + u'_' + yesNoChoices().value(form.leadingZero) + u'_' + form.negative + u'_' +
              yesNoChoices().value(form.thousands);
        // "默认 " with its blank has to be replaced first, or the shorter "默认" would match inside it
        // and leave "-1 ". "#2_是_红-_否" becomes "#2_-1_红-_0".
        out.replace(QStringLiteral("默认 "), QStringLiteral("-2")).replace(QStringLiteral("默认"), QStringLiteral("-1"))
            .replace(QStringLiteral("是"), QStringLiteral("-1")).replace(QStringLiteral("否"), QStringLiteral("0"));
        break;
    case InstructionForm::Output::Text:
        out = u'$' + QString(form.textPattern).replace(QStringLiteral("默认"), QStringLiteral("-1"));
        break;
    case InstructionForm::Output::Default:
        break;
    }
    return out.size() == 1 ? QString() : out;
}

} // namespace

// Writes 13 braced fields with a BEL between them. Those up to the format append it, those from
// the operation on put it in front, so the line does not end in one.
QString assembleInstruction(QChar mark, const InstructionForm& form)
{
    auto field = [](const QString& s) { return u'{' + s + u'}' + kBel; };
    QString line = mark + field(form.sheet) + field(form.cell.toUpper()) + field(form.table) + field(form.field);
    if (form.table != insertTextSource()) {
        const QString rows = form.rows == InstructionForm::Rows::Numbers ? form.rowNumbers
                             : form.rows == InstructionForm::Rows::All   ? QStringLiteral("*")
                                                                         : QStringLiteral("#");
        line += field(rows) + field(QStringLiteral("无源处理：") + targetWords().value(form.target) + u'_' +
                                    taskWords().value(form.task));
    } else {
        line += field({}) + field(QStringLiteral("_"));
    }
    line += field(form.format);
    if (writesFilter(form.field)) {
        line += u'{' + form.filter + u'}';
        // Works on the whole line built so far, not just the filter; the fields added below are
        // untouched. It is a single pass, so four blanks become two.
        line.replace(QStringLiteral("  "), QStringLiteral(" "));
    } else {
        line += QStringLiteral("{}");
    }
    QString offset = form.colOffset + u',' + form.rowOffset;
    if (offset == u",")
        offset = QStringLiteral("0,0");
    line += kBel + (u'{' + form.operation + u'}');
    line += kBel + (u'{' + offset + u'}');
    line += kBel + (u'{' + outputForm(form) + u'}');
    line += kBel + (QStringLiteral("{批注：") + form.note + u'}');
    line += kBel + (QStringLiteral("{注释：") + form.comment + u'}');
    return line;
}

bool fieldNeedsConfirmation(const InstructionForm& form, const QStringList& fieldItems)
{
    // An empty field name needs no confirmation, since every string contains the empty one.
    return !fieldItems.contains(form.field) && !form.filter.contains(form.field);
}

bool filterNeedsConfirmation(const InstructionForm& form)
{
    if (!writesFilter(form.field))
        return false;
    const QString bare = QString(form.filter).remove(u' ');
    return bare.isEmpty() || bare == u"1=1";
}

bool holdsFieldSeparator(const InstructionForm& form)
{
    // A separator inside a value would shift the fields after it when the line is split again. A
    // new free-text member of the form belongs in this list.
    const QString sep = reportscript::fieldSeparator();
    for (const QString* s : {&form.sheet, &form.cell, &form.note, &form.colOffset, &form.rowOffset, &form.table,
                             &form.field, &form.format, &form.rowNumbers, &form.filter, &form.operation,
                             &form.decimals, &form.textPattern, &form.formatCell, &form.comment})
        if (s->contains(sep))
            return true;
    return false;
}

// Returns line numbers counted from 1, while editIndex counts from 0. The search text includes the
// separator and the closing brace, so the note "A" does not match "AB".
QList<int> duplicateNoteLines(const QStringList& lines, int editIndex, const QString& note)
{
    QList<int> found;
    if (note.isEmpty())
        return found;
    const QString c = kBel + QStringLiteral("{批注：") + note + u'}';
    for (int i = 0; i < lines.size() && lines[i] != reportscript::endLine(); ++i)
        if (!lines[i].startsWith(u'\'') && i != editIndex && lines[i].contains(c))
            found << i + 1;
    return found;
}

// Looks at the first @ only and takes the next character as the name: "批次=@A" needs a line
// starting with A at editIndex or above it. An @ at the very end makes the name a null QChar.
std::optional<QChar> undefinedMacro(const QStringList& lines, int editIndex, const QString& filter)
{
    const qsizetype at = filter.indexOf(u'@');
    if (at < 0)
        return std::nullopt;
    const QChar m = at + 1 < filter.size() ? filter.at(at + 1) : QChar();
    for (int i = std::min<int>(editIndex, int(lines.size()) - 1); i >= 0; --i)
        if (!lines[i].isEmpty() && lines[i].at(0) == m)
            return std::nullopt;
    return m;
}

QStringList fieldList(const QString& table, const QString& currentFilter, const db::Connection& templ)
{
    if (table == insertTextSource())
        return pseudoFields();
    QStringList names;
    db::Recordset rs;
    if (currentFilter.left(7).toUpper() == u"SELECT ") {
        // The user's statement runs read-only on the template copy.
        db::Connection readOnly;
        db::Status st;
        if (templ.isOpen() && templ.readOnly())
            readOnly = templ;
        else if (templ.isOpen())
            st = readOnly.open(templ.path(), db::Connection::Mode::ReadOnly);
        if (st && templ.isOpen() &&
            rs.open(readOnly, currentFilter, {}, db::CursorType::Static, db::LockType::ReadOnly) && rs.isOpen()) {
            QStringList cols = rs.fieldNames();
            const qsizetype n = cols.size();
            for (qsizetype i = 0; i < n; ++i) {
                // Dropped by name and place together: a column called io anywhere but last but one
                // stays in the list.
                if (i == n - 2 && cols[i] == u"io") continue;
                if (i == n - 1 && cols[i] == u"opt") continue;
                names << cols[i];
            }
        } else {
            // The statement could not be opened, so the names come from its text between select
            // and from. In "a+b, c AS d" the first part has no alias and gives Expr1000, the
            // second gives d.
            qsizetype end = currentFilter.indexOf(QStringLiteral(" from "), 0, Qt::CaseInsensitive);
            const QString list = currentFilter.mid(7, end < 0 ? -1 : end - 7);
            const QStringList parts = list.split(u',');
            for (int i = 0; i < parts.size(); ++i) {
                const QString part = parts[i].trimmed();
                const qsizetype as = part.indexOf(QStringLiteral(" AS "), 0, Qt::CaseInsensitive);
                names << (as >= 0 ? part.mid(as + 4).trimmed() : QStringLiteral("Expr%1").arg(1000 + i));
            }
        }
    } else if (rs.open(templ, QStringLiteral("select * from ") + table + QStringLiteral(" where 1=2"), {},
                       db::CursorType::Static, db::LockType::ReadOnly)) {
        names = rs.fieldNames();
        // Tables with names longer than two characters lose their last two columns; 汇总 keeps all.
        // max() is needed because mid() with a negative length would return the whole list.
        if (table.size() > 2)
            names = names.mid(0, std::max<qsizetype>(0, names.size() - 2));
    }
    names << QStringLiteral("(源记录总数)") << QStringLiteral("(源记录行号)");
    while (names.size() < 8)
        names << QString();
    return names;
}

// The tests add up: 油温_℃ gets the four number patterns, its own six entries and 全部.
QStringList formatProposals(const QString& f)
{
    QStringList p;
    if (f.contains(u'_')) p << "0" << "0.000" << "0,0" << "0,0.000";
    if (f == u"油温_℃") p << "平均" << "第1点" << "第2点" << "第3点" << "第4点" << "第5点";
    if (f == u"液位_m") p << "实高" << "下尺" << "浸尺";
    if (f == u"明水高_m") p << "第1层" << "第2层" << "第3层";
    if (f == u"明细号") p << "批次" << "记录号";
    if (f == u"时间" || f == u"开始时间" || f == u"结束时间" || f == u"首次时间")
        p << "年" << "月" << "日" << "时" << "分" << "星期" << "季度";
    if (f == u"(打印时间)") p << "yyyy-mm-dd" << "yyyy-mm-dd hh:nn:ss";
    if (f == u"(页码)") p << "第0页" << "0";
    if (f == u"(总页数)") p << "共0页" << "0";
    if (!f.startsWith(u'(')) p << "全部";
    return p;
}

QString formatTooltip(const QString& format)
{
    if (format == u"0") return QStringLiteral("0  保留整数");
    if (format == u"0.000") return QStringLiteral("0.000  保留3位小数");
    if (format == u"0,0") return QStringLiteral("0,0  使用千位分隔符、保留整数");
    if (format == u"0,0.000") return QStringLiteral("0,0.000  使用千位分隔符、保留3位小数");
    return format;
}

// Turns row and column number into a cell address: "12,3" becomes C12. Text without a comma is
// returned as it is.
QString normaliseCellBox(const QString& text)
{
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return text;
    const double n = std::nearbyint(text::valInRange(QStringView(text).mid(comma + 1)).value_or(qQNaN()));
    // 702 is column ZZ, 26 + 26 * 26. Unreadable text arrives as NaN, for which both comparisons
    // are false, so the negated form returns it unchanged; n < 1 || n > 702 would let it through.
    if (!(n >= 1 && n <= 702))
        return text;
    return reportscript::columnLetters(int(n)) + text.left(comma);
}

} // namespace rptcraft
