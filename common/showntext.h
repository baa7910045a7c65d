#pragma once
// Texts as a Windows control shows them: control characters (Chr(1) in a
// lock note, Chr(7) in a search text) show as nothing instead of a glyph box.
#include <QString>

class QFontMetrics;

namespace common {

// The text without its control characters; line breaks stay.
QString shownText(const QString& text);
// The same, where positions in the shown text must stay those of the text
// (an edit box the user selects in): each control character other than a
// line break becomes U+2060, which shows as nothing and breaks no line.
QString shownInPlace(const QString& text);
// The text on one line: each line break (CR LF, LF or CR) one blank, the
// other control characters nothing.
QString shownLine(const QString& text);
// A line cut to the width with "…" at its end; a cut that would fall inside
// a number ("平均=11364.4…" reads as another value) goes back to before
// the number, which is left out whole.
QString elidedLine(const QString& line, const QFontMetrics& metrics, int width);

} // namespace common
