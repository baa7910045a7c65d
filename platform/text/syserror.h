#pragma once
// Why the system refused a file operation, in Chinese.
#include <QString>

namespace text {

// The reason a box shows beside the runtime's description ("没有权限" +
// "只读文件系统，不能写入。") for an errno value; never the C library's
// English text.
QString systemErrorText(int errnum);

} // namespace text
