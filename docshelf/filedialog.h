#pragma once
// The open-file dialog of the list window's 添加 and 存档备份: a list of
// (description, pattern) filters shown by their descriptions, a title and an
// initial folder. Patterns are matched by the dialog's own proxy, since a
// pattern such as "(备份)" + name is not one Qt's filter syntax can carry.
#include <QList>
#include <QPair>
#include <QString>

class QWidget;

namespace docshelf {

using FileFilters = QList<QPair<QString, QString>>;
// The chosen full path, or "" when the user cancels.
QString openFileDialog(QWidget* owner, const QString& title, const FileFilters& filters, const QString& folder);

// Whether a file name matches a filter pattern ("*" and "?" wildcards, every
// other character literal; several patterns parted by ";").
bool matchesPattern(const QString& fileName, const QString& pattern);

} // namespace docshelf
