#include "platform/text/vberror.h"

#include <algorithm>
#include <iterator>

namespace text {

namespace {

struct ErrorText {
    int number;
    const char* description;   // UTF-8
};

// The Chinese runtime's descriptions, sorted by number. VB runtime errors,
// VBScript compile errors (1001..) and the ADO/Jet errors the system meets.
constexpr ErrorText kErrors[] = {
    {3, "无 Return 的 GoSub"},
    {5, "无效的过程调用或参数"},
    {6, "溢出"},
    {7, "内存不足"},
    {9, "下标越界"},
    {10, "该数组被固定或暂时锁定"},
    {11, "除数为零"},
    {13, "类型不匹配"},
    {14, "字符串空间溢出"},
    {16, "表达式太复杂"},
    {17, "不能完成所要求的操作"},
    {18, "出现用户中断"},
    {20, "无错误恢复"},
    {28, "堆栈空间溢出"},
    {35, "子程序或函数未定义"},
    {48, "加载 DLL 时出错"},
    {51, "内部错误"},
    {52, "错误的文件名或号码"},
    {53, "文件未找到"},
    {54, "错误的文件方式"},
    {55, "文件已打开"},
    {57, "设备 I/O 错误"},
    {58, "文件已存在"},
    {61, "磁盘已满"},
    {62, "输入超出文件尾"},
    {67, "文件过多"},
    {68, "设备不可用"},
    {70, "没有权限"},
    {71, "磁盘未准备好"},
    {75, "路径/文件访问错误"},
    {76, "路径未找到"},
    {91, "对象变量或 With 块变量未设置"},
    {92, "For 循环未初始化"},
    {93, "无效的模式字符串"},
    {94, "无效使用 Null"},
    {424, "缺少对象"},
    {429, "ActiveX 部件不能创建对象"},
    {438, "对象不支持该属性或方法"},
    {440, "自动化错误"},
    {450, "错误的参数号或无效的属性赋值"},
    {500, "变量未定义"},
    {1002, "语法错误"},
    {1005, "缺少 '('"},
    {1006, "缺少 ')'"},
    {1010, "缺少标识符"},
    {1011, "缺少 '='"},
    {1014, "缺少 'End'"},
    {1015, "缺少 'Function'"},
    {1024, "缺少语句"},
    {1025, "缺少语句结束"},
    {1031, "无效数字"},
    {1032, "无效字符"},
    {1033, "未结束的字符串常量"},
    {3021, "BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。"},
    {3265, "在对应所需名称或序数的集合中，未找到项目。"},
    {3704, "对象关闭时，不允许操作。"},
};

static_assert(std::is_sorted(std::begin(kErrors), std::end(kErrors),
                             [](const ErrorText& a, const ErrorText& b) { return a.number < b.number; }),
              "error table must stay sorted by number");

constexpr const char* kUnknown = "应用程序定义的错误或对象定义的错误";

} // namespace

QString errorDescription(int number)
{
    auto it = std::lower_bound(std::begin(kErrors), std::end(kErrors), number,
                               [](const ErrorText& e, int n) { return e.number < n; });
    if (it != std::end(kErrors) && it->number == number)
        return QString::fromUtf8(it->description);
    return QString::fromUtf8(kUnknown);
}

VbError::VbError(int number) : VbError(number, errorDescription(number)) {}

VbError::VbError(int number, QString description)
    : m_number(number),
      m_description(std::move(description)),
      m_what(QByteArray::number(number) + ": " + m_description.toUtf8())
{
}

const char* VbError::what() const noexcept
{
    return m_what.constData();
}

} // namespace text
