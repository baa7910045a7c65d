/*
 * Applies the text rules of report scripts through free functions that share no changing state.
 * Reading decodes the file, splits it into lines and normalises each one; writing encodes the
 * lines and replaces the file. Two classifiers judge a line by different rules, one for the
 * designer and one for the report output, so a change to one does not carry over to the other. The
 * field functions and the whole-script checks depend on one separator that contains the braces
 * between two fields.
 */
#include "rptcraft/scripteditor/reportscript.h"

#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace reportscript {

namespace {

const QString& separator()
{
    // Splitting at this swallows the inner braces: "{a}" Chr(7) "{b}" becomes "{a" and "b}". The
    // outermost braces are left for each caller to handle.
    static const QString sep = QStringLiteral("}") + QChar(7) + QStringLiteral("{");
    return sep;
}

QChar markOf(const QString& line)
{
    return line.isEmpty() ? QChar() : line.at(0);
}

// VB's Trim: blanks only.
QString trimBlanks(const QString& s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && s.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && s.at(to - 1) == QLatin1Char(' '))
        --to;
    return s.mid(from, to - from);
}

} // namespace

QString fieldSeparator()
{
    return separator();
}

QString groupEndLine()
{
    return QStringLiteral(" 【 ☆☆☆ 分组 ☆☆☆ 】");
}

QString pauseLine()
{
    return QStringLiteral(" 【 ☆☆☆ 暂停 ☆☆☆ 】");
}

QString endLine()
{
    return QStringLiteral(" 【 ★★★ 结束 ★★★ 】");
}

QString reportTypeLine(bool ledger, int rowsPerPage)
{
    if (!ledger)
        return QStringLiteral(" 【设置：类型=报告单;】");
    return QStringLiteral(" 【设置：类型=流水账;行距=%1;】").arg(rowsPerPage);
}

QString directiveLine(const QString& kind, const QString& text)
{
    return QStringLiteral(" 【") + kind + QStringLiteral("：") + text + QStringLiteral("】");
}

QString scriptPathFor(const QString& workbookPath)
{
    const qsizetype dot = workbookPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return workbookPath + QStringLiteral(".rdsl");
    // Only the last extension is exchanged: "book.v2.xls" gives "book.v2.rdsl".
    return workbookPath.left(dot + 1) + QStringLiteral("rdsl");
}

QStringList splitScriptText(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i) != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A final line end adds no empty line: "a" CR LF gives one line, and an empty text gives none.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString normaliseReadLine(const QString& line)
{
    QString s = line;
    // Quotes are removed before the cuts below, so a quote that becomes the last character only
    // through a cut stays in the line.
    if (s.startsWith(QLatin1Char('"')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('"')))
        s.chop(1);
    const qsizetype one = s.indexOf(QChar(1));
    if (one >= 0)
        s.truncate(one);
    const qsizetype note = s.indexOf(QStringLiteral("【注释："));
    // A line that is itself a note has this text at index 1, right after its mark, and is kept
    // whole; from index 2 on it is a remark trailing other text.
    if (note >= 2)
        s.truncate(note);
    return s;
}

ReadResult readScript(const QString& scriptPath, bool createMissing)
{
    ReadResult r;
    if (createMissing && !QFileInfo::exists(scriptPath)) {
        QFile made(scriptPath);
        // NewOnly fails if the file has appeared since the check above. The second look accepts
        // that case and leaves the verdict to the read below.
        if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFileInfo::exists(scriptPath)) {
            r.error = made.errorString();
            return r;
        }
    }
    const text::GbkFile file = text::readGbkFile(scriptPath);
    if (!file.ok) {
        r.error = file.error;
        return r;
    }
    r.ok = true;
    r.badSequences = file.badSequences;
    const QStringList raw = splitScriptText(file.text);
    r.lines.reserve(raw.size());
    for (const QString& line : raw)
        r.lines.append(normaliseReadLine(line));
    return r;
}

QByteArray encodeScript(const QStringList& lines, int* unmappable)
{
    QByteArray bytes;
    int bad = 0;
    for (const QString& line : lines) {
        int lineBad = 0;
        bytes += text::toGbk(line, &lineBad);
        bytes += "\r\n";
        bad += lineBad;
    }
    if (unmappable)
        *unmappable = bad;
    return bytes;
}

