#include "platform/text/syserror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Every reason a box can show is Chinese, whatever the C library's locale:
// the known ones by name, any other by its number.
TEST(SystemErrorText, ReasonsAreChinese)
{
    const struct {
        int errnum;
        const char* text;
    } cases[] = {
        {EACCES, "拒绝访问。"}, {EROFS, "只读文件系统，不能写入。"}, {ENOSPC, "磁盘空间不足。"},
        {ENOENT, "系统找不到指定的文件。"}, {EBUSY, "文件正在使用中。"}, {0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::systemErrorText(c.errnum), QString::fromUtf8(c.text)) << c.errnum;
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
    for (int e = 1; e < 140; ++e)
        EXPECT_FALSE(text::systemErrorText(e).contains(english)) << e;
}

// A file that cannot be opened: the reason in Chinese, the runtime's English
// words kept as the detail of that reason (the dialog log's, never a box's).
TEST(SystemErrorText, FileErrorsAreToldInChineseWithTheRuntimesWordsAside)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("x.xlsx"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char* what;
        QString path;
        QIODevice::OpenMode mode;
        const char* reason;
    } cases[] = {
        {"a folder read", folder, QIODevice::ReadOnly, "这是一个文件夹，不是文件。"},
        {"a folder written", folder, QIODevice::WriteOnly, "这是一个文件夹，不是文件。"},
        {"in no folder", dir.filePath(QStringLiteral("无/a.txt")), QIODevice::WriteOnly, "系统找不到指定的文件。"},
    };
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
    for (const auto& c : cases) {
        QFile f(c.path);
        ASSERT_FALSE(f.open(c.mode)) << c.what;
        const int why = errno;
        (void)text::takeLastErrorDetail();
        const QString reason = text::fileErrorReason(f, why);
        EXPECT_EQ(reason, QString::fromUtf8(c.reason)) << c.what;
        const auto detail = text::takeLastErrorDetail();
        ASSERT_TRUE(detail) << c.what;
        EXPECT_EQ(detail->description, reason);
        EXPECT_EQ(detail->detail, f.errorString());
        EXPECT_TRUE(detail->detail.contains(english)) << c.what;
    }
}

} // namespace
