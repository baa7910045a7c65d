#include "platform/workbook/metrics.h"

#include "platform/workbook/cellref.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <cmath>
#include <fontconfig/fontconfig.h>

namespace workbook {

namespace {

// The Chinese faces have Latin letters and digits half an em wide, except
// 微软雅黑, whose are proportional.
enum class Kind { CjkSerif, CjkSans, CjkProportional, Calibri, Cambria, SansLatin, SerifLatin, Mono };

bool isChinese(Kind k) { return k == Kind::CjkSerif || k == Kind::CjkSans || k == Kind::CjkProportional; }

Kind kindOf(const QString& name)
{
    static const QStringList cjkSans = {QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("幼圆"), QStringLiteral("YouYuan")};
    static const QStringList cjkProportional = {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei")};
    static const QStringList cjkSerif = {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("新宋体"),
                                         QStringLiteral("NSimSun"), QStringLiteral("仿宋"), QStringLiteral("仿宋_GB2312"),
                                         QStringLiteral("FangSong"), QStringLiteral("楷体"), QStringLiteral("楷体_GB2312"),
                                         QStringLiteral("KaiTi"), QStringLiteral("隶书"), QStringLiteral("LiSu")};
    for (const QString& n : cjkSans)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return Kind::CjkSans;
    for (const QString& n : cjkSerif)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return Kind::CjkSerif;
    for (const QString& n : cjkProportional)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return Kind::CjkProportional;
    if (name.startsWith(QLatin1String("Calibri"), Qt::CaseInsensitive))
        return Kind::Calibri;
    if (name.startsWith(QLatin1String("Cambria"), Qt::CaseInsensitive))
        return Kind::Cambria;
    if (name.contains(QLatin1String("Times"), Qt::CaseInsensitive) || name.contains(QLatin1String("Georgia"), Qt::CaseInsensitive))
        return Kind::SerifLatin;
    if (name.contains(QLatin1String("Courier"), Qt::CaseInsensitive) || name.contains(QLatin1String("Consolas"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("Mono"), Qt::CaseInsensitive))
        return Kind::Mono;
    if (name.isEmpty() || name.at(0).unicode() > 127)
        return Kind::CjkSerif;   // other Chinese names are taken as Song-style faces
    return Kind::SansLatin;
}

// The English names under which fontconfig's rules know the Chinese Windows faces.
QString englishName(const QString& name)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("宋体"), QStringLiteral("SimSun")},          {QStringLiteral("新宋体"), QStringLiteral("NSimSun")},
        {QStringLiteral("黑体"), QStringLiteral("SimHei")},          {QStringLiteral("仿宋"), QStringLiteral("FangSong")},
        {QStringLiteral("仿宋_GB2312"), QStringLiteral("FangSong_GB2312")}, {QStringLiteral("楷体"), QStringLiteral("KaiTi")},
        {QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi_GB2312")}, {QStringLiteral("隶书"), QStringLiteral("LiSu")},
        {QStringLiteral("幼圆"), QStringLiteral("YouYuan")},         {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei")},
    };
    return names.value(name);
}

// The installed faces drawn with the metrics of each kind of Windows face, best first.
QStringList compatibleFaces(Kind kind)
{
    switch (kind) {
    // Noto Serif CJK's Latin is proportional: figures are drawn narrower
    // (figureStretch).
    case Kind::CjkSerif: return {QStringLiteral("Noto Serif CJK SC")};
    case Kind::CjkSans: return {QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Sans CJK SC")};
    case Kind::CjkProportional: return {QStringLiteral("Noto Sans CJK SC")};
    case Kind::Calibri: return {QStringLiteral("Carlito"), QStringLiteral("Liberation Sans")};
    case Kind::Cambria: return {QStringLiteral("Caladea"), QStringLiteral("Liberation Serif")};
    case Kind::SerifLatin: return {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos")};
    case Kind::Mono: return {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine")};
    case Kind::SansLatin: break;
    }
    return {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
}

// The family fontconfig matches for the first of `families` it can serve, its
// own aliases applied (Arial -> Liberation Sans); a Chinese face is asked for
// as simplified Chinese. Empty when fontconfig finds nothing.
QString fontconfigMatch(const QStringList& families, bool chinese)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return {};
    for (const QString& f : families)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.toUtf8().constData()));
    if (chinese)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    QString family;
    if (match) {
        // The English name when the face has several.
        FcChar8* name = nullptr;
        FcChar8* lang = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            bool english = FcPatternGetString(match, FC_FAMILYLANG, i, &lang) == FcResultMatch
                           && qstrcmp(reinterpret_cast<const char*>(lang), "en") == 0;
            if (family.isEmpty() || english)
                family = QString::fromUtf8(reinterpret_cast<const char*>(name));
            if (english)
                break;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return family;
}

int emPixels(double points) { return int(std::lround(points * 96.0 / 72.0)); }

} // namespace

QString substituteFamily(const QString& windowsName)
{
    static QMutex mutex;
    static QHash<QString, QString> resolved;
    QMutexLocker lock(&mutex);
    auto it = resolved.constFind(windowsName);
    if (it != resolved.constEnd())
        return *it;
    const Kind kind = kindOf(windowsName);
    QStringList families;
    if (!windowsName.isEmpty())
        families << windowsName;
    if (QString english = englishName(windowsName); !english.isEmpty())
        families << english;
    families << compatibleFaces(kind);
    QString family = fontconfigMatch(families, isChinese(kind));
    if (family.isEmpty())
        family = compatibleFaces(kind).constFirst();
    resolved.insert(windowsName, family);
    return family;
}

int figureStretch(const QString& family)
{
    // The digit width, in ems, of the Windows face each stand-in draws for
    // (the ratios of maxDigitWidth): Noto Serif CJK's Latin is proportional,
    // and Carlito is drawn without the hinting that narrows Calibri's digits
    // to whole pixels on Windows.
    static const QHash<QString, double> digitEm = {
        {QStringLiteral("Noto Serif CJK SC"), 0.5},
        {QStringLiteral("Carlito"), 0.47},
    };
    const auto target = digitEm.constFind(family);
    if (target == digitEm.constEnd())
        return 100;
    static QMutex mutex;
    static QHash<QString, int> stretches;
    QMutexLocker lock(&mutex);
    if (auto known = stretches.constFind(family); known != stretches.constEnd())
        return *known;
    QFont f(family);
    f.setPixelSize(1000);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    QFontMetricsF fm(f);
    double widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        widest = std::max(widest, fm.horizontalAdvance(QChar(d)));
    const double want = 1000 * *target;
    const int stretch = widest > want ? int(std::floor(100 * want / widest)) : 100;
    stretches.insert(family, stretch);
    return stretch;
}

QFont qtFont(const Font& f, double scale)
{
    const QString family = substituteFamily(f.name);
    QFont q(family);
    // Characters the face lacks fall back to these, in this order.
    q.setFamilies({family, QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    q.setPointSizeF(std::max(1.0, f.size) * scale);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setStrikeOut(f.strike);
    q.setUnderline(!f.underline.isEmpty());
    q.setKerning(false);
    q.setHintingPreference(QFont::PreferNoHinting);
    // Each character drawn with the glyph the face's character map gives it:
    // shaping puts glyphs of its own in a Latin run of the Chinese faces (the
    // digits of "T101"), which a PDF's text layer cannot map back to characters.
    q.setStyleStrategy(QFont::PreferNoShaping);
    return q;
}

int maxDigitWidth(const Font& f)
{
    int px = emPixels(f.size);
    switch (kindOf(f.name)) {
    case Kind::CjkSerif:
    case Kind::CjkSans:
    case Kind::CjkProportional: return std::max(1, (px + 1) / 2);
    case Kind::Calibri: return std::max(1, int(std::lround(px * 0.47)));
    case Kind::Cambria: return std::max(1, int(std::lround(px * 0.55)));
    case Kind::SerifLatin: return std::max(1, int(std::lround(px * 0.5)));
    case Kind::Mono: return std::max(1, int(std::lround(px * 0.6)));
    case Kind::SansLatin: return std::max(1, int(std::lround(px * 0.55)));
    }
    return 7;
}

double defaultRowHeightPoints(const Font& f)
{
    int px = emPixels(f.size);
    double factor = isChinese(kindOf(f.name)) ? 1.125 : 1.25;
    int rowPx = int(std::lround(px * factor)) + 1;
    return rowPx * 0.75;
}

int columnPixels(const Workbook& book, const Worksheet& sheet, int col)
{
    const ColumnInfo& c = sheet.column(col);
    if (c.hidden)
        return 0;
    int mdw = maxDigitWidth(book.defaultFont());
    double width = c.width;
    if (width < 0) {
        if (sheet.defaultColumnWidth >= 0) {
            width = sheet.defaultColumnWidth;
        } else {
            // baseColWidth characters plus the margin padding, rounded up to a multiple of 8 pixels.
            int px = int(std::trunc(sheet.baseColumnWidth * mdw + 5));
            px = (px + 7) / 8 * 8;
            return px;
        }
    }
    if (width <= 0)
        return 0;
    return int(std::trunc(((256.0 * width + std::trunc(128.0 / mdw)) / 256.0) * mdw));
}

double columnWidthForPixels(const Workbook& book, int pixels)
{
    int mdw = maxDigitWidth(book.defaultFont());
    return std::trunc(double(pixels) / mdw * 256.0) / 256.0;
}

int rowPixels(const Workbook& book, const Worksheet& sheet, int row)
{
    const RowInfo& r = sheet.row(row);
    if (r.hidden)
        return 0;
    double pt = r.height >= 0 ? r.height
                : sheet.defaultRowHeight >= 0 ? sheet.defaultRowHeight
                                              : defaultRowHeightPoints(book.defaultFont());
    if (sheet.zeroHeight && r.height < 0)
        return 0;
    // A row of no height of its own grows to its largest font, as the
    // spreadsheet fits it, so that a title in a larger size is not cut off.
    const double defaultSize = book.defaultFont().size;
    if (r.height < 0) {
        auto it = sheet.cells().lower_bound(cellKey(row, 0));
        const auto end = sheet.cells().lower_bound(cellKey(row + 1, 0));
        for (; it != end; ++it)
            if (const Font& f = book.cellStyle(it->second).font; f.size > defaultSize)
                pt = std::max(pt, defaultRowHeightPoints(f));
    }
    return int(std::lround(pt * 96.0 / 72.0));
}

} // namespace workbook
