/*
 * Extracts a container into a work file while the window stays responsive, and puts the outcome
 * into words. Both extract functions hand their database call to waiting, which runs a jet
 * container's reading through the cancellable box and other containers directly. The text
 * functions build what is shown: the label during the reading, the error text and the list of what
 * was left out. They choose between template and document wording by the file's ending.
 */
#include "common/containerwaiting.h"

#include "common/cancellable.h"
#include "common/msgbox.h"
#include "platform/db/jetdocument.h"
#include "platform/db/jetreader.h"

namespace common {

namespace {

bool isTemplate(const QString& path) { return path.endsWith(QStringLiteral(".modl"), Qt::CaseInsensitive); }

using Extracted = db::Result<db::ContainerHeader>;

// Extract is called once, with a stop token and a list to fill. For a jet container in a running
// application it is called on a worker thread, so it must not touch widgets.
template <class Extract>
Extracted waiting(QWidget* owner, const QString& title, const QString& path, Extract extract)
{
    QList<db::LeftOut> leftOut;
    // Runs on the caller's thread with a token that can never ask for a stop, and leftOut is not
    // reported.
    if (!db::jetContainer(path))
        return extract(std::stop_token {}, &leftOut);
    // The worker has been joined when this returns, so leftOut can be read below without a lock.
    Extracted r = waitCancellable<Extracted>(owner, title, jetReadingText(path),
                                             [&](std::stop_token stop) { return extract(std::move(stop), &leftOut); });
    if (r) {
        if (const QString told = jetLeftOutText(path, leftOut); !told.isEmpty())
            myMsgBox(owner, told, title, Exclamation, QStringLiteral("知道了"));
        return r;
    }
    // A cancelled reading goes back unchanged, without the text about an unreadable file.
    if (r.error().number == db::err::JetReadCancelled)
        return r;
    // The number stays, so callers can still tell the cases apart; only the text is replaced.
    return db::Error::make(r.error().number, jetUnreadableText(path, r.error()), QString());   // the text holds the detail
}

} // namespace

QString jetReadingText(const QString& path)
{
    return (isTemplate(path) ? QStringLiteral("正在读取旧版系统的模板：\n") : QStringLiteral("正在读取旧版系统的记录文档：\n"))
           + path;
}

// Three wordings: time ran out, damage, and any other failure. Each names the file and ends by
// saying that it is unchanged.
QString jetUnreadableText(const QString& path, const db::Error& error)
{
    const bool modl = isTemplate(path);
    const QString kind = modl ? QStringLiteral("模板") : QStringLiteral("记录文档");
    const QString unchanged = modl ? QStringLiteral("\n\n模板没有任何改动。") : QStringLiteral("\n\n文档没有任何改动。");
    // The reading ended by its time bound: its own text alone, which says
    // that the file may be sound.
    if (error.number == db::err::JetReadTimedOut)
        return QStringLiteral("下面的%1由旧版系统建立：\n").arg(kind) + path + QStringLiteral("\n\n") + error.description
               + unchanged;
    // Damage, with where it lies.
    if (error.number == db::err::JetDamaged)
        return QStringLiteral("下面的%1由旧版系统建立，已经损坏，无法完整读取：\n").arg(kind) + path
               + (error.detail.isEmpty() ? QString() : QStringLiteral("\n\n") + error.detail + QStringLiteral("。"))
               + unchanged;
    // The detail is left out where it is the file's name again.
    const bool detail = !error.detail.isEmpty() && error.detail != path;
    return QStringLiteral("下面的%1由旧版系统建立，但其中的数据库无法读取：\n").arg(kind) + path + QStringLiteral("\n\n")
           + error.description + (detail ? QStringLiteral("（") + error.detail + QStringLiteral("）") : QString())
           + unchanged;
}

QString namedOnce(const QString& head, const QString& path, const QString& why)
{
    // A reason that already names the path is returned alone, without the head.
    return why.contains(path) ? why : head + path + u'\n' + why;
}

QString leftOutLines(const QList<db::LeftOut>& leftOut)
{
    // One line for each entry, in the order of the list.
    QStringList lines;
    for (const db::LeftOut& l : leftOut) {
        const QString columns = l.columns.join(QStringLiteral("、"));
        switch (l.kind) {
        case db::LeftOut::RowsWithoutKey:
            // The key is called 汇总号 for the table 汇总 and 明细号 for any other table.
            lines << QStringLiteral("表 %1：%2 行没有可用的%3，整行没有读入（字段 %4）")
                         .arg(l.table)
                         .arg(l.rows)
                         .arg(l.table == QStringLiteral("汇总") ? QStringLiteral("汇总号") : QStringLiteral("明细号"), columns);
            break;
        case db::LeftOut::RefusedValues:
            // The two texts fill %1 and %2 in one pass; the row count then takes the marker left,
            // %3.
            lines << QStringLiteral("表 %1：字段 %2 在 %3 行中的值不是文字，没有读入").arg(l.table, columns).arg(l.rows);
            break;
        case db::LeftOut::UnknownColumns:
            lines << QStringLiteral("表 %1：本系统的记录表没有字段 %2，%3 行中这些字段的值没有读入")
                         .arg(l.table, columns)
                         .arg(l.rows);
            break;
        }
    }
    return lines.join(u'\n');
}

QString jetLeftOutText(const QString& path, const QList<db::LeftOut>& leftOut)
{
    // The empty text tells waiting that there is nothing to show.
    if (leftOut.isEmpty())
        return {};
    const bool modl = isTemplate(path);
    return (modl ? QStringLiteral("下面的模板由旧版系统建立，其中有些内容本系统的记录表无法容纳，没有读入：\n")
                 : QStringLiteral("下面的记录文档由旧版系统建立，其中有些内容本系统的记录表无法容纳，没有读入：\n"))
           + path + QStringLiteral("\n\n") + leftOutLines(leftOut)
           + (modl ? QStringLiteral("\n\n模板没有任何改动。") : QStringLiteral("\n\n文档没有任何改动。"));
}

Extracted extractContainerWaiting(QWidget* owner, const QString& title, const QString& path, const QString& workPath,
                                  const QString& headerCopyPath)
{
    // Capturing by reference is enough, because waiting returns only after the extraction has
    // ended.
    return waiting(owner, title, path, [&](std::stop_token stop, QList<db::LeftOut>* leftOut) {
        return db::extractContainer(path, workPath, headerCopyPath, std::move(stop), leftOut);
    });
}

Extracted extractContainerOpenWaiting(QWidget* owner, const QString& title, const QString& path,
                                      const QString& workPath, db::Connection& conn)
{
    return waiting(owner, title, path, [&](std::stop_token stop, QList<db::LeftOut>* leftOut) {
        // For a jet container conn is used on the worker thread, while the caller is held here
        // until the work is done.
        return db::extractContainerOpen(path, workPath, conn, std::move(stop), leftOut);
    });
}

} // namespace common
