/*
 * Computes sizes for the edit bar without touching a control. Places are designed for a 1024 by
 * 768 screen and scaled to the real one, and the caller applies the returned map by object name.
 * For the edit box's height, displayedLineCount counts wrapped lines and the needed-height
 * functions turn that count into pixels or twips.
 */
#include "velk6/entrybar/editbar.h"

#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace velk6::entrybar {

QMap<QString, TwipRect> edittingFormatLayout(const EditBarInput& in)
{
    const double sx = in.screenWidthPx / 1024.0;
    const double sy = in.screenHeightPx / 768.0;
    // Shrinks the option row and the frames when the main window is narrower than the screen, and
    // does not stretch them beyond it: 7680 twips on a 1024 pixel screen give 7680 / 15360 = 0.5,
    // and Option1(2) then starts at 1300 + 3600 = 4900 twips.
    const double r = std::min(1.0, in.mainWidthTwips / (in.screenWidthPx * 15.0));
    QMap<QString, TwipRect> m;
    m[QStringLiteral("Label3(2)")] = {-1, -1, -1, 810 * sy};
    m[QStringLiteral("Label3(3)")] = {-1, -1, -1, 810 * sy};
    m[QStringLiteral("Text2")] = {1500 * sx, 360 * sy, in.mainWidthTwips - in.editBoxLeftBefore - 200 * sx, 450 * sy};
    m[QStringLiteral("Picture3(1)")] = {-1, -1, -1, 850 * sy};
    m[QStringLiteral("Label2(0)")] = {195 * sx, 15 * sy, r * 15130 * sx, 825 * sy};
    m[QStringLiteral("Label2(1)")] = {300 * sx, 120 * sy, -1, -1};
    m[QStringLiteral("Label2(2)")] = {300 * sx, 600 * sy, -1, -1};
    m[QStringLiteral("Label2(3)")] = {195 * sx, 700 * sy, r * 15130 * sx, 200 * sy};
    m[QStringLiteral("Label4(3)")] = {480 * sx, 360 * sy, -1, -1};
    m[QStringLiteral("Label4(0)")] = {720 * sx, 360 * sy, -1, -1};
    m[QStringLiteral("Label4(1)")] = {960 * sx, 360 * sy, -1, -1};
    m[QStringLiteral("Label4(2)")] = {1200 * sx, 360 * sy, -1, -1};
    m[QStringLiteral("Label5")] = {240 * sx, 360 * sy, -1, -1};
    for (int i = 0; i < 5; ++i)
        m[QStringLiteral("Option1(%1)").arg(i)] = {r * 1300 * i * sx + r * 7200 * sx, 60 * sy, r * 1300 * sx, 255 * sy};
    m[QStringLiteral("Check1")] = {r * 13750 * sx, 90 * sy, 1420 * sx, 180 * sy};
    m[QStringLiteral("Combo1")] = {1500 * sx, 55 * sy, r * 7200 * sx - 1700 * sx, -1};
    // The height the user added.
    for (const char* name : {"Picture3(1)", "Label2(0)", "Text2", "Label3(2)", "Label3(3)"})
        m[QString::fromLatin1(name)].height += in.extraHeight;
    m[QStringLiteral("Label2(3)")].top += in.extraHeight;
    return m;
}

QString groupButtonCaption(const QString& groupText)
{
    // Without a full-width comma the whole group text serves as the caption.
    const qsizetype comma = groupText.indexOf(u'，');
    return comma < 0 ? groupText : groupText.left(comma) + QStringLiteral("...");
}

int displayedLineCount(const QString& text, const QFont& font, int widthPx)
{
    int lines = 0;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    for (const QString& paragraph : t.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int n = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(widthPx, 1));
            ++n;
        }
        layout.endLayout();
        // An empty paragraph still takes up a line, so empty text gives 1.
        lines += std::max(n, 1);
    }
    return lines;
}

int neededEditBoxPixels(int lineCount, int cellHeightPx) { return lineCount * cellHeightPx + 20; }

double neededEditBoxTwips(int lineCount, int cellHeightPx, double mainHeightTwips)
{
    // Three lines of 16 pixels need 68 pixels, or 1020 twips; a main window 1200 twips high limits
    // that to 800.
    return std::min(neededEditBoxPixels(lineCount, cellHeightPx) * 15.0, mainHeightTwips / 1.5);
}

} // namespace velk6::entrybar
