#pragma once
// Jet SQL to SQLite: a tokenizer and parser of the Jet SQL the system builds
// and its users type, and an emitter of the SQLite statement that means the
// same. What it handles:
//   #date# literals, double-quoted strings, & (Null-safe) and text +
//   (Null-propagating) concatenation, [bracketed] and bare Chinese names (also
//   names beginning with a digit, and keywords written against a name without
//   a blank: 品名like'%油%'), NOT / IS NULL / LIKE / IN / BETWEEN, subqueries and
//   correlated EXISTS, GROUP BY, HAVING, aggregates, DISTINCT, TOP n,
//   SELECT ... INTO t, INSERT, UPDATE, DELETE, CREATE/DROP TABLE with Jet
//   types, True/False as -1/0, Jet's functions (registered by jetfunctions.h)
//   and "?" parameters.
// It knows each column's kind (schema.h): text compares without regard to
// case, ORDER BY on text uses the Chinese collation, date-time columns compare
// as stored (ISO) and read as their text inside functions, & and LIKE, and
// values written into date-time columns are checked and stored as ISO text.
// Unaliased expressions are named Expr1000, Expr1001 ... as Jet names them.
#include "platform/db/dberror.h"
#include "platform/db/schema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace db::jet {

// The tables of a database as the translator sees them; the connection
// supplies it from its schema.
struct Catalog {
    QList<TableInfo> tables;
    // Exact name first, then without regard to case; nullptr when absent.
    const TableInfo* find(const QString& name) const;
    // A table or column name of any table (exact or ignoring case): such a
    // name is never split where a keyword touches it.
    bool knowsName(const QString& name) const;
};

enum class StatementKind { Select, SelectInto, Insert, Update, Delete, CreateTable, DropTable,
                           CreateIndex, DropIndex, AlterTable };

// What a result column is, for the record set.
struct ResultColumn {
    QString name;              // as Jet names it (alias, column name, or Expr1000 ...)
    ColumnKind kind = ColumnKind::Text;
    int size = 255;
    QString table;             // source table when the column is a plain column reference
    QString storedName;        // stored column name in that table
    bool known = false;        // kind known from a column or a typed expression
};

struct Translation {
    StatementKind kind = StatementKind::Select;
    QString sql;                       // the SQLite statement
    int parameterCount = 0;            // "?" markers
    QList<ResultColumn> columns;       // SELECT: the result columns in order
    // SELECT over exactly one table without grouping, DISTINCT, aggregates or
    // union: rows can be named by key and updated.
    QString singleTable;
    QString whereSql;                  // that SELECT's WHERE (translated), empty when none
    QString orderSql;                  // its ORDER BY (translated), empty when none
    QString limitSql;                  // its LIMIT (from TOP), empty when none
    QString selectListSql;             // its select list (translated)
    QStringList selectItemsSql;        // the same items one by one, one a result column
    QString touchedTable;              // INSERT/UPDATE/DELETE/DDL target
    // Statements to run before sql, in the same transaction (SELECT INTO
    // first creates its table with the result columns' declared types).
    QStringList prelude;
    // A literal was read as a date (a date without a year took the clock's
    // year): the translation holds only while the year does.
    bool literalDates = false;
    // Keyed access for a single-table SELECT: the keys in order
    // ("SELECT rowid FROM ... WHERE ... ORDER BY ... LIMIT"), and one row by key
    // (its key is bound to parameter parameterCount + 1).
    QString keySql;
    QString rowSql;
    // Up to kRowBatch rows by key ("SELECT rowid, <select list> ... WHERE rowid
    // IN (...)"): the keys are bound to parameters parameterCount + 1 onward.
    QString rowsSql;
};

inline constexpr int kRowBatch = 64;

// Bounds that keep the translator's recursion, and SQLite's parser after it,
// well inside their stacks; a deeper statement is a syntax error ("语法错误
// (表达式嵌套太深) ..."). A chain of AND or OR is one level however long.
inline constexpr int kMaxNesting = 32;    // parentheses, NOT, signs, subqueries inside each other
inline constexpr int kMaxHeight = 48;     // operators and functions applied to each other

// Translates one statement. Errors: err::SyntaxError with Jet's text and the
// place ("语法错误 ..."), err::MissingParameter for an unknown name (Jet's
// "至少一个参数没有被指定值。"), err::TableNotFound, err::Unsupported for a
// construct with no meaning here (an [Excel 8.0;...] target, IN 'file').
Result<Translation> translate(const QString& jetSql, const Catalog& catalog);

// The workbook target of an export statement that Jet's Excel driver ran:
//   SELECT ... INTO [Excel 8.0;Database=path].[Sheet1] FROM ...
//   INSERT INTO [Sheet1$] IN '' [Excel 8.0;Database=path] SELECT ...
// The SQLite side cannot write workbooks; the caller runs selectSql and hands
// the record set to the workbook layer.
struct ExcelTarget {
    QString workbook;      // the Database= path
    QString sheet;         // sheet name (without the "$" of the INSERT form)
    QString selectSql;     // the statement without its target
    bool append = false;   // INSERT form: rows go below those already on the sheet
};
std::optional<ExcelTarget> excelTarget(const QString& jetSql);

// A Find criterion: one field compared with one literal value.
struct Criterion {
    QString field;          // as written
    QString op;             // "=", "<>", "<", ">", "<=", ">=", "like", "not like"
    QVariant value;         // QString, double, QDateTime (#...#) or Null
};
Result<Criterion> parseCriterion(const QString& text);

} // namespace db::jet
