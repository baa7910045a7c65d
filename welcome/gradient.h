#pragma once
// The animated background of welcome and infopane, and the scaling of both
// windows from their 1024 x 768 design.
//
// paintGradient paints horizontal bands, one every 2 twips of client height,
// light at the top (255) and dark at the bottom (about 0), tinted by the
// state's colour mode and level, and then advances the state: each mode is
// painted with levels 1, 2 .. 11, 10 .. 1, 0 before the next of the nine
// modes follows. Each window that paints has a state of its own.
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <cstdint>

namespace welcome {

struct GradientState {
    int16_t gradientMode = 0;    // colour mode 0..8
    int16_t gradientLevel = 0;   // tint level
    int16_t gradientStep = 0;    // +1 or -1 once set
};

// The colour offsets (red, green, blue) of mode m at level k.
void gradientOffsets(int m, int k, int& red, int& green, int& blue);

// Paints the whole image (the window's client area, 15 twips a pixel) and
// advances the state. An image of zero height paints nothing, but the state
// still advances.
void paintGradient(QImage& image, GradientState& state);

// The factors from the design screen of 1024 x 768 pixels to the real one.
struct DesignScale {
    double sx = 1;
    double sy = 1;
    static DesignScale forScreen(const QSize& pixels);
    // A control's rectangle given in design twips, in pixels of the real screen.
    QRect control(int left, int top, int width, int height) const;
    // The same, but the left stays as designed (the title labels).
    QRect unscaledLeft(int left, int top, int width, int height) const;
};

// 宋体 at a size in points (96 dpi: four pixels to three points), as the
// windows of the system have it.
QFont songFont(double points, bool bold = false, bool italic = false);
// The distance from one printed line to the next: 宋体's cell is as high as
// its em, so the pages keep their designed places whatever font stands in.
int songLineHeight(const QFont& font);

// A window that draws into a persistent image shown whole, so what is
// painted survives covering and uncovering. An empty window has no image
// yet: it shows the window's colour, and the image, as large as the window
// (a whole screen), is made when something is first drawn into it.
class BackedWindow : public QWidget {
public:
    explicit BackedWindow(QWidget* parent = nullptr);
    // What the window shows, as an image of its size.
    QImage backing() const;

protected:
    // The image emptied to the window's colour.
    void clearImage();
    // The image to draw into, made in the window's colour when there is none.
    QImage& image();
    // Prints lines in black at the left edge from y (pixels) down, one
    // 宋体 cell each; a line feed inside a line breaks it there.
    void printLines(const QFont& font, int y, const QStringList& lines);
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // An image of the window's size in the window's colour.
    QImage emptyImage() const;
    QImage m_image;
};

} // namespace welcome
