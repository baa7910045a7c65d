#pragma once
// The stored form of a confirmed text: Tab and CR LF as the record keeps
// them, and a time field's value in the form "yyyy-m-d h:n:s".
#include <QString>
#include <QVariant>

namespace velk6::entrybar {

// The memory-list entry that asks for the batch's next time.
QString timeSwitchEntry();   // "(切换时间  ——可按 Ctrl+t)"

// Tab becomes Chr(29), then CR LF becomes Chr(28); a lone CR or LF stays.
QString storedEditText(const QString& text);
// And back, for showing a stored value in the edit box.
QString shownEditText(const QString& stored);

// The value committed to a field with the given caption. For a caption
// containing "时间": a text read as a date and time (a plain number as an
// OLE date) is rewritten as "yyyy-m-d h:n:s", one that is no date stays,
// and an emptied time is Null. The time-switch entry is left to the caller.
QVariant committedValue(const QString& fieldCaption, const QString& text);

// The six captions whose value decides product and insulation.
bool isVesselCaption(const QString& fieldCaption);

} // namespace velk6::entrybar
