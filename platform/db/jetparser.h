#pragma once
// The syntax tree of one Jet SQL statement and the parser that builds it.
#include "platform/db/jetlexer.h"
#include "platform/db/jetsql.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace db::jet::syntax {

// ---------------------------------------------------------------- syntax tree

struct Select;

struct Expr {
    enum Kind { Num, Str, Date, Null, Bool, Param, Col, Star, Unary, Binary, Func, Subquery,
                Exists, In, Between, Like, IsNull };
    Kind kind = Null;
    QString text;          // literal text, operator, function name, column name
    QString qualifier;     // table qualifier of a column or star
    bool negated = false;  // NOT LIKE, NOT IN, NOT BETWEEN, IS NOT NULL
    bool distinct = false; // count(distinct x)
    int param = 0;         // 1-based parameter number
    int pos = 0;
    int height = 1;        // levels of the tree below and including this node
    std::vector<std::shared_ptr<Expr>> args;   // AND and OR: every term of the chain
    std::shared_ptr<Select> sub;
};
using ExprP = std::shared_ptr<Expr>;

struct FromItem {
    enum Kind { Table, Subquery, Join };
    Kind kind = Table;
    QString name;          // table name
    QString alias;
    std::shared_ptr<Select> sub;
    std::shared_ptr<FromItem> left, right;
    QString joinType;      // "INNER", "LEFT", "RIGHT"
    ExprP on;
};
using FromP = std::shared_ptr<FromItem>;

struct SelectItem {
    ExprP expr;
    QString alias;
};

struct OrderItem {
    ExprP expr;
    bool desc = false;
};

struct Select {
    bool distinct = false;
    QString top;                   // number text
    std::vector<SelectItem> items;
    QString into;
    std::vector<FromP> from;
    ExprP where;
    std::vector<ExprP> groupBy;
    ExprP having;
    std::vector<std::pair<bool, std::shared_ptr<Select>>> unions;   // (all, select)
    std::vector<OrderItem> orderBy;
};

struct ColumnDefAst {
    QString name;
    QString type;
    int size = 0;
    bool notNull = false;
    bool primaryKey = false;
    bool autoNumber = false;
};

struct Statement {
    StatementKind kind = StatementKind::Select;
    std::shared_ptr<Select> select;
    QString table;
    QStringList columns;                      // INSERT column list
    std::vector<std::vector<ExprP>> values;   // INSERT VALUES rows
    std::vector<std::pair<QString, ExprP>> sets;
    ExprP where;
    std::vector<ColumnDefAst> columnDefs;     // CREATE TABLE, ALTER TABLE ADD
    QString index;                            // CREATE/DROP INDEX
    bool unique = false;
    QStringList indexColumns;
    QString alterAction;                      // "ADD", "DROP"
};

struct Parsed {
    Statement statement;
    int parameterCount = 0;   // "?" markers
};

// Parses the tokens of sql; throws Failure.
Parsed parse(std::vector<Token> tokens, const QString& sql);

} // namespace db::jet::syntax
