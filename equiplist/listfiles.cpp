#include "equiplist/listfiles.h"

#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include <dirent.h>
#include <sys/stat.h>

namespace equiplist {

namespace {

const char* const kGroupFiles[] = {"pipeline", "flowmeter", "ship", "oil"};
const char* const kGroupWords[] = {"管线名", "流量计名", "车船名", "品名"};
const char* const kGroups[] = {"原油", "柴油", "汽油", "A组", "B组"};

// Opens the file for writing without truncating it, so that a missing file
// exists afterwards and an existing one is left as it is.
void createIfMissing(const QString& path)
{
    if (QFileInfo::exists(path))
        return;
    QFile f(path);
    (void)f.open(QIODevice::Append);
}

// Opens a file for the delimited input, creating it empty when missing.
bool openCreating(const QString& path, text::SeqReader& in, bool& ok, QString& error)
{
    createIfMissing(path);
    ok = in.open(path);
    if (!ok)
        error = in.error();
    return ok;
}

QString readFailure(const text::FileBytes& f)
{
    return f.error.isEmpty() ? QStringLiteral("无法读取文件") : f.error;
}

} // namespace

QString nameListFile(int i)
{
    if (i >= 0 && i < 20)
        return QStringLiteral("/%1%2.dat").arg(QString::fromLatin1(kGroupFiles[i / 5])).arg(i % 5);
    static const char* const kOthers[] = {"/name.dat", "/sqr.dat", "/sqd.dat", "/by.dat"};
    return i >= 20 && i < 24 ? QString::fromLatin1(kOthers[i - 20]) : QString();
}

int nameListByteLimit(int i)
{
    if (i < 10)
        return 10;
    if (i < 20)
        return 20;
    static const int kOthers[] = {12, 50, 20, 20};
    return i < 24 ? kOthers[i - 20] : 0;
}

QString builtInCaption(int i)
{
    if (i >= 0 && i < 20)
        return QString::fromUtf8(kGroups[i % 5]) + QString::fromUtf8(kGroupWords[i / 5]);
    static const char* const kOthers[] = {"姓名", "货主", "地点", "备用", "管线名", "管线总长(米)",
                                          "管线内径(米)", "管线介质", "管线保温", "表号/舱号", "液位(米)",
                                          "吃水差(米)", "容积(立方米)", "车船号"};
    return i >= 20 && i < kListCount ? QString::fromUtf8(kOthers[i - 20]) : QString();
}

// Calls line(view) for every line of the decoded file (a QStringView) or of
// its bytes (a QByteArrayView): CR LF or a lone CR ends a line; a last line
// without a line end counts too. A line() that gives a bool stops the walk
// by giving false. True when the last line had its line end.
template <class View, class F>
bool forEachLine(View all, F&& line)
{
    using Unit = typename View::value_type;
    const auto take = [&line](View l) {
        if constexpr (std::is_same_v<std::invoke_result_t<F&, View>, bool>)
            return line(l);
        else
            return line(l), true;
    };
    qsizetype start = 0;
    while (start < all.size()) {
        const qsizetype cr = all.indexOf(Unit('\r'), start);
        if (cr < 0) {
            take(all.sliced(start));
            return false;
        }
        if (!take(all.sliced(start, cr - start)))
            return false;
        start = cr + 1;
        if (start < all.size() && all[start] == Unit('\n'))
            ++start;
    }
    return true;
}

namespace {

// The blank lines of a name-list file, counted on its bytes as forEachLine
// finds them: a CR that begins a line (at the very start, after a lone CR or
// after CR LF). Eight bytes at a time, and only where a CR follows a CR or an
// LF is a byte looked at closely: the lines of a list go on with a name.
int blankLines(QByteArrayView bytes)
{
    const char* b = bytes.data();
    const qsizetype n = bytes.size();
    const auto blankAt = [b](qsizetype q) {
        return b[q] == '\r' && (q == 0 || b[q - 1] == '\r' || (b[q - 1] == '\n' && q >= 2 && b[q - 2] == '\r'));
    };
    // 0x80 in each byte of t that is zero.
    const auto zeroBytes = [](quint64 t) {
        constexpr quint64 kLow7 = 0x7F7F7F7F7F7F7F7FULL;
        return ~(((t & kLow7) + kLow7) | t | kLow7);
    };
    constexpr quint64 kCR = 0x0D0D0D0D0D0D0D0DULL;
    constexpr quint64 kLF = 0x0A0A0A0A0A0A0A0AULL;
    int blanks = 0;
    qsizetype p = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; p < n && p < 8; ++p)
            blanks += blankAt(p);
        for (; p + 8 <= n; p += 8) {
            quint64 word, before;
            std::memcpy(&word, b + p, 8);
            std::memcpy(&before, b + p - 1, 8);
            quint64 seen = zeroBytes(word ^ kCR) & (zeroBytes(before ^ kCR) | zeroBytes(before ^ kLF));
            for (; seen != 0; seen &= seen - 1)
                blanks += blankAt(p + std::countr_zero(seen) / 8);
        }
    }
    for (; p < n; ++p)
        blanks += blankAt(p);
    return blanks;
}

} // namespace

