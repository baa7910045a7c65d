#pragma once
// Column kinds as the record-set layer sees them, read from the declared type
// of each SQLite column. The declared types keep SQLite's affinity rules (a
// text column has TEXT affinity, so "0.8500" stays "0.8500") and carry the
// defined size and the date-time marks:
//
//   declared type          kind        affinity  read back as
//   TEXT(n) / CHAR(n)      Text        TEXT      text, defined size n
//   LONGTEXT               LongText    TEXT      text, defined size kLongTextSize
//   DATETEXT               DateText    TEXT      text "yyyy-m-d h:n:s" (record tables' time columns)
//   DATETIME               DateTime    NUMERIC   QDateTime (Jet date columns of flist.dat and tk)
//   DOUBLE                 Double      REAL      double
//   INTEGER / SMALLINT     Integer     INTEGER   qint64
//   YESNO                  YesNo       NUMERIC   bool (any non-zero number is true)
//   BLOB                   Binary      BLOB      QByteArray
//
// Date-time columns hold ISO text "YYYY-MM-DD HH:MM:SS", so they compare and
// sort chronologically. Text columns are declared COLLATE NOCASE: text
// compares without regard to case, and prefix LIKE on an indexed key uses the
// index. Column names resolve exactly first, then without regard to case.
#include <QList>
#include <QString>
#include <QStringList>

namespace db {

enum class ColumnKind { Text, LongText, DateText, DateTime, Double, Integer, YesNo, Binary };

// ADO DataTypeEnum values reported by Field::type().
namespace adtype {
inline constexpr int SmallInt = 2, Integer = 3, Double = 5, Date = 7, Boolean = 11,
                     BigInt = 20, WChar = 130, VarWChar = 202, LongVarWChar = 203,
                     LongVarBinary = 205;
}

inline constexpr int kLongTextSize = 536870910;   // defined size of a long text (Jet memo)
inline constexpr int kDateTextSize = 20;          // defined size of a DATETEXT column

struct ColumnInfo {
    QString name;          // as shown (f值 for the stored 温度系数f值)
    QString storedName;    // as in the SQLite schema
    ColumnKind kind = ColumnKind::Text;
    int size = 255;        // defined size (text in characters; others as ADO gives them)
    bool primaryKey = false;   // INTEGER PRIMARY KEY (autonumber): readable after Update
};

struct TableInfo {
    QString name;
    QList<ColumnInfo> columns;
    // Column index by name: exact first, then without regard to case; -1 when absent.
    int indexOf(const QString& name) const;
};

// Parses a declared type into kind and defined size.
ColumnInfo columnFromDeclaredType(const QString& storedName, const QString& declaredType);
// The declared type written for a column of the given kind and size.
QString declaredType(ColumnKind kind, int size = 0);
// Display name of a stored column name and back (温度系数f值 <-> f值).
QString shownColumnName(const QString& storedName);
QString storedColumnName(const QString& shownName);

int adoType(ColumnKind kind);
int definedSize(ColumnKind kind, int declaredSize);

} // namespace db
