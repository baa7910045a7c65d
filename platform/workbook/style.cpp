#include "platform/workbook/style.h"

#include <cmath>

namespace workbook {

namespace {
constexpr QRgb kColorIndex[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};
constexpr QRgb kDefaultTheme[12] = {
    0x000000, 0xFFFFFF, 0x1F497D, 0xEEECE1, 0x4F81BD, 0xC0504D,
    0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080,
};
} // namespace

QRgb colorIndexRgb(int colorIndex)
{
    if (colorIndex < 1 || colorIndex > 56)
        return 0xff000000;
    return kColorIndex[colorIndex - 1] | 0xff000000u;
}

QRgb indexedRgb(int index, const QList<QRgb>& customPalette)
{
    if (index >= 0 && index < customPalette.size())
        return customPalette[index] | 0xff000000u;
    if (index >= 0 && index < 8)
        return kColorIndex[index] | 0xff000000u;
    if (index >= 8 && index < 64)
        return kColorIndex[index - 8] | 0xff000000u;
    if (index == 65)
        return 0xffffffff;
    return 0xff000000;
}

int nearestColorIndex(QRgb rgb)
{
    int best = 1;
    long bestDist = -1;
    for (int i = 0; i < 56; ++i) {
        QRgb c = kColorIndex[i];
        long dr = qRed(c) - qRed(rgb), dg = qGreen(c) - qGreen(rgb), db = qBlue(c) - qBlue(rgb);
        long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i + 1;
        }
    }
    return best;
}

size_t qHash(const Color& c, size_t seed)
{
    return qHashMulti(seed, int(c.kind), c.argb, c.index, c.tint);
}

size_t qHash(const Font& f, size_t seed)
{
    return qHashMulti(seed, f.name, f.size, f.bold, f.italic, f.strike, f.underline, f.vertAlign,
                      f.color, f.family, f.charset, f.scheme);
}

size_t qHash(const CellStyle& s, size_t seed)
{
    size_t h = qHashMulti(seed, s.numberFormat, s.font, s.fill.pattern, s.fill.fg, s.fill.bg);
    for (const BorderSide* b : {&s.border.left, &s.border.right, &s.border.top, &s.border.bottom,
                                &s.border.diagonal})
        h = qHashMulti(h, b->style, b->color);
    return qHashMulti(h, s.border.diagonalUp, s.border.diagonalDown, s.alignment.horizontal,
                      s.alignment.vertical, s.alignment.wrap, s.alignment.shrink,
                      s.alignment.indent, s.alignment.rotation, s.locked, s.hidden,
                      s.quotePrefix, s.xfId);
}

StyleTable::StyleTable() : StyleTable(CellStyle{}) {}

StyleTable::StyleTable(const CellStyle& defaultStyle) { clear(defaultStyle); }

void StyleTable::clear(const CellStyle& defaultStyle)
{
    m_styles.clear();
    m_index.clear();
    m_indexedFontColor.clear();
    m_styles.push_back(defaultStyle);
    m_index.insert(defaultStyle, 0);
}

int StyleTable::intern(const CellStyle& s)
{
    auto it = m_index.constFind(s);
    if (it != m_index.constEnd())
        return it.value();
    int i = int(m_styles.size());
    m_styles.push_back(s);
    m_index.insert(s, i);
    return i;
}

int StyleTable::withIndexedFontColor(int style, int index)
{
    const quint64 key = (quint64(quint32(style)) << 32) | quint32(index);
    if (auto it = m_indexedFontColor.constFind(key); it != m_indexedFontColor.constEnd())
        return it.value();
    CellStyle s = at(style);
    s.font.color = Color::indexed(index);
    const int i = intern(s);
    m_indexedFontColor.insert(key, i);
    return i;
}

QRgb ThemeColors::color(int themeIndex) const
{
    // Excel numbers the first four the other way round from the file's scheme order.
    static constexpr int order[12] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};
    if (themeIndex < 0 || themeIndex >= 12)
        return 0xff000000;
    int i = order[themeIndex];
    if (i < scheme.size())
        return scheme[i] | 0xff000000u;
    return kDefaultTheme[i] | 0xff000000u;
}

namespace {
QColor applyTint(QColor c, double tint)
{
    if (tint == 0)
        return c;
    float h, s, l, a;
    c.getHslF(&h, &s, &l, &a);
    if (tint < 0)
        l = float(l * (1.0 + tint));
    else
        l = float(l * (1.0 - tint) + tint);
    QColor r;
    r.setHslF(h < 0 ? 0 : h, s, std::clamp(l, 0.0f, 1.0f), a);
    return r;
}
} // namespace

QColor resolveColor(const Color& c, const ThemeColors& theme, const QList<QRgb>& palette,
                    QColor automatic)
{
    QColor base;
    switch (c.kind) {
    case Color::Kind::Auto:
        return automatic;
    case Color::Kind::Rgb:
        base = QColor::fromRgb(c.argb | 0xff000000u);
        break;
    case Color::Kind::Indexed:
        if (c.index == 64 || c.index == 65 || c.index == 81)
            return automatic.isValid() ? automatic : QColor(Qt::black);
        base = QColor::fromRgb(indexedRgb(c.index, palette));
        break;
    case Color::Kind::Theme:
        base = QColor::fromRgb(theme.color(c.index));
        break;
    }
    return applyTint(base, c.tint);
}

} // namespace workbook
