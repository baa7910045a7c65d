#pragma once
// Why the system refused a file operation, in Chinese; and the words behind
// an error that a box leaves out, kept for the dialog log.
#include <QString>
#include <optional>

class QFileDevice;

namespace text {

// The reason a box shows beside the runtime's description ("没有权限" +
// "只读文件系统，不能写入。") for an errno value; never the C library's
// English text.
QString systemErrorText(int errnum);

// Why a file could not be opened, read or written, in Chinese: errnum is
// errno as the failed call left it; a folder where a file is wanted is
// named as such. The runtime's own words (QFileDevice::errorString, in
// English) are noted as the detail of the returned text.
QString fileErrorReason(const QFileDevice& file, int errnum);

// The detail behind a description that a box shows (an engine's or the
// runtime's English words), noted on this thread and taken once: the dialog
// log records it beside the box whose text holds the description.
struct ErrorDetail {
    QString description;
    QString detail;
};
std::optional<ErrorDetail> takeLastErrorDetail();
void noteErrorDetail(std::optional<ErrorDetail> detail);

} // namespace text
