#include "common/schemefile.h"

#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "platform/text/vbconv.h"

#include <QDir>
#include <QFile>

namespace common {

namespace {

const QChar kCr(13);
const QChar kLf(10);

QString numberForm(bool set) { return set ? QStringLiteral(" 1 ") : QStringLiteral(" 0 "); }

} // namespace

QStringList schemeNames(const QString& folder)
{
    QStringList names;
    // The files named *.cp in any case, as a name filter took them; the
    // ending is compared here rather than by a filter compiled at every call.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& f : files)
        if (f.endsWith(QLatin1String(".cp"), Qt::CaseInsensitive))
            names << f.left(f.size() - 3);
    return names;
}

QString schemeFilePath(const QString& folder, const QString& name) { return folder + u'/' + name + QStringLiteral(".cp"); }

QString schemeNameRefusal(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("方案名称不能为空。");
    bool control = false;
    for (QChar c : name)
        control = control || c.unicode() < 32 || c.unicode() == 127;
    if (control || name.contains(u'/') || name.contains(QStringLiteral("..")))
        return QStringLiteral("方案名称不能含有“/”、“..”或控制字符。");
    // File names on disk are UTF-8; the folder's file system takes 255 bytes.
    if ((name + QStringLiteral(".cp")).toUtf8().size() > 255)
        return QStringLiteral("方案名称太长。");
    return {};
}

bool isNumberRow(int row) { return row == 7 || row == 8 || row == 17 || row == 20 || row == 21; }

QString functionStoreForm(QString text)
{
    text.replace(u',', QChar(7));
    text.replace(u'\'', QChar(5));
    text.replace(QStringLiteral("\r\n"), QString(QChar(23)));
    // A lone line end cannot stand in a line either.
    text.replace(kCr, QChar(23));
    text.replace(kLf, QChar(23));
    return text;
}

QString functionPlainForm(QString text)
{
    text.replace(QChar(7), u',');
    text.replace(QChar(5), u'\'');
    text.replace(QChar(23), QStringLiteral("\r\n"));
    return text;
}

QStringList schemeFileLines(const SchemeContent& c)
{
    QStringList lines;
    lines.reserve(kSchemeFileLines);
    QString remark = c.remark;
    remark.replace(QStringLiteral("\r\n"), QString(QChar(7)));
    remark.remove(kCr);
    remark.remove(kLf);
    lines << (remark.startsWith(u'"') ? u'"' + remark + u'"' : remark);
    lines << QString();
    for (int row = 1; row <= 21; ++row)
        lines << (isNumberRow(row) ? numberForm(c.methods[size_t(row)])
                                   : (c.methods[size_t(row)] ? QStringLiteral("True") : QStringLiteral("False")));
    lines << QString();
    for (bool in : c.inputs)
        lines << numberForm(in);
    lines << functionStoreForm(c.functions);
    QString digits = c.digits;
    digits.remove(kCr);
    digits.remove(kLf);
    lines << digits;
    QString decimals = c.decimals;
    decimals.remove(kCr);
    decimals.remove(kLf);
    lines << decimals;
    return lines;
}

bool writeSchemeFile(const QString& path, const SchemeContent& content, QString* error)
{
    text::SeqWriter w;
    for (const QString& line : schemeFileLines(content))
        w.printLine(line);
    return w.save(path, error);
}

std::optional<bool> SchemeFile::boolAt(int n) const
{
    if (!has(n))
        return std::nullopt;
    const QString v = line(n).trimmed();
    if (v.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || v == QStringLiteral("#TRUE#"))
        return true;
    if (v.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0 || v == QStringLiteral("#FALSE#"))
        return false;
    if (const auto d = text::parseNumber(v))
        return *d != 0;
    return std::nullopt;
}

std::optional<int> SchemeFile::intAt(int n) const
{
    if (!has(n))
        return std::nullopt;
    const auto d = text::parseNumber(line(n).trimmed());
    if (!d || *d < -32768 || *d > 32767)
        return std::nullopt;
    return int(text::roundEven(*d));
}

std::optional<SchemeFile> readSchemeFile(const QString& path, QString* error)
{
    text::SeqReader r;
    if (!r.open(path)) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    SchemeFile f;
    while (!r.atEnd() && f.lines.size() < kSchemeFileLines) {
        QString v = r.lineInput();
        if (f.lines.isEmpty() && v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
            v = v.mid(1, v.size() - 2);
        if (f.lines.size() == 38)   // line 39: a file written elsewhere may hold raw commas
            v = functionStoreForm(v);
        f.lines << v;
    }
    return f;
}

void takeIntoCurrentScheme(const SchemeFile& file, std::span<bool> schemeMethods, std::span<bool> schemeInputs,
                           QString& schemeFunctions, QString& schemeDigits, QString& currentDecimals)
{
    for (int row = 1; row <= 22; ++row)
        if (const auto b = file.boolAt(row + 2); b && size_t(row * 4) < schemeMethods.size())
            schemeMethods[size_t(row * 4)] = *b;
    for (int row = 0; row <= 13; ++row)
        if (const auto b = file.boolAt(row + 25); b && size_t(row * 4) < schemeInputs.size())
            schemeInputs[size_t(row * 4)] = *b;
    if (file.has(39)) {
        const QStringList parts = schemeFunctions.split(QChar(3));
        schemeFunctions = file.functionLine() + QChar(3) + parts.value(1) + QChar(3) + parts.value(2) + QChar(3)
                          + parts.value(3);
    }
    if (file.has(40)) {
        const QString line = file.line(40);
        if (schemeDigits.size() < 20)
            schemeDigits = schemeDigits.leftJustified(20, u'0');
        for (int b = 0; b < 5 && b < line.size(); ++b)
            schemeDigits[4 * b] = line[b];
    }
    if (file.has(41))
        currentDecimals = file.line(41);
}

} // namespace common
