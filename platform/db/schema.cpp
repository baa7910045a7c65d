/*
 * Translates between column names and types as a database stores them and as the program shows
 * them. A declared type string is reduced to a ColumnKind and a size, and the kind alone then
 * decides the type text, ADO type code and defined size given back. Names pass through unchanged
 * except for one column, which is stored under a longer name than it is shown.
 */
#include "platform/db/schema.h"

#include <QRegularExpression>

namespace db {

namespace {
// The record tables hold both F值 and f值. SQLite ignores ASCII case in column names, so the two
// would clash in one table; the longer stored name keeps them apart.
const QString kStoredF = QStringLiteral("温度系数f值");
const QString kShownF = QStringLiteral("f值");
} // namespace

// Exact matches, shown or stored, are tried over all columns before case is ignored. With a single
// pass ignoring case, f值 would find F值 wherever that stands first. The second pass compares shown
// names only, and -1 means no match.
int TableInfo::indexOf(const QString& n) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name == n || columns[i].storedName == n)
            return i;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString shownColumnName(const QString& storedName)
{
    return storedName == kStoredF ? kShownF : storedName;
}

QString storedColumnName(const QString& shownName)
{
    return shownName == kShownF ? kStoredF : shownName;
}

ColumnInfo columnFromDeclaredType(const QString& storedName, const QString& declaredType)
{
    ColumnInfo c;
    c.storedName = storedName;
    c.name = shownColumnName(storedName);
    const QString t = declaredType.trimmed().toUpper();
    // Only a single number in brackets counts: VARCHAR(50) gives 50, while NUMERIC(10,2) does not
    // match and leaves 0. A number too large for int also becomes 0.
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    int size = 0;
    if (auto m = sizeRe.match(t); m.hasMatch())
        size = m.captured(1).toInt();
    auto starts = [&](const char* w) { return t.startsWith(QLatin1String(w)); };
    // The order of the tests decides the kind. DATETEXT must come before DATE, and LONGTEXT before
    // LONG, or both would be caught by the shorter word.
    if (starts("DATETEXT")) {
        c.kind = ColumnKind::DateText;
    } else if (starts("DATETIME") || starts("DATE") || starts("TIMESTAMP")) {
        c.kind = ColumnKind::DateTime;
    } else if (starts("LONGTEXT") || starts("MEMO") || starts("NOTE")) {
        c.kind = ColumnKind::LongText;
    } else if (starts("YESNO") || starts("BIT") || starts("BOOL") || starts("LOGICAL")) {
        c.kind = ColumnKind::YesNo;
    } else if (t.contains(QLatin1String("INT")) || starts("LONG") || starts("COUNTER")
               || starts("AUTOINCREMENT") || starts("SHORT") || starts("BYTE")) {
        c.kind = ColumnKind::Integer;
    } else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA"))
               || t.contains(QLatin1String("DOUB")) || starts("CURRENCY") || starts("NUMERIC")
               || starts("DECIMAL") || starts("SINGLE") || starts("NUMBER")) {
        c.kind = ColumnKind::Double;
    } else if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY"))) {
        c.kind = ColumnKind::Binary;
    } else {
        c.kind = ColumnKind::Text;   // TEXT(n), CHAR(n), VARCHAR(n), no type
    }
    c.size = definedSize(c.kind, size);
    return c;
}

// Each text written here is read back by columnFromDeclaredType as the same kind. A Text size of
// zero or less is written as 255.
QString declaredType(ColumnKind kind, int size)
{
    switch (kind) {
    case ColumnKind::Text: return QStringLiteral("TEXT(%1)").arg(size > 0 ? size : 255);
    case ColumnKind::LongText: return QStringLiteral("LONGTEXT");
    case ColumnKind::DateText: return QStringLiteral("DATETEXT");
    case ColumnKind::DateTime: return QStringLiteral("DATETIME");
    case ColumnKind::Double: return QStringLiteral("DOUBLE");
    case ColumnKind::Integer: return QStringLiteral("INTEGER");
    case ColumnKind::YesNo: return QStringLiteral("YESNO");
    case ColumnKind::Binary: return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

int adoType(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Text: return adtype::VarWChar;
    case ColumnKind::LongText: return adtype::LongVarWChar;
    // DateText and Text share one code, so the kind cannot be recovered from the ADO type.
    case ColumnKind::DateText: return adtype::VarWChar;
    case ColumnKind::DateTime: return adtype::Date;
    case ColumnKind::Double: return adtype::Double;
    case ColumnKind::Integer: return adtype::Integer;
    case ColumnKind::YesNo: return adtype::Boolean;
    case ColumnKind::Binary: return adtype::LongVarBinary;
    }
    return adtype::VarWChar;
}

// The declared size matters for Text alone: TEXT(20) gives 20 and a bare TEXT 255, but DECIMAL(10)
// is a Double and gives 8.
int definedSize(ColumnKind kind, int declaredSize)
{
    switch (kind) {
    case ColumnKind::Text: return declaredSize > 0 ? declaredSize : 255;
    case ColumnKind::LongText: return kLongTextSize;
    case ColumnKind::DateText: return kDateTextSize;
    case ColumnKind::DateTime: return 8;
    case ColumnKind::Double: return 8;
    case ColumnKind::Integer: return 4;
    case ColumnKind::YesNo: return 2;
    case ColumnKind::Binary: return kLongTextSize;
    }
    return 255;
}

} // namespace db