QStringList nameListLines(const QString& decoded, bool* endsWithLineEnd)
{
    QStringList lines;
    const bool ended = forEachLine(QStringView(decoded), [&lines](QStringView l) { lines.append(l.toString()); });
    if (endsWithLineEnd)
        *endsWithLineEnd = ended;
    return lines;
}

NameListLoad loadNameList(const QString& path)
{
    const NameListBytes read = readNameList(path);
    NameListLoad out;
    out.text = nameListText(read.bytes);
    out.modified = read.modified;
    out.ok = read.ok;
    out.error = read.error;
    return out;
}

NameListBytes readNameList(const QString& path)
{
    NameListBytes out;
    text::FileBytes f = text::readFileBytes(path);
    if (!f.ok && !QFileInfo::exists(path)) {
        createIfMissing(path);
        f = text::readFileBytes(path);
    }
    if (!f.ok) {
        out.ok = false;
        out.error = readFailure(f);
    }
    out.modified = blankLines(f.bytes) > 1;
    out.bytes = std::move(f.bytes);
    return out;
}

QString nameListText(const QByteArray& bytes)
{
    const QString decoded = text::fromGbk(bytes);
    QString text;
    text.reserve(decoded.size());
    forEachLine(QStringView(decoded), [&text](QStringView line) {
        if (line.isEmpty())
            return;
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += line;
    });
    return text;
}

std::optional<QString> firstNames(const QString& text, int lines)
{
    qsizetype cut = -1;
    for (int n = 0; n < lines; ++n) {
        cut = text.indexOf(QLatin1Char('\r'), cut + 1);
        if (cut < 0)
            return std::nullopt;
    }
    return text.left(cut);
}

std::optional<QString> firstNames(const QByteArray& bytes, int lines)
{
    // A line end is never part of a GBK character: each line decodes alone.
    // The walk ends at the first name past those: the rest is not looked at.
    QString text;
    int count = 0;
    bool more = false;
    forEachLine(QByteArrayView(bytes), [&](QByteArrayView line) {
        if (line.isEmpty())
            return true;
        if (count == lines) {
            more = true;
            return false;
        }
        if (count++ > 0)
            text += QStringLiteral("\r\n");
        text += text::fromGbk(line);
        return true;
    });
    return more ? std::optional<QString>(text) : std::nullopt;
}

bool saveNameList(const QString& path, const QString& boxText, QString* error)
{
    return text::writeGbkFile(path, boxText + QStringLiteral("\r\n"), error);
}

// ---- gxdat.dat ---------------------------------------------------------------

PipelineLoad loadPipelines(const QString& path)
{
    PipelineLoad out;
    text::SeqReader in;
    if (!openCreating(path, in, out.ok, out.error))
        return out;
    const QChar sep(1);
    try {
        while (!in.atEnd()) {
            QString rest = in.input();
            for (int c = 0; c < 5; ++c) {
                const qsizetype at = rest.indexOf(sep);
                if (at >= 0) {
                    out.table.columns[size_t(c)].append(rest.left(at));
                    rest.remove(0, at + 1);
                } else if (c == 4 && rest.trimmed() == QStringLiteral("有保温")) {
                    // An entry velk6 appended: its insulation has no closing Chr(1).
                    out.table.columns[4].append(QStringLiteral("保温"));
                } else {
                    out.table.columns[size_t(c)].append(QString());
                }
            }
        }
    } catch (const text::VbError&) {
        // End of the items (62): what was read stands.
    }
    return out;
}

QByteArray pipelineBytes(const PipelineTable& table)
{
    text::SeqWriter w;
    const qsizetype n = table.columns[0].size();
    for (qsizetype i = 0; i < n; ++i) {
        QString line;
        for (const QStringList& col : table.columns) {
            line += i < col.size() ? col[i] : QString();
            line += QChar(1);
        }
        w.printLine(line);
    }
    return w.bytes();
}

bool savePipelines(const QString& path, const PipelineTable& table, QString* error)
{
    return text::replaceFileAtomically(path, pipelineBytes(table), error);
}

