#include "platform/winui/widgets/savedialog.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace winui {

QString filterSuffix(const QString& nameFilter)
{
    // The patterns stand in the last brackets, or are the whole filter.
    QString patterns = nameFilter;
    const qsizetype open = nameFilter.lastIndexOf(u'(');
    if (open >= 0 && nameFilter.endsWith(u')'))
        patterns = nameFilter.mid(open + 1, nameFilter.size() - open - 2);
    const QString first = patterns.simplified().section(u' ', 0, 0).section(u';', 0, 0);
    const qsizetype dot = first.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    const QString suffix = first.mid(dot + 1);
    static const QRegularExpression plain(QStringLiteral("^[^*?\\[\\]]+$"));
    return plain.match(suffix).hasMatch() ? suffix : QString();
}

void suffixFromFilter(QFileDialog& dialog)
{
    dialog.setDefaultSuffix(filterSuffix(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(filterSuffix(filter)); });
}

QString getSaveFileName(QWidget* owner, const QString& title, const QString& start, const QStringList& filters,
                        QString* selected, QFileDialog::Options options)
{
    QFileDialog dialog(owner, title);
    dialog.setOptions(options);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (selected && filters.contains(*selected))
        dialog.selectNameFilter(*selected);
    const QFileInfo at(start);
    if (start.isEmpty() || at.isDir()) {
        if (!start.isEmpty())
            dialog.setDirectory(start);
    } else {
        dialog.setDirectory(at.absolutePath());
        dialog.selectFile(at.fileName());
    }
    suffixFromFilter(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selected)
        *selected = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

} // namespace winui