bool writeScript(const QString& scriptPath, const QStringList& lines, QString* error)
{
    return text::replaceFileAtomically(scriptPath, encodeScript(lines), error);
}

LineKind designerKind(const QString& line)
{
    if (line.isEmpty())
        return LineKind::Empty;
    // The mark itself is not examined, so a directive whose first character is "'" still counts as
    // a directive here, while outputKind ignores it. A line of one character is an instruction.
    if (line.size() < 2 || line.at(1) != QChar(0x3010))
        return LineKind::Instruction;
    const QString body = line.mid(1);
    if (body.startsWith(QStringLiteral("【设置：")))
        return LineKind::ReportType;
    if (body.startsWith(QStringLiteral("【说明：")))
        return LineKind::Description;
    if (body.startsWith(QStringLiteral("【注释：")))
        return LineKind::Note;
    if (body.startsWith(QStringLiteral("【条件：")))
        return LineKind::Condition;
    // Both sides are compared without their first character, so the fixed lines are recognised
    // under any mark.
    if (body == groupEndLine().mid(1))
        return LineKind::GroupEnd;
    if (body == pauseLine().mid(1))
        return LineKind::Pause;
    if (body == endLine().mid(1))
        return LineKind::End;
    return LineKind::OtherDirective;
}

bool isDesignerDirective(const QString& line)
{
    const LineKind k = designerKind(line);
    return k != LineKind::Empty && k != LineKind::Instruction;
}

OutputKind outputKind(const QString& line)
{
    if (trimBlanks(line).isEmpty())
        return OutputKind::Skipped;
    // A void line gets past this test but matches none of the later ones, which all require " 【"
    // at the start, and so ends as Ignored.
    if (!line.startsWith(QStringLiteral(" 【")) && !line.startsWith(QLatin1Char('\'')))
        return OutputKind::Instruction;
    if (line.startsWith(QStringLiteral(" 【设置：")))
        return OutputKind::ReportType;
    if (line == groupEndLine())
        return OutputKind::GroupEnd;
    if (line == pauseLine())
        return OutputKind::Pause;
    if (line.startsWith(QStringLiteral(" 【条件：")))
        return OutputKind::Condition;
    if (line == endLine())
        return OutputKind::End;
    return OutputKind::Ignored;
}

OutputInstruction outputInstruction(const QString& line)
{
    OutputInstruction r;
    r.mark = trimBlanks(line.left(1));
    // For "A{x}" Chr(7) "{y}" the body is cut to "x}" Chr(7) "{y" and splits into "x" and "y". The
    // last character goes whether or not it is a brace, and an empty body still gives one empty
    // field.
    QString body = line.size() > 2 ? line.mid(2) : QString();
    if (!body.isEmpty())
        body.chop(1);
    r.fields = body.split(separator());
    return r;
}

QStringList splitFields(const QString& line)
{
    return line.mid(1).split(separator());
}

QStringList editFields(const QString& line)
{
    const QString rest = line.mid(2);
    if (rest.isEmpty())
        return QStringList(kFieldCount, QString());
    // The number of fields is whatever the line holds; only the empty case above is filled up to
    // kFieldCount.
    return rest.split(separator());
}

QString joinInstruction(QChar mark, const QStringList& fields)
{
    // Fields beyond the thirteenth are dropped and missing ones added empty, so the written line
    // has the full count whatever the caller passes.
    QStringList all = fields.mid(0, kFieldCount);
    while (all.size() < kFieldCount)
        all.append(QString());
    return QString(mark) + QLatin1Char('{') + all.join(separator()) + QLatin1Char('}');
}

std::optional<QString> sameKey(const QString& line, int a, int b)
{
    const QStringList f = splitFields(line);
    if (a < 0 || f.size() < a + 1 || b < 0 || b >= f.size())
        return std::nullopt;
    // With (1, 0), a line starting "A{s}" Chr(7) "{c}" Chr(7) gives "c{s"; the brace kept by field
    // 0 marks where the second part begins.
    return f.at(a) + f.at(b);
}

