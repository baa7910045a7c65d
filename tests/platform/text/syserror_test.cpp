#include "platform/text/syserror.h"

#include <QRegularExpression>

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

} // namespace
