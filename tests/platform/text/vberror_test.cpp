/*
 * Checks the Chinese description of each listed error number and what a thrown VbError carries.
 */
#include "platform/text/vberror.h"

#include <gtest/gtest.h>

using text::VbError;

TEST(VbErrorTest, DescriptionsOfTheChineseRuntime)
{
    // The numbers 12345 and 0 share one general text.
    const struct { int number; const char* text; } cases[] = {
        {5, "无效的过程调用或参数"},
        {6, "溢出"},
        {11, "除数为零"},
        {13, "类型不匹配"},
        {62, "输入超出文件尾"},
        {94, "无效使用 Null"},
        {3021, "BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。"},
        {12345, "应用程序定义的错误或对象定义的错误"},
        {0, "应用程序定义的错误或对象定义的错误"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::errorDescription(c.number), QString::fromUtf8(c.text)) << c.number;
}

TEST(VbErrorTest, CarriesNumberAndDescription)
{
    try {
        throw VbError(13);
    } catch (const std::exception& e) {
        // Catching the base class and casting back shows that handlers for std::exception also
        // receive a VbError.
        const auto* vb = dynamic_cast<const VbError*>(&e);
        ASSERT_NE(vb, nullptr);
        EXPECT_EQ(vb->number(), 13);
        EXPECT_EQ(vb->description(), QStringLiteral("类型不匹配"));
        EXPECT_STREQ(e.what(), "13: 类型不匹配");
    }
    // A description given to the constructor replaces the standard one.
    const VbError own(1001, QStringLiteral("自定义"));
    EXPECT_EQ(own.description(), QStringLiteral("自定义"));
}
