/*
 * Paints a tinted vertical gradient into an image, turns design twips and points into pixels, and
 * keeps the picture a window shows. A BackedWindow's image starts null and is made by the first
 * image() call; until then a null image stands for a plain window-coloured picture. Drawing goes
 * into the image, update() asks for a repaint, and paintEvent copies the image to the window.
 */
#include "welcome/gradient.h"

#include "platform/text/vbconv.h"
#include "platform/winui/twips.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace welcome {

void gradientOffsets(int m, int k, int& red, int& green, int& blue)
{
    const int t = 10 * k;
    red = green = blue = 0;
    switch (m) {
    case 0: blue = t; break;
    case 1: red = t; break;
    case 2: green = t; break;
    case 3: red = t; green = t; break;
    case 4: green = t; blue = t; break;
    case 5: red = t; blue = t; break;
    case 6: red = 2 * k; green = 5 * k; blue = t; break;
    case 7: red = 2 * k; green = t; blue = 5 * k; break;
    case 8: red = t; green = 5 * k; blue = 2 * k; break;
    // A mode outside 0..8 leaves the offsets at 0, which gives a plain grey gradient.
    default: break;
    }
}

void paintGradient(QImage& image, GradientState& state)
{
    const int rows = image.height();
    const int H = rows * winui::twipsPerPixel;
    if (H > 0 && image.width() > 0) {
        int red = 0, green = 0, blue = 0;
        gradientOffsets(state.gradientMode, state.gradientLevel, red, green, blue);
        // The brightness of band j (at y = 2j twips), kept in single
        // precision as the painter always has.
        const int bands = H / 2 + 1;
        std::vector<QRgb> colour(size_t(bands), 0);
        float b = 255.0f;
        // H / 2 steps bring 255 down to about 0: 768 rows give H = 11520 and a fall of about 0.044
        // a band.
        const double fall = 510.0 / H;
        for (int j = 0; j < bands; ++j) {
            const int c = static_cast<int>(text::roundEven(double(b)));
            // At the top c is 255 and the clamp swallows the tint; at the bottom c is about 0 and
            // the bare offset remains.
            auto part = [c](int offset) { return std::clamp(offset + c, 0, 255); };
            colour[size_t(j)] = qRgb(part(red), part(green), part(blue));
            b = static_cast<float>(double(b) - fall);
        }
        // Band y covers the twips y - 1 .. y + 2; a pixel row p shows the
        // last band that reaches into it, the one at the greatest even
        // y <= 15p + 15 (and <= H).
        const int width = image.width();
        for (int p = 0; p < rows; ++p) {
            // Row 0 gives y = 15 and so band 7, the one at 14 twips.
            const int y = std::min(winui::twipsPerPixel * (p + 1), H);
            const QRgb rgb = colour[size_t(y / 2)];
            // Needs 32 bits a pixel, as emptyImage() provides; a narrower format would be overrun.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(p));
            std::fill(line, line + width, rgb);
        }
    }
    // The mode changes just after level 0 was painted, where the modes look alike, so the hue does
    // not jump. A fresh state also starts there: mode 0 first gets one untinted picture, then mode
    // 1 a full run.
    if (state.gradientLevel < 1) {
        state.gradientStep = 1;
        state.gradientMode = int16_t((state.gradientMode + 1) % 9);
    }
    if (state.gradientLevel > 10)
        state.gradientStep = -1;
    state.gradientLevel = int16_t(state.gradientLevel + state.gradientStep);
}

DesignScale DesignScale::forScreen(const QSize& pixels)
{
    return {pixels.width() / 1024.0, pixels.height() / 768.0};
}

QRect DesignScale::control(int left, int top, int width, int height) const
{
    return QRect(qRound(left * sx / winui::twipsPerPixel), qRound(top * sy / winui::twipsPerPixel),
                 qRound(width * sx / winui::twipsPerPixel), qRound(height * sy / winui::twipsPerPixel));
}

QRect DesignScale::unscaledLeft(int left, int top, int width, int height) const
{
    QRect r = control(left, top, width, height);
    // With sx 1.25, left 1500 stays at pixel 100 where control() gives 125; moveLeft keeps the
    // scaled width.
    r.moveLeft(left / winui::twipsPerPixel);
    return r;
}

QFont songFont(double points, bool bold, bool italic)
{
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC")});
    // 12 points become 16 pixels; Qt refuses a pixel size below 1.
    f.setPixelSize(std::max(1, qRound(points * 4.0 / 3.0)));
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

int songLineHeight(const QFont& font)
{
    // pixelSize() is -1 for a font sized in points, so the metrics decide then.
    return font.pixelSize() > 0 ? font.pixelSize() + 1 : QFontMetrics(font).height();
}

BackedWindow::BackedWindow(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent must cover the exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BackedWindow::clearImage()
{
    if (!m_image.isNull())
        m_image.fill(palette().color(QPalette::Window));
    update();
}

QImage BackedWindow::emptyImage() const
{
    QImage empty(size(), QImage::Format_RGB32);
    empty.fill(palette().color(QPalette::Window));
    return empty;
}

QImage& BackedWindow::image()
{
    if (m_image.isNull())
        m_image = emptyImage();
    return m_image;
}

QImage BackedWindow::backing() const { return m_image.isNull() ? emptyImage() : m_image; }

void BackedWindow::printLines(const QFont& font, int y, const QStringList& lines)
{
    QPainter p(&image());
    p.setFont(font);
    p.setPen(Qt::black);
    const int height = songLineHeight(font);
    // An empty line still yields one empty part and so takes up a row.
    for (const QString& line : lines)
        for (const QString& part : line.split(QChar(10))) {
            p.drawText(QRect(0, y, m_image.width(), height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, part);
            y += height;
        }
    p.end();
    update();
}

void BackedWindow::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    if (m_image.isNull())
        p.fillRect(e->rect(), palette().color(QPalette::Window));
    else
        p.drawImage(0, 0, m_image);
}

void BackedWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The old picture stays at the top left; shrinking cuts off the rest for good.
    if (!m_image.isNull() && m_image.size() != size()) {
        QImage bigger = emptyImage();
        QPainter p(&bigger);
        p.drawImage(0, 0, m_image);
        p.end();
        m_image = bigger;
    }
}

} // namespace welcome
