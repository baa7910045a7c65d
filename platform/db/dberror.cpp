/*
 * Builds the record-set layer's errors: a number, the Chinese description a user sees, and a
 * separate detail for the logs. Both make overloads pass through one helper that notes a non-empty
 * detail for later pick-up. Failures on a whole database file are first mapped from SQLite result
 * codes to these words. isBusy recognises a lock by reading the description back, so the wording
 * here is part of the logic.
 */
#include "platform/db/dberror.h"
#include "platform/db/errordetail.h"
#include "platform/db/rowstate.h"

#include "platform/text/vberror.h"

#include <sqlite3.h>

namespace db {

QString errorDescription(int number)
{
    // Numbers without a case of their own, such as err::InvalidUseOfNull (94), fall through to the
    // VB runtime's descriptions.
    switch (number) {
    case err::NoCurrentRecord:
        return QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。");
    case err::NotAllowedInContext: return QStringLiteral("不允许在此环境中操作。");
    case err::ArgumentWrongType:
        return QStringLiteral("参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。");
    case err::NotSupported: return QStringLiteral("对象或提供者不能执行所需的操作。");
    case err::ItemNotFound: return QStringLiteral("在对应所需名称或序数的集合中，未找到项目。");
    case err::UnrecognizedFormat: return QStringLiteral("不可识别的数据库格式。");
    case err::ObjectClosed: return QStringLiteral("对象关闭时，不允许操作。");
    case err::ObjectOpen: return QStringLiteral("对象打开时，不允许操作。");
    case err::RowNotFound: return QStringLiteral("找不到行进行更新。一些值可能已在最后一次读取后已更改。");
    case err::SyntaxError: return QStringLiteral("语法错误。");
    case err::MissingParameter: return QStringLiteral("至少一个参数没有被指定值。");
    case err::TableNotFound: return QStringLiteral("数据库引擎找不到输入表或查询。");
    case err::TypeMismatchCriteria: return QStringLiteral("标准表达式中数据类型不匹配。");
    case err::TypeMismatch: return QStringLiteral("类型不匹配。");
    case err::UnspecifiedError: return QStringLiteral("未指定的错误");
    case err::Unsupported: return QStringLiteral("不支持的操作。");
    case err::ContainerNotRecord: return QStringLiteral("这不是VELK记录文件,无法打开：");
    case err::ContainerIo: return QStringLiteral("文件读写错误");
    default: return text::errorDescription(number);
    }
}

namespace {

Error withDetailNoted(Error e)
{
    // An error without detail leaves the last noted one in place, so it cannot wipe a detail that
    // nobody has taken yet.
    if (!e.detail.isEmpty())
        noteErrorDetail(ErrorDetail{e.description, e.detail});
    return e;
}

} // namespace

Error Error::make(int number, QString detail)
{
    return withDetailNoted(Error{number, errorDescription(number), std::move(detail)});
}

Error Error::make(int number, QString description, QString detail)
{
    return withDetailNoted(Error{number, std::move(description), std::move(detail)});
}

// What a box shows: the description alone (see errordetail.h).
QString Error::message() const
{
    return description;
}

bool isBusy(const Error& e)
{
    // A lock shares its number with I/O and other failures, so only the text tells them apart. The
    // prefix matches what fileEngineError builds for SQLITE_BUSY and SQLITE_LOCKED, where a colon
    // and the path follow; change both together.
    return e.number == err::UnspecifiedError
           && (e.description == lockedDescription() || e.description.startsWith(QStringLiteral("数据库当前被锁定")));
}

QString lockedDescription() { return QStringLiteral("无法更新；当前被锁定。"); }

QString logText(const Error& e)
{
    if (e.detail.isEmpty())
        return e.description;
    return e.description + QStringLiteral(" (") + e.detail + QLatin1Char(')');
}

Error fileEngineError(int sqliteCode, const QString& path, const QString& engineMessage)
{
    QString why;
    // The low byte is SQLite's primary code, so extended codes take the same case:
    // SQLITE_IOERR_READ is 266, and 266 & 0xFF gives 10, SQLITE_IOERR.
    switch (sqliteCode & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Error::make(err::UnrecognizedFormat, QStringLiteral("不可识别的数据库格式 '%1'。").arg(path), engineMessage);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: why = QStringLiteral("数据库当前被锁定"); break;
    case SQLITE_READONLY: why = QStringLiteral("数据库文件只读，不能写入"); break;
    case SQLITE_CANTOPEN: why = QStringLiteral("打不开数据库文件"); break;
    case SQLITE_PERM:
    case SQLITE_AUTH: why = QStringLiteral("没有访问数据库文件的权限"); break;
    case SQLITE_FULL: why = QStringLiteral("磁盘已满"); break;
    case SQLITE_IOERR: why = QStringLiteral("磁盘或网络错误"); break;
    case SQLITE_NOMEM: why = QStringLiteral("内存不足"); break;
    default: why = errorDescription(err::UnspecifiedError); break;
    }
    return Error::make(err::UnspecifiedError, why + QStringLiteral("：") + path, engineMessage);
}

std::ostream& operator<<(std::ostream& os, const Error& e)
{
    // Number 3021 with detail "x" prints as "Err3021: ", the description, then " (x)".
    return os << "Err" << e.number << ": " << logText(e).toStdString();
}

std::ostream& operator<<(std::ostream& os, const Status& s)
{
    return s.ok() ? os << "OK" : os << s.error();
}

void PrintTo(const Error& e, std::ostream* os) { *os << e; }
void PrintTo(const Status& s, std::ostream* os) { *os << s; }

} // namespace db
