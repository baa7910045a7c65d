#pragma once
// The state of docshelf's list window that lives for the whole run: a
// rebuild of the window does not reset it.
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

namespace docshelf {

class FormHistory;

struct ShelfState {
    // Empty (natural order) or a column of 列表, optionally + " DESC".
    QString docListSortKey;
    // Empty, or Chr(5) + openPath + Chr(5) + openMode ("1" exclusive, "2" shared).
    QString pendingOpen;
    // The history windows opened from the list window, in opening order;
    // historyCount numbers their captions and is never reset.
    QList<QPointer<FormHistory>> historyWindows;
    int historyCount = 0;
    // The document the last 清除默认打印任务 or 修复文件 used; the dialog log names it.
    QString logDocPath;
};

// Start: the command line as velk6 built it (DocListArgs). nullopt: an empty
// line, which ends the program at once; otherwise the initial sort key (a
// leading ":" dropped; empty when it holds a control character).
std::optional<QString> initialSortKey(const QString& commandLine);

} // namespace docshelf
