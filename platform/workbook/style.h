#pragma once
// Cell formats: number format code, font, fill, border, alignment. A workbook
// keeps each distinct format once (StyleTable); cells refer to it by index.
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <vector>

namespace workbook {

struct Color {
    enum class Kind : uint8_t { Auto, Rgb, Indexed, Theme };
    Kind kind = Kind::Auto;
    quint32 argb = 0xff000000;
    int index = 0;        // palette index (Indexed) or theme colour index (Theme)
    double tint = 0;

    static Color rgb(QRgb c) { Color x; x.kind = Kind::Rgb; x.argb = c | 0xff000000u; return x; }
    static Color indexed(int i) { Color x; x.kind = Kind::Indexed; x.index = i; return x; }
    static Color theme(int i, double tint = 0) { Color x; x.kind = Kind::Theme; x.index = i; x.tint = tint; return x; }
    bool isAuto() const { return kind == Kind::Auto; }
    friend bool operator==(const Color&, const Color&) = default;
};

// Excel's ColorIndex palette (1..56) as the default workbook has it.
QRgb colorIndexRgb(int colorIndex);
// The file's indexed colours: 0..7 the eight basic colours, 8..63 ColorIndex 1..56,
// 64 system foreground, 65 system background.
QRgb indexedRgb(int index, const QList<QRgb>& customPalette = {});
// The nearest ColorIndex (1..56) of an RGB colour.
int nearestColorIndex(QRgb rgb);

struct Font {
    QString name = QStringLiteral("宋体");
    double size = 12;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    QString underline;      // "", "single", "double", "singleAccounting", "doubleAccounting"
    QString vertAlign;      // "", "superscript", "subscript"
    Color color;
    int family = 0;         // 0 = not given
    int charset = -1;       // -1 = not given
    QString scheme;         // "", "minor", "major"
    friend bool operator==(const Font&, const Font&) = default;
};

struct Fill {
    QString pattern = QStringLiteral("none");  // none, solid, gray125, darkGray ...
    Color fg;
    Color bg;
    friend bool operator==(const Fill&, const Fill&) = default;
};

struct BorderSide {
    QString style;          // "" none, thin, medium, thick, dashed, dotted, double, hair,
                            // mediumDashed, dashDot, mediumDashDot, dashDotDot, mediumDashDotDot, slantDashDot
    Color color;
    bool isNone() const { return style.isEmpty() || style == QLatin1String("none"); }
    friend bool operator==(const BorderSide&, const BorderSide&) = default;
};

struct Border {
    BorderSide left, right, top, bottom, diagonal;
    bool diagonalUp = false;
    bool diagonalDown = false;
    friend bool operator==(const Border&, const Border&) = default;
};

struct Alignment {
    QString horizontal = QStringLiteral("general"); // general left center right fill justify centerContinuous distributed
    QString vertical = QStringLiteral("bottom");    // top center bottom justify distributed
    bool wrap = false;
    bool shrink = false;
    int indent = 0;
    int rotation = 0;       // 0..180, 255 vertical text
    friend bool operator==(const Alignment&, const Alignment&) = default;
};

struct CellStyle {
    QString numberFormat = QStringLiteral("General");   // the code as the file keeps it
    Font font;
    Fill fill;
    Border border;
    Alignment alignment;
    bool locked = true;
    bool hidden = false;
    bool quotePrefix = false;
    int xfId = 0;           // the named cell style it derives from
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

size_t qHash(const Color& c, size_t seed = 0);
size_t qHash(const Font& f, size_t seed = 0);
size_t qHash(const CellStyle& s, size_t seed = 0);

// The workbook's table of distinct cell formats. Index 0 is the default format.
class StyleTable {
public:
    StyleTable();
    explicit StyleTable(const CellStyle& defaultStyle);
    int intern(const CellStyle& s);          // index of s, added when new
    // The index of style `style` with its font in indexed colour `index`
    // (remembered per pair: a report colours every cell it writes).
    int withIndexedFontColor(int style, int index);
    const CellStyle& at(int i) const { return m_styles[size_t(i) < m_styles.size() ? size_t(i) : 0]; }
    int size() const { return int(m_styles.size()); }
    void clear(const CellStyle& defaultStyle);

private:
    std::vector<CellStyle> m_styles;
    QHash<CellStyle, int> m_index;
    QHash<quint64, int> m_indexedFontColor;   // (style, colour index) -> style
};

// The theme colours (dk1 lt1 dk2 lt2 accent1..6 hlink folHlink) as the file lists them.
struct ThemeColors {
    QList<QRgb> scheme;  // empty = Office defaults
    QRgb color(int themeIndex) const;   // with Excel's order: 0 lt1, 1 dk1, 2 lt2, 3 dk2, 4.. accents
};

// The colour a Color stands for; `automatic` is used for Kind::Auto.
QColor resolveColor(const Color& c, const ThemeColors& theme, const QList<QRgb>& palette,
                    QColor automatic);

} // namespace workbook
