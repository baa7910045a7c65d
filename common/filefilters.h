#pragma once
// The filters of the Windows file dialogs as a Qt file dialog takes them.
#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace common {

// "desc\0pat1;pat2\0desc2\0pat\0\0" -> {"desc (pat1 pat2)", "desc2 (pat)"}; a
// pair with an empty description ends the list. The dialog that takes them
// needs kFilterOptions, so that each filter shows its description alone, as
// the caller wrote it ("Excel文档 (*.xlsx)" once, not followed by its
// patterns a second time).
QStringList qtNameFilters(const QString& windowsFilter);
inline constexpr QFileDialog::Options kFilterOptions = QFileDialog::HideNameFilterDetails;

} // namespace common
