#include "common/containerwaiting.h"

#include "common/cancellable.h"
#include "platform/db/jetdocument.h"
#include "platform/db/jetreader.h"

namespace common {

namespace {

using Extracted = db::Result<db::ContainerHeader>;

template <class Extract>
Extracted waiting(QWidget* owner, const QString& title, const QString& path, Extract extract)
{
    if (!db::jetContainer(path))
        return extract(std::stop_token {});
    Extracted r = waitCancellable<Extracted>(owner, title, QStringLiteral("正在读取旧版系统的记录文档：\n") + path,
                                             [&](std::stop_token stop) { return extract(std::move(stop)); });
    if (r || r.error().number == db::err::JetReadCancelled)
        return r;
    return db::Error::make(r.error().number, jetUnreadableText(path, r.error()), QString());   // the text holds the detail
}

} // namespace

QString jetUnreadableText(const QString& path, const db::Error& error)
{
    return QStringLiteral("下面的记录文档由旧版系统建立，但其中的数据库无法读取：\n") + path + QStringLiteral("\n\n")
           + error.description
           + (error.detail.isEmpty() ? QString() : QStringLiteral("（") + error.detail + QStringLiteral("）"))
           + QStringLiteral("\n\n文档没有任何改动。");
}

Extracted extractContainerWaiting(QWidget* owner, const QString& title, const QString& path, const QString& workPath,
                                  const QString& headerCopyPath)
{
    return waiting(owner, title, path, [&](std::stop_token stop) {
        return db::extractContainer(path, workPath, headerCopyPath, std::move(stop));
    });
}

Extracted extractContainerOpenWaiting(QWidget* owner, const QString& title, const QString& path,
                                      const QString& workPath, db::Connection& conn)
{
    return waiting(owner, title, path, [&](std::stop_token stop) {
        return db::extractContainerOpen(path, workPath, conn, std::move(stop));
    });
}

} // namespace common
