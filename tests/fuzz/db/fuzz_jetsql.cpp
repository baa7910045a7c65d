// Fuzzes the Jet SQL translator: any text must give a translation or an
// error, never a crash; a translation must prepare in SQLite or fail cleanly.
#include "platform/db/connection.h"
#include "platform/db/jetsql.h"
#include "platform/db/recordtables.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static db::Connection conn = [] {
        db::Connection c;
        (void)c.open(QStringLiteral(":memory:"), db::Connection::Mode::Create);
        (void)db::createRecordTables(c);
        return c;
    }();
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    auto tr = conn.translate(sql);
    if (tr && sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
        auto n = conn.scalar(sql, db::Params(64));
        (void)n;
    }
    return 0;
}
