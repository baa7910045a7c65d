#pragma once
// The edit bar's designed layout for a screen and a main-window width, and
// the height the edit box needs for its text.
#include <QFont>
#include <QMap>
#include <QString>

namespace velk6::entrybar {

// A control's place in twips; a negative field is left unchanged.
struct TwipRect {
    double left = -1, top = -1, width = -1, height = -1;
};

struct EditBarInput {
    int screenWidthPx = 1024;
    int screenHeightPx = 768;
    double mainWidthTwips = 15360;       // outer width of the main window
    double editBoxLeftBefore = 1500;     // the edit box's left edge before the layout
    double extraHeight = 0;              // editBoxExtraHeight
};

// By object name ("Text2", "Picture3(1)", "Label2(0)", "Label4(3)", "Label5",
// "Option1(0)" .. "Option1(4)", "Check1", "Combo1", "Label3(2)", "Label3(3)").
QMap<QString, TwipRect> edittingFormatLayout(const EditBarInput& in);
// The caption of a memory-group button for its group text.
QString groupButtonCaption(const QString& groupText);

// autoSize: the lines the edit box shows for the text at the given width
// (wrapped lines count), and the height it then needs in pixels.
int displayedLineCount(const QString& text, const QFont& font, int widthPx);
int neededEditBoxPixels(int lineCount, int cellHeightPx);
// The same in twips (15 a pixel), at most two thirds of the main window.
double neededEditBoxTwips(int lineCount, int cellHeightPx, double mainHeightTwips);

} // namespace velk6::entrybar