// ---- *.cc.dat ----------------------------------------------------------------

std::vector<CabinName> listCabinTables(const QString& folder)
{
    // The folder's files (or links to files) named *.cc.dat, hidden ones
    // left out, sorted by name (character codes, case counting).
    const QByteArray suffix(kCabinSuffix);
    QStringList files;
    const QByteArray dirName = QFile::encodeName(folder);
    if (DIR* d = ::opendir(dirName.constData())) {
        while (const dirent* e = ::readdir(d)) {
            const QByteArrayView name(e->d_name);
            if (name.startsWith('.') || !name.endsWith(suffix))
                continue;
            bool file = e->d_type == DT_REG;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st;
                const QByteArray path = dirName + '/' + e->d_name;
                file = ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
            }
            if (file)
                files.append(QFile::decodeName(e->d_name));
        }
        ::closedir(d);
    }
    std::sort(files.begin(), files.end());
    std::vector<CabinName> out;
    out.reserve(size_t(files.size()));
    for (const QString& file : files) {
        const QString stem = file.left(file.size() - suffix.size());
        const qsizetype at = stem.indexOf(QLatin1Char('_'));
        if (at >= 0)
            out.push_back({stem.left(at), stem.mid(at + 1)});
        else
            out.push_back({QString(), stem});
    }
    return out;
}


QString cabinStem(const CabinName& name)
{
    return name.vehicle.isEmpty() ? name.table : name.vehicle + QLatin1Char('_') + name.table;
}

CabinLoad loadCabinTable(const QString& path)
{
    CabinLoad out;
    text::SeqReader in;
    if (!openCreating(path, in, out.ok, out.error))
        return out;
    if (in.atEnd())
        return out;   // a table just created: empty
    try {
        const int t = int(text::val(in.input()));
        const int l = int(text::val(in.input()));
        if (t < 0 || l < 0)
            throw text::VbError(62);
        auto item = [&in] { return text::numberText(text::val(in.input())); };
        for (int j = 0; j < t; ++j)
            out.table.trims.append(item());
        for (int i = 0; i < l; ++i)
            out.table.levels.append(item());
        for (qint64 k = 0; k < qint64(t) * l; ++k)
            out.table.volumes.append(item());
    } catch (const text::VbError& e) {
        out.ok = false;
        out.error = e.description();
    }
    return out;
}

QByteArray cabinTableBytes(const CabinTable& table)
{
    text::SeqWriter w;
    w.printLine(QStringLiteral(" %1 ").arg(table.trims.size()));
    w.printLine(QStringLiteral(" %1 ").arg(table.levels.size()));
    for (const QString& s : table.trims)
        w.printLine(s);
    for (const QString& s : table.levels)
        w.printLine(s);
    for (const QString& s : table.volumes)
        w.printLine(s);
    return w.bytes();
}

bool saveCabinTable(const QString& path, const CabinTable& table, QString* error)
{
    const qint64 want = qint64(table.trims.size()) * table.levels.size();
    if (table.volumes.size() != want) {
        if (error)
            *error = QStringLiteral("容积个数%1与吃水差个数%2×液位个数%3不符")
                         .arg(table.volumes.size())
                         .arg(table.trims.size())
                         .arg(table.levels.size());
        return false;
    }
    return text::replaceFileAtomically(path, cabinTableBytes(table), error);
}

// ---- the command line ----------------------------------------------------------

std::optional<MaintenanceArgs> parseMaintenanceArgs(const QString& line)
{
    if (!line.contains(QChar(1)))
        return std::nullopt;
    const QStringList fields = line.split(QChar(1));
    // A line "a\x01" splits into two fields of which the last is what follows
    // the last Chr(1); velk6 ends every field with one, so a field counts
    // only when a Chr(1) follows it.
    const qsizetype count = fields.size() - 1;
    MaintenanceArgs a;
    for (int i = 0; i < 5 && i < count; ++i) {
        a.groupCaptions[size_t(i)] = fields[i];
        a.hasCaption[size_t(i)] = true;
    }
    // A number beyond the range of a Double names no tab and no list.
    const auto number = [&](int i) { return int(std::clamp(text::valInRange(fields[i]).value_or(-1), -1e6, 1e6)); };
    if (count > 5) {
        const int tab = number(5);
        if (tab >= 0 && tab <= 7)
            a.tabIndex = tab;
        if (count > 6) {
            a.listInTab = number(6);
            a.startList = number(5) * 5 + a.listInTab;
        }
    }
    return a;
}

} // namespace equiplist
