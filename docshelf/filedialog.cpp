#include "docshelf/filedialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

namespace docshelf {

namespace {

QRegularExpression patternExpression(const QString& pattern)
{
    QString rx;
    for (const QString& one : pattern.split(u';', Qt::SkipEmptyParts)) {
        QString part;
        for (const QChar c : one.trimmed()) {
            if (c == u'*')
                part += QStringLiteral(".*");
            else if (c == u'?')
                part += u'.';
            else
                part += QRegularExpression::escape(QString(c));
        }
        rx += (rx.isEmpty() ? QString() : QStringLiteral("|")) + part;
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx.isEmpty() ? QStringLiteral(".*") : rx),
                              QRegularExpression::CaseInsensitiveOption);
}

// Folders always pass; files by the pattern of the chosen filter.
class PatternProxy : public QSortFilterProxyModel {
public:
    void setPattern(const QString& pattern)
    {
        m_rx = patternExpression(pattern);
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
        const QModelIndex i = sourceModel()->index(row, 0, parent);
        if (!fs || fs->isDir(i))
            return true;
        return m_rx.match(fs->fileName(i)).hasMatch();
    }

private:
    QRegularExpression m_rx = patternExpression(QString());
};

} // namespace

bool matchesPattern(const QString& fileName, const QString& pattern)
{
    return patternExpression(pattern).match(fileName).hasMatch();
}

QString openFileDialog(QWidget* owner, const QString& title, const FileFilters& filters, const QString& folder)
{
    QFileDialog dialog(owner, title, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Every filter lets the dialog's own model show all files; the proxy
    // applies the chosen pattern.
    QStringList shown;
    for (const auto& f : filters)
        shown << f.first + QStringLiteral(" (*)");
    auto* proxy = new PatternProxy;
    dialog.setProxyModel(proxy);
    dialog.setNameFilters(shown);
    auto choose = [&](const QString& shownFilter) {
        const qsizetype i = shown.indexOf(shownFilter);
        proxy->setPattern(i >= 0 ? filters[i].second : QString());
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, choose);
    if (!shown.isEmpty()) {
        dialog.selectNameFilter(shown.first());
        choose(shown.first());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace docshelf
