#pragma once
// How many message boxes the program has shown so far (myMsgBox and the
// dialog-log boxes alike): a caller tells by it whether the user was told
// something while it worked.
#include <QtGlobal>

namespace common {

quint64 boxCount();

} // namespace common
