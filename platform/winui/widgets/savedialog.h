#pragma once
// The file dialogs that take a file name to write. As the system's own save
// dialog does, a name typed without an extension gets the extension of the
// filter chosen in the dialog ("receipt" under "记录文档 (*.rcdf)" is saved
// as receipt.rcdf); a name with an extension keeps it.
#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace winui {

// The extension that the name filter "description (*.ext1 *.ext2)" (or a
// bare "*.ext") gives a name typed without one: its first pattern's, "ext1".
// Empty when the first pattern gives no one extension ("*", "*.*", "*.x?s").
QString filterSuffix(const QString& nameFilter);

// Keeps the dialog's default suffix the extension of its selected filter,
// now and whenever another filter is chosen.
void suffixFromFilter(QFileDialog& dialog);

// A save dialog over these name filters, opened in start (a folder or a
// proposed name); selected, when given, picks the filter to start with and
// takes the one chosen. The chosen path with the filter's extension added
// where the name has none; empty when cancelled.
QString getSaveFileName(QWidget* owner, const QString& title, const QString& start, const QStringList& filters,
                        QString* selected = nullptr, QFileDialog::Options options = {});

} // namespace winui
