#pragma once
// The item controls of the entry bar: captions Label1(i) and value boxes
// Text1(i), copied from the hidden templates Label1(0) and Text1(0), placed
// from the last item to the first so that a wide item lies above the cells
// it covers.
#include "velk6/entrybar/listinggeometry.h"

#include <QList>
#include <QFont>
#include <QObject>
#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace velk6::entrybar {

struct EntryBarState;
class EntryCellRouter;

class EntryBarItems : public QObject {
public:
    // The templates are made inside `bar` (the entry bar's container).
    EntryBarItems(QWidget* bar, const EntryBarState& state);

    QLabel* label(int i) const;       // nullptr when not loaded
    QLineEdit* text(int i) const;
    int loadedCount() const { return int(m_labels.size()) - 1; }

    // Every loaded item's events go to the router's handler; Text1_Change
    // runs for every change of a value box's text, programmatic ones
    // included, unless the model's listingRebuilding is set.
    void setRouter(EntryCellRouter* router);

    // Loads and places items 1 .. itemCount (unloading those beyond);
    // clearContents empties captions, texts and tips as layout modes 0 and 4 do.
    // Each value box takes at most its field's size (fieldSize: the defined
    // size of a field in the record set, 0 when it has none).
    void place(const ListingGeometry& g, float fontSize, bool clearContents,
               const std::function<int(const QString&)>& fieldSize = {});

    static int toPixels(double twips);

    // The font of the items' templates, and of the memory list's entries:
    // 宋体 at 10.5 points, or the serif CJK face that stands in for it.
    static QFont templateFont();

    // Shows every caption and value whole in the room its cell gives it: a
    // text wider than its room is drawn smaller (never below 5 points); the
    // cells keep their places and the bar's font size stays as set.
    void fitTexts();

private:
    void load(int i);
    QLineEdit* templateText() const;   // Text1(0), with its font set
    void unloadBeyond(int n);
    void fitCaption(int i);
    void fitValue(int i);

    QWidget* m_bar;
    const EntryBarState& m_state;
    QList<QLabel*> m_labels;
    QList<QLineEdit*> m_texts;
    EntryCellRouter* m_router = nullptr;
    float m_fontSize = 10.5f;   // the bar's font size of the last layout
    bool m_oneLine = false;     // its cells are one-line cells (style 2)
    mutable bool m_templateTextFont = false;   // Text1(0) has templateFont()
};

} // namespace velk6::entrybar
