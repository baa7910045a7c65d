#pragma once
// A record the busy working copy kept from being read shows the mark
// "#未读" in every value box of the entry bar, as the box's placeholder: the
// box holds no text, so no leave, check or write can take the mark for the
// record's value, and it takes no typing (read-only) until the record was
// read and its values stand in the boxes again. The box's own read-only
// state (a key field, another administrator's record) is kept meanwhile and
// comes back with the values.
class QLineEdit;
class QString;

namespace velk6::entrybar {

void showUnreadMark(QLineEdit* box, const QString& mark, const QString& tip);
// The record's value goes into the box: the mark goes, and the box takes
// typing again as it would without it.
void clearUnreadMark(QLineEdit* box);
bool showsUnreadMark(const QLineEdit* box);
// Read-only or not; while the mark shows, what the box gets back with the values.
void setBoxLocked(QLineEdit* box, bool locked);

} // namespace velk6::entrybar