QString columnLetters(int column)
{
    auto letter = [](int n) { return QChar(64 + n); };
    if (column < 1 || column > 702)
        return QString();
    if (column <= 26)
        return QString(letter(column));
    // There is no zero digit, hence column - 1 and the special remainder: 52 gives 51 / 26 = 1 and
    // remainder 0, so "AZ"; 53 gives 52 / 26 = 2 and remainder 1, so "BA".
    const int rem = column % 26;
    return QString(letter((column - 1) / 26)) + letter(rem == 0 ? 26 : rem);
}

QString cellAddress(int column, int row)
{
    return columnLetters(column) + QString::number(row);
}

bool isPageTitleMark(QChar c)
{
    return c >= QLatin1Char('1') && c <= QLatin1Char('9');
}

QString worksheetOfLine(const QString& line)
{
    const qsizetype sep = line.indexOf(separator());
    if (sep < 1)
        return QString();
    // sep serves as a length counted from index 1, which takes in the closing brace: "1{s}" Chr(7)
    // has sep = 3 and yields "{s}".
    return line.mid(1, sep);
}

QString checkPageTitles(const QStringList& lines)
{
    QStringList keys;
    for (const QString& line : lines) {
        if (trimBlanks(line).isEmpty())
            continue;
        // Lines after the end line are not checked.
        if (line.contains(QStringLiteral("★★★ 结束 ★★★")))
            break;
        if (line.startsWith(QStringLiteral(" 【")) || line.startsWith(QLatin1Char('\'')))
            continue;
        // The mark moves to the back, so sorting goes by worksheet first and the mark can still be
        // read as the key's last character. Blank lines were skipped above, so no key is empty.
        keys.append(line.mid(1) + line.left(1));
    }
    // Sorting brings the lines of one worksheet together, since their keys share the text up to
    // Chr(7); the loop below then needs just one running count.
    std::sort(keys.begin(), keys.end(), [](const QString& x, const QString& y) {
        return QStringView(x).compare(QStringView(y), Qt::CaseSensitive) < 0;
    });
    QString out;
    auto sheetOf = [](const QString& key) {
        const qsizetype bell = key.indexOf(QChar(7));
        return bell < 0 ? key : key.left(bell);
    };
    auto flush = [&out](const QString& sheet, int count) {
        if (count == 0)
            out += QStringLiteral("工作表") + sheet + QStringLiteral("无页标题，无法输出") + sheet
                   + QStringLiteral("的内容。\n");
        else if (count >= 2)
            out += QStringLiteral("工作表%1有%2个页标题，将重复生成打印(预览)页。\n").arg(sheet).arg(count);
    };
    QString sheet;
    int count = 0;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString s = sheetOf(keys.at(i));
        if (i > 0 && s != sheet) {
            flush(sheet, count);
            count = 0;
        }
        sheet = s;
        if (isPageTitleMark(keys.at(i).back()))
            ++count;
    }
    // The last worksheet has no following one to trigger its report. A count of exactly one title
    // produces no text.
    if (!keys.isEmpty())
        flush(sheet, count);
    return out;
}

bool capChange(const QStringList& lines, int i)
{
    if (i < 0 || i >= lines.size())
        return true;
    const QString mark = lines.at(i).left(1);
    if (mark == QLatin1String(" "))
        return true;
    const QString ref = QLatin1Char('@') + mark + QLatin1Char('@');
    // The search begins at line i itself, so a line that expands its own mark also holds on to it.
    // Uses above i do not count, as they precede the definition.
    for (qsizetype k = i; k < lines.size(); ++k) {
        const QString& line = lines.at(k);
        if (markOf(line) != QLatin1Char('\'') && line.contains(ref))
            return false;
    }
    return true;
}

QStringList expandedNames(const QString& line)
{
    QStringList names;
    qsizetype p = 0;
    const qsizetype n = line.size();
    while (p < n) {
        // "@x@@y@" gives x and y. In "@x@y@" the second "@" is consumed as the close of x, so only
        // x is found. Repeated names are listed repeatedly.
        if (line.at(p) == QLatin1Char('@') && p + 2 < n && line.at(p + 2) == QLatin1Char('@')) {
            names.append(QString(line.at(p + 1)));
            p += 3;
        } else {
            ++p;
        }
    }
    return names;
}

} // namespace reportscript
