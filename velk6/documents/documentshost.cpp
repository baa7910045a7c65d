#include "velk6/documents/documentshost.h"

#include "common/filefilters.h"
#include "platform/winui/widgets/savedialog.h"

#include <QFileDialog>

namespace documents {

QString DocumentsHost::openFileDialog(QWidget* owner, const QString& filter, const QString& title)
{
    return QFileDialog::getOpenFileName(owner, title, QString(), common::qtNameFilters(filter).join(QStringLiteral(";;")),
                                        nullptr, common::kFilterOptions);
}

QString DocumentsHost::saveFileDialog(QWidget* owner, const QString& filter, const QString& title)
{
    return winui::getSaveFileName(owner, title, QString(), common::qtNameFilters(filter), nullptr,
                                  common::kFilterOptions | QFileDialog::DontConfirmOverwrite);
}

} // namespace documents
