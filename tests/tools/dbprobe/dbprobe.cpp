// dbprobe [-t] [-w] <database> <jet sql> [param ...]
//   -t  print the SQLite translation only
//   -w  open read-write (default: read-only) and run statements that change data
// Rows are printed as tab-separated VB texts under a header of field names;
// Null prints as <Null>. Errors print "Err<number>:<description>" and exit 1.
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

void out(const QString& s) { std::fputs(s.toUtf8().constData(), stdout); }

int failWith(const db::Error& e)
{
    std::fprintf(stderr, "Err%d:%s\n", e.number, e.message().toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool translateOnly = false, write = false;
    while (!args.isEmpty() && args.first().startsWith(u'-')) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("-t"))
            translateOnly = true;
        else if (opt == QLatin1String("-w"))
            write = true;
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: dbprobe [-t] [-w] <database> <jet sql> [param ...]\n");
        return 2;
    }
    db::Connection conn;
    if (auto st = conn.open(args[0], write ? db::Connection::Mode::ReadWrite : db::Connection::Mode::ReadOnly); !st)
        return failWith(st.error());
    const QString sql = args[1];
    db::Params params;
    for (const QString& p : args.mid(2))
        params << p;
    if (translateOnly) {
        auto tr = conn.translate(sql);
        if (!tr)
            return failWith(tr.error());
        out(tr.value() + u'\n');
        return 0;
    }
    if (!sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
        auto n = conn.execute(sql, params);
        if (!n)
            return failWith(n.error());
        out(QStringLiteral("%1 rows changed\n").arg(n.value()));
        return 0;
    }
    db::Recordset rs(conn);
    if (auto st = rs.open(sql, params, db::CursorType::Static, db::LockType::ReadOnly); !st)
        return failWith(st.error());
    out(rs.fieldNames().join(u'\t') + u'\n');
    for (; !rs.eof(); (void)rs.moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.value(i);
            cells << (v.isNull() ? QStringLiteral("<Null>") : rs.text(i));
        }
        out(cells.join(u'\t') + u'\n');
    }
    return 0;
}
