// Rows of an early-format source, rebuilt for the current record tables.
#include "velk6/editing/batchpaste.h"

namespace editing {

namespace {
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
} // namespace

// A later 库 is not looked at: 仓库 出库 gives an empty word because its first 库 belongs to neither of
// the three, while 入库 gives 收.
QString movementWord(const QString& mark)
{
    // The word holding the first 库 names the movement: 出库, 入库 or 库存.
    const qsizetype p = mark.indexOf(u'库');
    if (p < 0)
        return {};
    if (p >= 1 && mark.mid(p - 1, 2) == QStringLiteral("出库"))
        return QStringLiteral("发");
    if (p >= 1 && mark.mid(p - 1, 2) == QStringLiteral("入库"))
        return QStringLiteral("收");
    if (mark.mid(p, 2) == QStringLiteral("库存"))
        return QStringLiteral("存");
    return {};
}

// Each listed word is removed wherever it stands and only the ends are trimmed: 第1票 保温 A leaves A.
QString markRemainder(const QString& mark)
{
    static const QStringList words {
        QStringLiteral("新"),    QStringLiteral("★"),    QStringLiteral("作废"),  QStringLiteral("入库"),
        QStringLiteral("出库"),  QStringLiteral("库存"),  QStringLiteral("保温"),  QStringLiteral("第1票"),
        QStringLiteral("第2票"), QStringLiteral("第3票"), QStringLiteral("第4票"), QStringLiteral("第5票"),
        QStringLiteral("第6票"), QStringLiteral("第7票"), QStringLiteral("第8票")};
    QString rest = mark;
    for (const QString& w : words)
        rest.remove(w);
    return rest.trimmed();
}

// Field 0 is replaced by newKey. From source version 5 on the other fields keep their places;
// below that, values derived from the mark in field 1 are put in. A ten-field row of a table other
// than 汇总 and 流量计明细 grows to twelve: key, mark, fields 2 to 6, the remainder, 有 or 无, then 7 to 9.
QVariantList pastedRow(const QString& table, const QVariantList& row, const QString& newKey, int sourceVersion)
{
    QVariantList out;
    out.reserve(row.size() + 2);
    out << newKey;
    if (sourceVersion >= 5) {
        for (qsizetype i = 1; i < row.size(); ++i)
            out << row[i];
        return out;
    }
    const QString mark = text(row.value(1));
    out << mark;
    const bool summary = table == QStringLiteral("汇总");
    const qsizetype last = summary ? 7 : 6;
    for (qsizetype i = 2; i <= last && i < row.size(); ++i)
        out << row[i];
    qsizetype next;
    if (summary) {
        out << movementWord(mark);
        // Source field 8 is skipped because the movement word takes its place, so a 汇总 row of nine
        // or more fields keeps its length.
        next = 9;
    } else {
        out << markRemainder(mark);
        if (table != QStringLiteral("流量计明细"))
            out << (mark.contains(QStringLiteral("保温")) ? QStringLiteral("有") : QStringLiteral("无"));
        next = 7;
    }
    for (qsizetype i = next; i < row.size(); ++i)
        out << row[i];
    return out;
}

} // namespace editing
