#pragma once
// packTankTable as the tank record editor calls it: packs the editor's
// complete-form text and reports a refusal in the box the refusal belongs to
// (the per-item refusals in the plain, unlogged system box; the others through
// the logged message box, owned by the editor window).
#include <QString>

class QWidget;

namespace gaugetab {

// The packed text, or the empty text after the refusal's box.
QString packTankTable(QWidget* owner, const QString& editorText);

} // namespace gaugetab
