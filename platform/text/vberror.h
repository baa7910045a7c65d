#pragma once
// Runtime errors as the Chinese VB/VBScript runtime reports them. Every layer
// (text, db, script, workbook) raises and returns these, so a caller can show
// "Err" + number + ":" + description as the system does.
#include <QByteArray>
#include <QString>
#include <exception>

namespace text {

// The Chinese runtime's description of a VB/VBScript/Jet error number, e.g.
// 6 "溢出", 11 "除数为零", 13 "类型不匹配", 94 "无效使用 Null". An unknown
// number gives "应用程序定义的错误或对象定义的错误".
QString errorDescription(int number);

class VbError : public std::exception {
public:
    explicit VbError(int number);                       // description from the table
    VbError(int number, QString description);
    int number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override;
private:
    int m_number;
    QString m_description;
    QByteArray m_what;     // "number: description" in UTF-8
};

} // namespace text
