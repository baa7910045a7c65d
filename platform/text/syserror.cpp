/*
 * Turns errno values and Qt file errors into Chinese reasons for messages. fileErrorReason picks
 * one reason and passes Qt's own wording to noteErrorDetail, which keeps it per thread until
 * takeLastErrorDetail fetches it.
 */
#include "platform/text/syserror.h"

#include <QFileDevice>
#include <QFileInfo>
#include <cerrno>
#include <utility>

namespace text {

QString systemErrorText(int errnum)
{
    switch (errnum) {
    case 0: return QString();
    case EACCES:
    case EPERM: return QStringLiteral("拒绝访问。");
    case EROFS: return QStringLiteral("只读文件系统，不能写入。");
    case ENOSPC: return QStringLiteral("磁盘空间不足。");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("超出磁盘配额。");
#endif
    case ENOENT: return QStringLiteral("系统找不到指定的文件。");
    case ENOTDIR: return QStringLiteral("系统找不到指定的路径。");
    case EISDIR: return QStringLiteral("这是一个文件夹，不是文件。");
    case EEXIST: return QStringLiteral("文件已存在。");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("文件正在使用中。");
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件过多。");
    case ENAMETOOLONG: return QStringLiteral("文件名太长。");
    case EXDEV: return QStringLiteral("不能移到另一个磁盘。");
    case EIO: return QStringLiteral("设备 I/O 错误。");
    case EFBIG: return QStringLiteral("文件太大。");
    case EINVAL: return QStringLiteral("参数不正确。");
    case ENOMEM: return QStringLiteral("内存不足。");
    // Other errors show their number, so a report still tells them apart.
    default: return QStringLiteral("系统错误 %1。").arg(errnum);
    }
}

QString fileErrorReason(const QFileDevice& file, int errnum)
{
    QString reason;
    // A folder is asked for first, so it is named as the reason whatever errnum says. After that
    // errnum goes before Qt's coarser error class, and EIO's text is the last resort.
    if (!file.fileName().isEmpty() && QFileInfo(file.fileName()).isDir())
        reason = systemErrorText(EISDIR);
    else if (errnum != 0)
        reason = systemErrorText(errnum);
    else if (file.error() == QFileDevice::ReadError)
        reason = QStringLiteral("读取错误。");
    else if (file.error() == QFileDevice::WriteError || file.error() == QFileDevice::ResizeError)
        reason = QStringLiteral("写入错误。");
    else
        reason = systemErrorText(EIO);
    if (!file.errorString().isEmpty())
        noteErrorDetail(ErrorDetail{reason, file.errorString()});
    return reason;
}

namespace {
// One per thread, so a failure elsewhere cannot replace the detail of this thread's error.
thread_local std::optional<ErrorDetail> lastDetail;
} // namespace

std::optional<ErrorDetail> takeLastErrorDetail()
{
    // Taking empties the slot, so a detail is not shown again with a later error.
    return std::exchange(lastDetail, std::nullopt);
}

void noteErrorDetail(std::optional<ErrorDetail> detail)
{
    // An empty detail is ignored and leaves the earlier one in place.
    if (detail)
        lastDetail = std::move(detail);
}

} // namespace text
