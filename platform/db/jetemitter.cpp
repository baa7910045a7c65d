/*
 * Turns one parsed Jet statement into SQLite SQL, together with its result columns, the table it
 * touches and, for plain one-table queries, extra SQL that reads rows by rowid. emitSql() makes an
 * Emitter, run() picks the statement kind, and expressions go through expr(), which calls itself
 * for operands and returns an Out: SQL text plus what is known of its type and origin. Names are
 * resolved against a Scope, which must hold the FROM sources before the expressions using them are
 * translated, and which links to the scope of the enclosing query. The types decide which
 * conversion, collation or jet_* function wraps a value, so those functions and the ZHCN collation
 * must be registered on the connection that runs the SQL. Mismatches that show in literals fail
 * during translation; other values are left to the functions at run time.
 */
#include "platform/db/jetemitter.h"

#include "platform/db/jetvalue.h"

#include <QHash>
#include <algorithm>

namespace db::jet::syntax {

namespace {

// ---------------------------------------------------------------- emitter

enum class Ty { Text, Number, Date, Bool, Null, Unknown };

// The result of translating one expression. Callers wrap sql further according to the other
// fields, so a method that builds a new Out must set ty, and kind as well for a date, or later
// steps treat the value as Unknown or as text.
struct Out {
    QString sql;
    Ty ty = Ty::Unknown;
    // Selects the 'T' or 'G' code when a date is turned into text, so it matters for date
    // expressions as well as for plain columns.
    ColumnKind kind = ColumnKind::Text;   // for columns; for dates DateText or DateTime
    int size = 255;
    bool column = false;
    // Lets store(), asDate() and checkComparable() judge the value during translation. Date
    // literals clear it again, because their sql is already in stored form and must not be parsed
    // a second time.
    bool literal = false;                 // a string, number, date or null literal
    bool jetBool = false;                 // a truth value already in Jet's form (-1/0)
    bool param = false;                   // a "?" marker
    QString litText;                      // string literal value
    // Points into a Source of the scope that resolved the name, so an Out must not be kept longer
    // than that scope.
    const ColumnInfo* info = nullptr;
    QString table;                        // source table of a column
    // Set by binaryExpr() and read through textColumnOf(), so that Code * 2 = 10 on a text column
    // Code is refused just as Code = 10 is.
    const ColumnInfo* textOperand = nullptr; // arithmetic over this text column
};

// Quotes an identifier for SQLite by doubling the quotes inside it: a"b becomes "a""b". Names with
// spaces or reserved words pass through unharmed for the same reason.
QString quoteName(const QString& n)
{
    QString q = n;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Quotes a string as an SQLite literal, doubling single quotes: it's becomes 'it''s'. The result
// may be a parenthesised expression instead of one literal when the text holds a NUL.
QString quoteText(const QString& s)
{
    // SQLite stops reading a statement at a NUL character, so the text is cut there and joined
    // again at run time: a, NUL, b becomes ('a' || char(0) || 'b'). The pieces hold no NUL, so the
    // recursion goes one level deep.
    if (s.contains(QChar(0))) {
        QStringList parts = s.split(QChar(0));
        for (auto& p : parts)
            p = quoteText(p);
        return u'(' + parts.join(QStringLiteral(" || char(0) || ")) + u')';
    }
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// Reduces a column kind to the coarse type that steers the SQL. Binary counts as text, and both
// date kinds become Date; the difference between those two survives only in Out::kind.
Ty tyOf(ColumnKind k)
{
    switch (k) {
    case ColumnKind::Text: case ColumnKind::LongText: case ColumnKind::Binary: return Ty::Text;
    case ColumnKind::DateText: case ColumnKind::DateTime: return Ty::Date;
    case ColumnKind::Double: case ColumnKind::Integer: return Ty::Number;
    case ColumnKind::YesNo: return Ty::Bool;
    }
    return Ty::Unknown;
}

// One Jet function and how to emit it. The argument limits are checked before anything is emitted,
// and a result of Unknown means that function() works the type out from the arguments.
struct FuncSpec {
    const char* jet;
    const char* sql;      // SQLite function name; empty: special form
    int minArgs, maxArgs;
    Ty result;
    // When false the argument SQL is passed as it stands, so a function such as jet_year receives
    // the date in its stored form.
    bool textArgs;        // date arguments are passed as their text
    bool aggregate = false;
};

// Finds a function by name without regard to case; the jet names in the table must therefore be
// lower case. Returns null for an unknown name, which hasAggregate() reads as "no aggregate" and
// function() reports as an error. The table is static, so the pointer stays valid.
const FuncSpec* findFunction(const QString& name)
{
    static const FuncSpec specs[] = {
        {"val", "jet_val", 1, 1, Ty::Number, true},
        {"str", "jet_str", 1, 1, Ty::Text, true},
        {"left", "jet_left", 2, 2, Ty::Text, true},
        {"right", "jet_right", 2, 2, Ty::Text, true},
        {"mid", "jet_mid", 2, 3, Ty::Text, true},
        {"len", "jet_len", 1, 1, Ty::Number, true},
        {"instr", "jet_instr", 2, 4, Ty::Number, true},
        {"replace", "jet_replace", 3, 6, Ty::Text, true},
        {"trim", "jet_trim", 1, 1, Ty::Text, true},
        {"ltrim", "jet_ltrim", 1, 1, Ty::Text, true},
        {"rtrim", "jet_rtrim", 1, 1, Ty::Text, true},
        {"ucase", "jet_ucase", 1, 1, Ty::Text, true},
        {"lcase", "jet_lcase", 1, 1, Ty::Text, true},
        {"format", "jet_format", 1, 2, Ty::Text, false},
        {"iif", "", 3, 3, Ty::Unknown, false},
        {"nz", "", 1, 2, Ty::Unknown, false},
        {"isnull", "", 1, 1, Ty::Bool, false},
        {"isnumeric", "jet_isnumeric", 1, 1, Ty::Bool, true},
        {"isdate", "jet_isdate", 1, 1, Ty::Bool, false},
        {"cdbl", "jet_cdbl", 1, 1, Ty::Number, true},
        {"ccur", "jet_ccur", 1, 1, Ty::Number, true},
        {"csng", "jet_cdbl", 1, 1, Ty::Number, true},
        {"cint", "jet_cint", 1, 1, Ty::Number, true},
        {"clng", "jet_clng", 1, 1, Ty::Number, true},
        {"cstr", "jet_cstr", 1, 1, Ty::Text, true},
        {"cdate", "jet_cdate", 1, 1, Ty::Date, false},
        {"datevalue", "jet_datevalue", 1, 1, Ty::Date, false},
        {"timevalue", "jet_timevalue", 1, 1, Ty::Date, false},
        {"year", "jet_year", 1, 1, Ty::Number, false},
        {"month", "jet_month", 1, 1, Ty::Number, false},
        {"day", "jet_day", 1, 1, Ty::Number, false},
        {"hour", "jet_hour", 1, 1, Ty::Number, false},
        {"minute", "jet_minute", 1, 1, Ty::Number, false},
        {"second", "jet_second", 1, 1, Ty::Number, false},
        {"weekday", "jet_weekday", 1, 2, Ty::Number, false},
        {"now", "jet_now", 0, 0, Ty::Date, false},
        {"date", "jet_date", 0, 0, Ty::Date, false},
        {"time", "jet_time", 0, 0, Ty::Date, false},
        {"dateadd", "jet_dateadd", 3, 3, Ty::Date, false},
        {"datediff", "jet_datediff", 3, 5, Ty::Number, false},
        {"dateserial", "jet_dateserial", 3, 3, Ty::Date, false},
        {"round", "jet_round", 1, 2, Ty::Number, true},
        {"int", "jet_int", 1, 1, Ty::Number, true},
        {"fix", "jet_fix", 1, 1, Ty::Number, true},
        {"abs", "jet_abs", 1, 1, Ty::Number, true},
        {"sgn", "jet_sgn", 1, 1, Ty::Number, true},
        {"sqr", "jet_sqr", 1, 1, Ty::Number, true},
        {"asc", "jet_asc", 1, 1, Ty::Number, true},
        {"chr", "jet_chr", 1, 1, Ty::Text, false},
        {"space", "jet_space", 1, 1, Ty::Text, false},
        {"count", "count", 1, 1, Ty::Number, false, true},
        {"sum", "sum", 1, 1, Ty::Number, false, true},
        {"avg", "avg", 1, 1, Ty::Number, false, true},
        {"min", "min", 1, 1, Ty::Unknown, false, true},
        {"max", "max", 1, 1, Ty::Unknown, false, true},
        {"first", "jet_first", 1, 1, Ty::Unknown, false, true},
        {"last", "jet_last", 1, 1, Ty::Unknown, false, true},
    };
    const QString n = name.toLower();
    for (const auto& s : specs)
        if (n == QLatin1String(s.jet))
            return &s;
    return nullptr;
}

// One entry of a FROM clause as names see it. Table data is held by value, because a subquery in
// FROM has no catalogue entry and its columns are made up on the spot by fromItem().
struct Source {
    QString alias;           // name the SQL refers to it by
    QString sqlName;         // as emitted in FROM
    TableInfo table;
    // Result columns get their table and stored name only from such sources, and select() builds
    // the rowid queries only over one.
    bool base = false;       // a table of the database
};

// The names visible inside one query. A nested query points to the scope around it through parent,
// which is how a correlated subquery reaches outer columns; the outer scope must outlive the inner
// translation.
struct Scope {
    std::vector<Source> sources;
    const Scope* parent = nullptr;
    QStringList aliases;     // select-list aliases (ORDER BY may name them)
};

// Holds the state of one translation. The literal-date flag is set along the way and not reset, so
// one instance serves one statement.
class Emitter {
public:
    explicit Emitter(const Catalog& c) : m_cat(c) {}

    // Builds text and runs nothing, so the catalogue describes the database as it was before the
    // statement, and names are checked against that state.
    Translation run(const Statement& st, int params)
    {
        Translation tr;
        tr.kind = st.kind;
        tr.parameterCount = params;
        m_params = params;
        switch (st.kind) {
        case StatementKind::Select:
            tr.sql = select(*st.select, nullptr, &tr, nullptr);
            break;
        case StatementKind::SelectInto: {
            const QString into = st.select->into;
            // The target must be new, because the prelude creates it. The check comes first, so an
            // existing table is reported before any fault in the query itself.
            if (m_cat.find(into))
                fail(err::SyntaxError, QStringLiteral("表 '%1' 已存在。").arg(into));
            // The query's columns are collected in a separate Translation, since they describe the
            // new table: the emitted INSERT returns no rows, and tr.columns stays empty.
            Translation inner;
            const QString body = select(*st.select, nullptr, &inner, nullptr);
            QStringList cols;
            for (const auto& c : inner.columns) {
                // A column whose type could not be worked out, such as a bare parameter, is
                // declared by name alone. Text columns get NOCASE, which comparison() counts on
                // when it leaves a column's collation to its declaration.
                QString decl = c.known ? declaredType(c.kind, c.size) : QString();
                if (c.known && (c.kind == ColumnKind::Text || c.kind == ColumnKind::LongText))
                    decl += QStringLiteral(" COLLATE NOCASE");
                cols << (quoteName(storedColumnName(c.name)) + (decl.isEmpty() ? QString() : u' ' + decl));
            }
            // The prelude has to run before tr.sql, because the INSERT names the table created
            // here.
            tr.prelude << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(into), cols.join(QStringLiteral(", ")));
            // Both texts go into one arg() call, which fills the markers at once. With two calls
            // in a row, a %1 inside the quoted name would be taken for a marker by the second.
            tr.sql = QStringLiteral("INSERT INTO %1 %2").arg(quoteName(into), body);
            tr.touchedTable = into;
            break;
        }
        case StatementKind::Insert: tr.sql = insert(st, tr); break;
        case StatementKind::Update: tr.sql = update(st, tr); break;
        case StatementKind::Delete: {
            const TableInfo& t = baseTable(st.table);
            tr.touchedTable = t.name;
            Scope sc;
            // The source's alias is the table's own name, so columns come out as "Table"."column",
            // which SQLite accepts in a DELETE or UPDATE without an alias in the statement.
            sc.sources.push_back({t.name, quoteName(t.name), t, true});
            tr.sql = QStringLiteral("DELETE FROM %1").arg(quoteName(t.name));
            if (st.where)
                tr.sql += QStringLiteral(" WHERE ") + cond(*st.where, sc);
            break;
        }
        case StatementKind::CreateTable: tr.sql = createTable(st, tr); break;
        case StatementKind::DropTable:
            tr.touchedTable = baseTable(st.table).name;
            tr.sql = QStringLiteral("DROP TABLE %1").arg(quoteName(tr.touchedTable));
            break;
        case StatementKind::CreateIndex: {
            const TableInfo& t = baseTable(st.table);
            tr.touchedTable = t.name;
            QStringList cols;
            for (QString c : st.indexColumns) {
                // A trailing U+0001 on the name marks a descending key. It has to come off before
                // the catalogue lookup, or the name would not be found; the loop works on a copy
                // for that reason.
                const bool desc = c.endsWith(QChar(1));
                if (desc)
                    c.chop(1);
                const int i = t.indexOf(c);
                if (i < 0)
                    unknownName(c);
                cols << quoteName(t.columns[i].storedName) + (desc ? QStringLiteral(" DESC") : QString());
            }
            tr.sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                         .arg(st.unique ? QStringLiteral("UNIQUE ") : QString(), quoteName(st.index),
                              quoteName(t.name), cols.join(QStringLiteral(", ")));
            break;
        }
        case StatementKind::DropIndex:
            // Just the index name is used here, so neither the catalogue is asked nor touchedTable
            // set.
            tr.sql = QStringLiteral("DROP INDEX %1").arg(quoteName(st.index));
            break;
        case StatementKind::AlterTable: {
            const TableInfo& t = baseTable(st.table);
            tr.touchedTable = t.name;
            // Whatever action is not ADD is handled as dropping a column. Either way the first
            // entry of columnDefs is the one used, so it must exist.
            if (st.alterAction == QLatin1String("ADD")) {
                tr.sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteName(t.name), columnSql(st.columnDefs[0]));
            } else {
                // The catalogue lookup turns the Jet name into the stored one, which may differ
                // and is what SQLite knows.
                const int i = t.indexOf(st.columnDefs[0].name);
                if (i < 0)
                    unknownName(st.columnDefs[0].name);
                tr.sql = QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoteName(t.name), quoteName(t.columns[i].storedName));
            }
            break;
        }
        }
        // Copied last, because translating any part of the statement may set the flag.
        tr.literalDates = m_literalDates;
        return tr;
    }

private:
    // ----- statements

    const TableInfo& baseTable(const QString& name)
    {
        // The catalogue supplies the table's own spelling, and callers emit that instead of what
        // the statement wrote. The returned reference belongs to the catalogue.
        const TableInfo* t = m_cat.find(name);
        if (!t)
            fail(err::TableNotFound,
                 QStringLiteral("数据库引擎找不到输入表或查询 '%1'。 确定它是否存在，以及它的名称的拼写是否正确。").arg(name));
        return *t;
    }

    // Jet takes a name it cannot resolve for a parameter without a value, so an unknown column is
    // reported as a missing parameter, with the name as detail. Callers count on this not
    // returning: column() has no return after it.
    [[noreturn]] void unknownName(const QString& n)
    {
        fail(err::MissingParameter, QStringLiteral("至少一个参数没有被指定值。"), n);
    }

    // Translates one query and, through tr, describes its columns. parent is the enclosing query's
    // scope, or null at the top. storeKinds is given for INSERT ... SELECT and lists the target
    // columns by position, so that values are converted inside the select list.
    QString select(const Select& s, const Scope* parent, Translation* tr, const QList<ColumnInfo>* storeKinds)
    {
        // The order matters: FROM fills the sources, the aliases follow, and then the clauses that
        // refer to them are translated. A select item translated before its FROM would find no
        // column at all.
        Scope sc;
        sc.parent = parent;
        QStringList fromSql;
        for (const auto& f : s.from)
            fromSql << fromItem(*f, sc);
        for (const auto& it : s.items)
            if (!it.alias.isEmpty())
                sc.aliases << it.alias;

        // Select list, with * expanded so that every result column gets its Jet name.
        QStringList items;
        QList<ResultColumn> cols;
        int position = 0;
        QStringList itemValues;   // the items without their names
        // Keeps cols, itemValues, items and position in step. ORDER BY positions and storeKinds
        // are looked up by the same index, so a result column must not be added in any other way.
        // Columns expanded from * count one by one.
        auto addItem = [&](const QString& sql, ResultColumn rc) {
            cols << rc;
            itemValues << sql;
            items << sql + QStringLiteral(" AS ") + quoteName(rc.name);
            ++position;
        };
        bool aggregate = false;
        for (const auto& it : s.items) {
            if (it.expr->kind == Expr::Star) {
                // Names are counted over all sources, also for a qualified star. With ID in both A
                // and B, the columns are named A.ID and B.ID; a name that occurs once stays bare.
                QHash<QString, int> seen;
                for (const auto& src : sc.sources)
                    for (const auto& c : src.table.columns)
                        seen[c.name] += 1;
                bool any = false;
                // Sources are expanded in FROM order, left side of a join first, because
                // fromItem() pushes them in that order.
                for (const auto& src : sc.sources) {
                    if (!it.expr->qualifier.isEmpty() && src.alias.compare(it.expr->qualifier, Qt::CaseInsensitive) != 0)
                        continue;
                    // Set when a source matches, even one without columns. A star that matches
                    // nothing, be it through a wrong qualifier or for want of a FROM, is reported
                    // as an unknown name.
                    any = true;
                    for (const auto& c : src.table.columns) {
                        ResultColumn rc;
                        rc.name = seen[c.name] > 1 ? src.alias + u'.' + c.name : c.name;
                        rc.kind = c.kind;
                        rc.size = c.size;
                        rc.known = true;
                        if (src.base) {
                            rc.table = src.table.name;
                            rc.storedName = c.storedName;
                        }
                        QString sql = quoteName(src.alias) + u'.' + quoteName(c.storedName);
                        // position still is the index of this column here; addItem() moves it on,
                        // so the conversion has to come first.
                        sql = storeConvert(sql, c, storeKinds, position);
                        addItem(sql, rc);
                    }
                }
                if (!any)
                    unknownName(it.expr->qualifier + QStringLiteral(".*"));
                continue;
            }
            // Remembered for the whole list, because one aggregate folds the rows together and no
            // rowid belongs to a result row any more.
            aggregate = aggregate || hasAggregate(*it.expr);
            Out o = expr(*it.expr, sc);
            ResultColumn rc;
            // The name is the alias, else the column's Jet name, else a made-up one that counts
            // from 1000 by position: in SELECT *, x + 1 over a table of three columns the sum
            // stands at position 3 and is called Expr1003.
            if (!it.alias.isEmpty())
                rc.name = it.alias;
            else if (o.column && o.info)
                rc.name = o.info->name;
            else
                rc.name = QStringLiteral("Expr%1").arg(1000 + position);
            // A plain column passes on its declared kind, size and origin. Anything else is
            // described by its type alone and has no table, so it cannot be traced back to a
            // column.
            if (o.column && o.info) {
                rc.kind = o.info->kind;
                rc.size = o.info->size;
                rc.known = true;
                rc.table = o.table;
                rc.storedName = o.info->storedName;
            } else {
                // Null and Unknown end up as not known, which makes SELECT INTO leave out the
                // declared type and ORDER BY by position treat the item as text.
                switch (o.ty) {
                case Ty::Text: rc.kind = ColumnKind::Text; rc.size = 255; rc.known = true; break;
                case Ty::Number: rc.kind = ColumnKind::Double; rc.size = 8; rc.known = true; break;
                case Ty::Date: rc.kind = o.kind; rc.size = definedSize(o.kind, 0); rc.known = true; break;
                case Ty::Bool: rc.kind = ColumnKind::Integer; rc.size = 4; rc.known = true; break;
                default: rc.known = false; break;
                }
            }
            QString sql = o.sql;
            // SQLite yields 1 for true where Jet yields -1, so a computed truth value is negated:
            // 1 becomes -1, 0 stays 0 and Null stays Null. Yes/no columns and the constants True
            // and False are excluded, as they hold their own form already.
            if (o.ty == Ty::Bool && !o.column && !o.jetBool)
                sql = QStringLiteral("(-(%1))").arg(sql);
            // Items beyond the last target stay unconverted; insert() compares the counts
            // afterwards and refuses the statement.
            if (storeKinds && position < storeKinds->size())
                sql = store(o, (*storeKinds)[position]);
            addItem(sql, rc);
        }

        QString out = QStringLiteral("SELECT ");
        if (s.distinct)
            out += QStringLiteral("DISTINCT ");
        out += items.join(QStringLiteral(", "));
        // The clauses are kept apart as well as joined, because the tie-aware LIMIT and the rowid
        // queries below use them again.
        QString where, group, having, order, limit;
        if (s.where)
            where = cond(*s.where, sc);
        if (!s.groupBy.empty()) {
            QStringList g;
            for (const auto& e : s.groupBy)
                g << expr(*e, sc).sql;
            group = g.join(QStringLiteral(", "));
        }
        if (s.having)
            having = cond(*s.having, sc);
        // FROM ... WHERE ... GROUP BY ... HAVING ..., as far as given.
        QString body;
        if (!fromSql.isEmpty())
            body += QStringLiteral(" FROM ") + fromSql.join(QStringLiteral(", "));
        if (!where.isEmpty())
            body += QStringLiteral(" WHERE ") + where;
        if (!group.isEmpty())
            body += QStringLiteral(" GROUP BY ") + group;
        if (!having.isEmpty())
            body += QStringLiteral(" HAVING ") + having;
        out += body;
        // The branches share this query's parent but not its scope. Names and kinds of the result
        // come from the first SELECT, so the description of a branch is dropped; storeKinds goes
        // along because its values are written into the same columns.
        for (const auto& [all, u] : s.unions) {
            Translation ignored;
            out += (all ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION ")) + select(*u, parent, &ignored, storeKinds);
        }
        // ORDER BY waits until the select list is complete, because a position in it stands for an
        // item already translated. After a union it applies to the combined rows.
        if (!s.orderBy.empty()) {
            QStringList o;
            for (const auto& item : s.orderBy)
                o << orderTerm(*item.expr, sc, !s.unions.empty(), itemValues, cols) + (item.desc ? QStringLiteral(" DESC") : QString());
            order = o.join(QStringLiteral(", "));
            out += QStringLiteral(" ORDER BY ") + order;
        }
        if (!s.top.isEmpty()) {
            // The count is read as a double and cut to a whole number, so 2.9 gives 2; a negative
            // count gives 0.
            limit = QString::number(qMax(0LL, static_cast<long long>(s.top.toDouble())));
            // TOP n of an ordered query also returns the rows tied with the
            // n-th: as many rows as rank at most n. (With DISTINCT the ranks
            // would count repeated rows: n rows.)
            if (!s.orderBy.empty() && s.unions.empty() && !s.distinct) {
                // With sort values 5, 7, 7, 9 and TOP 2, the ranks are 1, 2, 2, 4; three of them
                // are at most 2, so the query becomes LIMIT 3 and both sevens are returned. The
                // body is repeated here, parameters included, which works because the markers are
                // numbered.
                limit = QStringLiteral("(SELECT count(*) FROM (SELECT rank() OVER (ORDER BY %1) AS jet_rank%2) WHERE jet_rank <= %3)")
                            .arg(order, body, limit);
            }
            out += QStringLiteral(" LIMIT ") + limit;
        }

        if (tr) {
            tr->columns = cols;
            // True when a result row stands for exactly one row of one base table. Joins,
            // grouping, DISTINCT, unions and aggregates break that link, and for those the rowid
            // fields stay empty.
            const bool single = s.from.size() == 1 && s.from[0]->kind == FromItem::Table && s.groupBy.empty()
                                && !s.having && !s.distinct && s.unions.empty() && !aggregate
                                && s.into.isEmpty() && !sc.sources.empty() && sc.sources[0].base;
            if (single) {
                const Source& src = sc.sources[0];
                tr->singleTable = src.table.name;
                tr->whereSql = where;
                tr->orderSql = order;
                tr->limitSql = limit;
                tr->selectListSql = items.join(QStringLiteral(", "));
                tr->selectItemsSql = items;
                const QString from = fromSql[0];
                // The key query repeats the WHERE, ORDER BY and LIMIT of the main query, so it
                // lists the rowids of the same rows. A change to one of those clauses above must
                // reach both.
                tr->keySql = QStringLiteral("SELECT %1.rowid FROM %2").arg(quoteName(src.alias), from);
                if (!where.isEmpty())
                    tr->keySql += QStringLiteral(" WHERE ") + where;
                // Rows that sort alike stand in the order of their keys: the
                // order is the same at every read of the keys, whatever
                // changed in other rows (a set's keys read again after its
                // own writes rely on it).
                if (!order.isEmpty())
                    tr->keySql += QStringLiteral(" ORDER BY ") + order + QStringLiteral(", %1.rowid").arg(quoteName(src.alias));
                if (!limit.isEmpty())
                    tr->keySql += QStringLiteral(" LIMIT ") + limit;
                // The select list may hold parameters of its own, which keep their numbers, so the
                // rowid takes the next one: with two parameters it is bound as ?3.
                tr->rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3.rowid = ?%4")
                                 .arg(tr->selectListSql, from, quoteName(src.alias))
                                 .arg(m_params + 1);
                QStringList marks;
                // The markers go on from the same number: with two parameters they run from ?3 to
                // ?(2 + kRowBatch). The query has this fixed number of places whatever the number
                // of rows wanted.
                for (int i = 1; i <= kRowBatch; ++i)
                    marks << QStringLiteral("?%1").arg(m_params + i);
                // IN promises no order, so the rowid leads the columns and tells which key a
                // returned row belongs to. The columns of the select list are thus shifted by one
                // against rowSql.
                tr->rowsSql = QStringLiteral("SELECT %1.rowid, %2 FROM %3 WHERE %1.rowid IN (%4)")
                                  .arg(quoteName(src.alias), tr->selectListSql, from, marks.join(QStringLiteral(", ")));
            }
        }
        return out;
    }

    // Tells whether an expression aggregates over the rows of its own query, at any depth: 1 +
    // Max(x) counts.
    static bool hasAggregate(const Expr& e)
    {
        if (e.kind == Expr::Func) {
            const FuncSpec* f = findFunction(e.text);
            if (f && f->aggregate)
                return true;
        }
        // An aggregate inside a subquery folds the subquery's rows, not those of the query around
        // it.
        if (e.kind == Expr::Subquery || e.kind == Expr::Exists)
            return false;
        for (const auto& a : e.args)
            if (a && hasAggregate(*a))
                return true;
        return false;
    }

    // Returns the FROM text of one item and adds its sources to sc as it goes. Both come from one
    // walk, so the emitted aliases and those that column() writes agree.
    QString fromItem(const FromItem& f, Scope& sc)
    {
        switch (f.kind) {
        case FromItem::Table: {
            const TableInfo& t = baseTable(f.name);
            Source s;
            // Without an alias the table's catalogue name serves as one, so columns can be
            // qualified in the same way in either case.
            s.alias = f.alias.isEmpty() ? t.name : f.alias;
            s.table = t;
            s.base = true;
            s.sqlName = quoteName(t.name);
            sc.sources.push_back(s);
            return quoteName(t.name) + QStringLiteral(" AS ") + quoteName(s.alias);
        }
        case FromItem::Subquery: {
            Translation inner;
            // The subquery gets sc.parent and not sc: a query in FROM cannot see its neighbours in
            // the same FROM, but it can see the queries around it.
            const QString sql = select(*f.sub, sc.parent, &inner, nullptr);
            Source s;
            // An unnamed subquery is called after its place among the sources: one that follows a
            // single table becomes Query2.
            s.alias = f.alias.isEmpty() ? QStringLiteral("Query%1").arg(sc.sources.size() + 1) : f.alias;
            s.table.name = s.alias;
            for (const auto& c : inner.columns) {
                ColumnInfo ci;
                ci.name = c.name;
                // Both names are the result name, since select() emits the inner columns AS that
                // name and nothing else is visible from outside.
                ci.storedName = c.name;
                ci.kind = c.kind;
                ci.size = c.size;
                s.table.columns << ci;
            }
            sc.sources.push_back(s);
            return u'(' + sql + QStringLiteral(") AS ") + quoteName(s.alias);
        }
        case FromItem::Join: {
            // Both sides are translated before the ON condition, as it may name columns of either.
            const QString l = fromItem(*f.left, sc);
            const QString r = fromItem(*f.right, sc);
            // The refusal comes after both sides, so a missing table is reported ahead of the
            // unsupported join.
            if (f.joinType == QLatin1String("RIGHT"))
                fail(err::Unsupported, QStringLiteral("不支持 RIGHT JOIN，请交换两表改用 LEFT JOIN。"));
            // The parentheses keep the nesting of the parsed joins when joins stand inside joins.
            return u'(' + l + u' ' + f.joinType + QStringLiteral(" JOIN ") + r + QStringLiteral(" ON ") + cond(*f.on, sc) + u')';
        }
        }
        return {};
    }

    QString insert(const Statement& st, Translation& tr)
    {
        const TableInfo& t = baseTable(st.table);
        tr.touchedTable = t.name;
        // Pointers to the catalogue's columns, in the order in which the values are given; values
        // are matched to them by index alone.
        QList<const ColumnInfo*> targets;
        // Without a column list the values must cover all columns of the table, in table order.
        if (st.columns.isEmpty()) {
            for (const auto& c : t.columns)
                targets << &c;
        } else {
            for (const auto& n : st.columns) {
                const int i = t.indexOf(n);
                if (i < 0)
                    fail(err::SyntaxError, QStringLiteral("INSERT INTO 语句包含以下未知字段名称： '%1'。").arg(n));
                targets << &t.columns[i];
            }
        }
        QStringList names;
        for (const auto* c : targets)
            names << quoteName(c->storedName);
        QString out = QStringLiteral("INSERT INTO %1 (%2) ").arg(quoteName(t.name), names.join(QStringLiteral(", ")));
        if (st.select) {
            QList<ColumnInfo> kinds;
            for (const auto* c : targets)
                kinds << *c;
            Translation inner;
            // The kinds reach the select list before the counts are known to agree, because only
            // the translation expands a star. The counts are compared right after it.
            const QString body = select(*st.select, nullptr, &inner, &kinds);
            if (inner.columns.size() != targets.size())
                fail(err::SyntaxError, QStringLiteral("查询值的数目与目标字段中的数目不同。"));
            return out + body;
        }
        QStringList rows;
        // The scope stays empty, so a column name in VALUES is reported as an unknown name.
        Scope sc;
        for (const auto& row : st.values) {
            if (int(row.size()) != targets.size())
                fail(err::SyntaxError, QStringLiteral("查询值的数目与目标字段中的数目不同。"));
            QStringList vals;
            for (size_t i = 0; i < row.size(); ++i)
                vals << store(expr(*row[i], sc), *targets[int(i)]);
            rows << u'(' + vals.join(QStringLiteral(", ")) + u')';
        }
        return out + QStringLiteral("VALUES ") + rows.join(QStringLiteral(", "));
    }

    QString update(const Statement& st, Translation& tr)
    {
        const TableInfo& t = baseTable(st.table);
        tr.touchedTable = t.name;
        Scope sc;
        sc.sources.push_back({t.name, quoteName(t.name), t, true});
        QStringList sets;
        for (const auto& [name, e] : st.sets) {
            const int i = t.indexOf(name);
            if (i < 0)
                unknownName(name);
            // The name on the left stands without its table, as SQLite's SET demands, while
            // columns on the right are qualified through the scope and mean the row's old values.
            sets << quoteName(t.columns[i].storedName) + QStringLiteral(" = ") + store(expr(*e, sc), t.columns[i]);
        }
        QString out = QStringLiteral("UPDATE %1 SET %2").arg(quoteName(t.name), sets.join(QStringLiteral(", ")));
        if (st.where)
            out += QStringLiteral(" WHERE ") + cond(*st.where, sc);
        return out;
    }

    // Maps a Jet column definition to an SQLite one. Type names are compared exactly, so the
    // definition must bring them in upper case.
    QString columnSql(const ColumnDefAst& c)
    {
        const QString t = c.type;
        QString decl;
        bool text = false;
        bool autoNumber = false;
        // A missing type is text, and a size that is missing or not positive becomes 255. NTEXT is
        // the one name with two meanings: with a size it is sized text, without one it falls to
        // the long text branch below.
        if (t.isEmpty() || t == QLatin1String("TEXT") || t == QLatin1String("CHAR") || t == QLatin1String("VARCHAR")
            || t == QLatin1String("NCHAR") || t == QLatin1String("NVARCHAR") || t == QLatin1String("STRING")
            || t == QLatin1String("ALPHANUMERIC") || (t == QLatin1String("NTEXT") && c.size > 0)) {
            decl = declaredType(ColumnKind::Text, c.size > 0 ? c.size : 255);
            text = true;
        } else if (t == QLatin1String("MEMO") || t == QLatin1String("LONGTEXT") || t == QLatin1String("NOTE")
                   || t == QLatin1String("NTEXT") || t == QLatin1String("LONGCHAR")) {
            decl = declaredType(ColumnKind::LongText);
            text = true;
        } else if (t == QLatin1String("DATETEXT")) {
            decl = declaredType(ColumnKind::DateText);
        } else if (t == QLatin1String("DATETIME") || t == QLatin1String("DATE") || t == QLatin1String("TIME")
                   || t == QLatin1String("TIMESTAMP")) {
            decl = declaredType(ColumnKind::DateTime);
        } else if (t == QLatin1String("DOUBLE") || t == QLatin1String("FLOAT") || t == QLatin1String("FLOAT8")
                   || t == QLatin1String("REAL") || t == QLatin1String("SINGLE") || t == QLatin1String("FLOAT4")
                   || t == QLatin1String("NUMBER") || t == QLatin1String("NUMERIC") || t == QLatin1String("DECIMAL")
                   || t == QLatin1String("CURRENCY") || t == QLatin1String("MONEY")) {
            decl = declaredType(ColumnKind::Double);
        } else if (t == QLatin1String("INTEGER") || t == QLatin1String("LONG") || t == QLatin1String("INT")
                   || t == QLatin1String("INTEGER4") || t == QLatin1String("SMALLINT") || t == QLatin1String("SHORT")
                   || t == QLatin1String("INTEGER2") || t == QLatin1String("BYTE") || t == QLatin1String("TINYINT")
                   || t == QLatin1String("INTEGER1")) {
            decl = declaredType(ColumnKind::Integer);
        } else if (t == QLatin1String("COUNTER") || t == QLatin1String("AUTOINCREMENT") || t == QLatin1String("IDENTITY")) {
            // SQLite allows AUTOINCREMENT only on an INTEGER PRIMARY KEY, so a counter brings its
            // key along and becomes another name for the rowid.
            decl = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
            autoNumber = true;
        } else if (t == QLatin1String("YESNO") || t == QLatin1String("BIT") || t == QLatin1String("LOGICAL")
                   || t == QLatin1String("LOGICAL1") || t == QLatin1String("BOOLEAN")) {
            decl = declaredType(ColumnKind::YesNo);
        } else if (t == QLatin1String("BINARY") || t == QLatin1String("VARBINARY") || t == QLatin1String("LONGBINARY")
                   || t == QLatin1String("OLEOBJECT") || t == QLatin1String("IMAGE") || t == QLatin1String("GENERAL")) {
            decl = declaredType(ColumnKind::Binary);
        } else {
            fail(err::SyntaxError, QStringLiteral("字段定义语法错误。"), t);
        }
        QString out = quoteName(storedColumnName(c.name)) + u' ' + decl;
        // Comparisons with a text column take their case-insensitivity from this declaration;
        // without it they would become case-sensitive, as comparison() adds no collation where a
        // column takes part.
        if (text)
            out += QStringLiteral(" COLLATE NOCASE");
        // A key that is not a counter is kept as a UNIQUE column. The counter is left out because
        // its primary key is unique already.
        if (c.primaryKey && !autoNumber)
            out += QStringLiteral(" UNIQUE");
        if (c.notNull)
            out += QStringLiteral(" NOT NULL");
        return out;
    }

    QString createTable(const Statement& st, Translation& tr)
    {
        // The name comes from the statement, since the table is not in the catalogue yet.
        tr.touchedTable = st.table;
        QStringList cols;
        for (const auto& c : st.columnDefs)
            cols << columnSql(c);
        return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(st.table), cols.join(QStringLiteral(", ")));
    }

    // ----- values written into a column

    QString storeConvert(const QString& sql, const ColumnInfo& src, const QList<ColumnInfo>* storeKinds, int position)
    {
        // Columns expanded from * have no expression to pass to store(), so an Out with the same
        // facts is put together here. Without target columns the SQL goes back unchanged, as it
        // does for positions past the last target.
        if (!storeKinds || position >= storeKinds->size())
            return sql;
        Out o;
        o.sql = sql;
        o.ty = tyOf(src.kind);
        o.kind = src.kind;
        o.size = src.size;
        o.column = true;
        return store(o, (*storeKinds)[position]);
    }

    // The SQL of a value stored into a column of this kind: literals are
    // checked now, everything else through the store functions, which refuse
    // a value that is not of the column's kind.
    QString store(const Out& o, const ColumnInfo& column)
    {
        // The target kind decides, and the source's type then tells whether a check is needed at
        // all. A new column kind needs its own case, or its values go in unchecked.
        const ColumnKind target = column.kind;
        if (o.ty == Ty::Null)
            return QStringLiteral("NULL");
        switch (target) {
        case ColumnKind::DateText:
        case ColumnKind::DateTime:
            // Expressions typed Date are in stored form already.
            if (o.ty == Ty::Date)
                return o.sql;
            // A literal is converted here once, so a bad one fails before the statement runs. A
            // value that converts to null is written as NULL.
            if (o.literal) {
                auto v = value::forColumn(target, o.ty == Ty::Number ? QVariant(o.sql.toDouble()) : QVariant(o.litText));
                if (!v)
                    fail(err::TypeMismatchCriteria, QStringLiteral("标准表达式中数据类型不匹配。"), value::vbText(o.litText));
                return v.value().isNull() ? QStringLiteral("NULL") : quoteText(v.value().toString());
            }
            // Parameters, text columns and other values known only at run time are converted row
            // by row.
            return QStringLiteral("jet_store_date(%1)").arg(o.sql);
        case ColumnKind::Double:
        case ColumnKind::Integer:
            if (o.ty == Ty::Number)
                return o.sql;
            if (o.literal) {
                auto v = value::forColumn(target, QVariant(o.litText));
                if (!v)
                    fail(err::TypeMismatchCriteria, QStringLiteral("标准表达式中数据类型不匹配。"), o.litText);
                return v.value().isNull() ? QStringLiteral("NULL") : value::vbText(v.value());
            }
            return QStringLiteral("jet_store_number(%1)").arg(o.sql);
        case ColumnKind::YesNo:
            // Numbers need no conversion, since any non-zero value counts as true in a yes/no
            // column.
            if (o.ty == Ty::Bool || o.ty == Ty::Number)
                return o.sql;
            return QStringLiteral("jet_store_yesno(%1)").arg(o.sql);
        case ColumnKind::Text:
        case ColumnKind::LongText: {
            // Long text has no length limit, so its value is finished once it is in text form; for
            // sized text the length comes next.
            QString sql = o.sql;
            if (o.ty == Ty::Date)
                sql = asText(o);
            else if ((o.ty == Ty::Number && !o.literal && !o.column) || (o.ty == Ty::Bool && !o.column))
                sql = QStringLiteral("jet_cstr(%1)").arg(o.sql);
            if (target == ColumnKind::LongText)
                return sql;
            // A text longer than the column's defined size is refused, as Jet refuses it.
            if (o.literal) {
                // A number literal is measured in the text form it is given by vbText(), not as it
                // was typed.
                const QString text = o.ty == Ty::Number ? value::vbText(o.litText.toDouble()) : o.litText;
                if (text.size() > column.size)
                    throw Failure{value::textTooLong(column.name, column.size)};
                return sql;
            }
            // A source column no wider than the target cannot hold a longer text than allowed:
            // from size 50 into size 100 nothing is checked at run time, from 100 into 50 each
            // value is.
            if (o.column && o.kind == ColumnKind::Text && o.size <= column.size)
                return sql;
            return QStringLiteral("jet_store_text(%1, %2, %3)").arg(sql).arg(column.size).arg(quoteText(column.name));
        }
        case ColumnKind::Binary:
            return o.sql;
        }
        return o.sql;
    }

    // ----- expressions

    static QString dateTextCode(ColumnKind k) { return k == ColumnKind::DateText ? QStringLiteral("'T'") : QStringLiteral("'G'"); }

    // The value as text where Jet reads it as text (inside functions, & and LIKE).
    QString asText(const Out& o)
    {
        // Dates are stored in a form that differs from the text Jet shows, so they are converted
        // according to their kind; other types go through unchanged.
        if (o.ty == Ty::Date)
            return QStringLiteral("jet_dtext(%1, %2)").arg(o.sql, dateTextCode(o.kind));
        return o.sql;
    }

    // For places where just the truth counts. SQLite takes any non-zero number as true there, so
    // -1 and 1 serve alike and no conversion to Jet's form is needed.
    QString cond(const Expr& e, const Scope& sc) { return expr(e, sc).sql; }

    Out lit(Ty ty, const QString& sql)
    {
        Out o;
        o.ty = ty;
        o.sql = sql;
        o.literal = true;
        return o;
    }

    // Translates one node of the expression tree. Operands are translated first, as their types
    // choose the form of the operator. Names are looked up in sc, and a failure leaves the whole
    // translation.
    Out expr(const Expr& e, const Scope& sc)
    {
        switch (e.kind) {
        // The number keeps its spelling in the SQL; litText holds it as well for store(), asDate()
        // and the wording of a mismatch.
        case Expr::Num: {
            Out o = lit(Ty::Number, e.text);
            o.litText = e.text;
            return o;
        }
        case Expr::Str: {
            Out o = lit(Ty::Text, quoteText(e.text));
            o.litText = e.text;
            return o;
        }
        // The general date reader is asked first, and m/d/yyyy is tried when it gives nothing. The
        // value is written in stored form, so it can be compared with a date column as plain text.
        case Expr::Date: {
            auto d = literalDate(QVariant(e.text));
            if (!d)
                d = usDate(e.text);
            if (!d)
                fail(err::SyntaxError, QStringLiteral("日期语法错误 在查询表达式 '#%1#' 中。").arg(e.text));
            Out o = lit(Ty::Date, quoteText(value::isoText(*d)));
            o.kind = ColumnKind::DateTime;
            o.literal = false;   // already in stored form
            return o;
        }
        case Expr::Null: return lit(Ty::Null, QStringLiteral("NULL"));
        case Expr::Bool: {
            // Jet's True is -1. jetBool keeps select() from negating it once more, which would
            // turn it into 1.
            Out o = lit(Ty::Bool, e.text == QLatin1String("true") ? QStringLiteral("-1") : QStringLiteral("0"));
            o.literal = false;
            o.jetBool = true;
            return o;
        }
        case Expr::Param: {
            Out o;
            // Numbered markers let the same SQL be used twice, as the tie-aware LIMIT and ORDER BY
            // by position do, without asking for the value a second time.
            o.sql = QStringLiteral("?%1").arg(e.param);
            o.ty = Ty::Unknown;
            o.param = true;
            return o;
        }
        case Expr::Col: return column(e, sc);
        // A star is valid as a select item or in Count(*), and both are handled before they get
        // here.
        case Expr::Star: syntaxError(QStringLiteral("*"), e.pos);
        case Expr::Unary: {
            Out a = expr(*e.args[0], sc);
            Out o;
            if (e.text == QLatin1String("NOT")) {
                o.sql = QStringLiteral("(NOT %1)").arg(a.sql);
                o.ty = Ty::Bool;
            } else {
                o.sql = QStringLiteral("(- %1)").arg(a.sql);
                o.ty = Ty::Number;
            }
            return o;
        }
        case Expr::Binary: return binaryExpr(e, sc);
        case Expr::Func: return function(e, sc);
        case Expr::Subquery: {
            Translation inner;
            Out o;
            // sc is passed as the parent, so the subquery may name columns of this query.
            o.sql = u'(' + select(*e.sub, &sc, &inner, nullptr) + u')';
            o.ty = Ty::Unknown;
            // The first column gives the type, so a subquery that yields a date is compared as a
            // date.
            if (!inner.columns.isEmpty() && inner.columns[0].known) {
                o.ty = tyOf(inner.columns[0].kind);
                o.kind = inner.columns[0].kind;
            }
            return o;
        }
        case Expr::Exists: {
            Translation inner;
            Out o;
            o.sql = QStringLiteral("EXISTS (%1)").arg(select(*e.sub, &sc, &inner, nullptr));
            o.ty = Ty::Bool;
            return o;
        }
        case Expr::In: {
            Out l = expr(*e.args[0], sc);
            QString lhs = l.sql;
            QStringList items;
            if (e.sub) {
                Translation inner;
                items << select(*e.sub, &sc, &inner, nullptr);
            } else {
                bool textItems = false;
                for (size_t i = 1; i < e.args.size(); ++i) {
                    Out r = expr(*e.args[i], sc);
                    // Items are checked one at a time, so a single number literal in a list
                    // against a text column fails the statement.
                    checkComparable(l, r);
                    textItems = textItems || r.ty == Ty::Text;
                    // Against a date the items are brought into stored form, since the comparison
                    // is one of texts and both sides must be written alike.
                    items << (l.ty == Ty::Date ? asDate(r) : r.sql);
                }
                // SQLite compares IN with the collation of the left side. A column brings its own;
                // a computed text would be compared case-sensitively without this.
                if (l.ty != Ty::Date && !l.column && (l.ty == Ty::Text || textItems))
                    lhs += QStringLiteral(" COLLATE NOCASE");
            }
            Out o;
            o.sql = QStringLiteral("(%1 %2IN (%3))").arg(lhs, e.negated ? QStringLiteral("NOT ") : QString(),
                                                          items.join(QStringLiteral(", ")));
            o.ty = Ty::Bool;
            return o;
        }
        case Expr::Between: {
            Out v = expr(*e.args[0], sc), lo = expr(*e.args[1], sc), hi = expr(*e.args[2], sc);
            checkComparable(v, lo);
            checkComparable(v, hi);
            QString lhs = v.sql, a = lo.sql, b = hi.sql;
            // One date among the three is enough to read all of them as dates; otherwise a text
            // such as 1/2/2020 would be compared character by character with a stored date.
            if (v.ty == Ty::Date || lo.ty == Ty::Date || hi.ty == Ty::Date) {
                lhs = asDate(v);
                a = asDate(lo);
                b = asDate(hi);
            } else if (!v.column && (v.ty == Ty::Text || lo.ty == Ty::Text)) {
                lhs += QStringLiteral(" COLLATE NOCASE");
            }
            Out o;
            o.sql = QStringLiteral("(%1 %2BETWEEN %3 AND %4)").arg(lhs, e.negated ? QStringLiteral("NOT ") : QString(), a, b);
            o.ty = Ty::Bool;
            return o;
        }
        case Expr::Like: {
            Out l = expr(*e.args[0], sc), r = expr(*e.args[1], sc);
            Out o;
            // Both sides are read as text, so a date matches a pattern in the form Jet shows and
            // not in its stored form. The pattern itself is passed on as written.
            o.sql = QStringLiteral("(%1 %2LIKE %3)").arg(asText(l), e.negated ? QStringLiteral("NOT ") : QString(), asText(r));
            o.ty = Ty::Bool;
            return o;
        }
        case Expr::IsNull: {
            Out a = expr(*e.args[0], sc);
            Out o;
            o.sql = QStringLiteral("(%1 IS %2NULL)").arg(a.sql, e.negated ? QStringLiteral("NOT ") : QString());
            o.ty = Ty::Bool;
            return o;
        }
        }
        return {};
    }

    static std::optional<QDateTime> usDate(const QString& s)
    {
        // Jet's own literal form m/d/yyyy [time].
        const QString t = s.trimmed();
        const QStringList parts = t.split(u' ', Qt::SkipEmptyParts);
        // value(0) gives an empty string for empty input, which then fails the test for three
        // parts.
        const QStringList mdy = parts.value(0).split(u'/');
        if (mdy.size() != 3)
            return std::nullopt;
        // 3/14/2021 gives month 3, day 14, year 2021. A part that is not a number becomes 0, which
        // makes the date invalid, so no separate check is needed.
        const QDate d(mdy[2].toInt(), mdy[0].toInt(), mdy[1].toInt());
        if (!d.isValid())
            return std::nullopt;
        QTime time(0, 0);
        if (parts.size() > 1) {
            // The rest is joined again, because a time may hold a space of its own, as 1:30 PM
            // does. Only its time is used.
            auto tt = value::toDate(QVariant(parts.mid(1).join(u' ')));
            if (!tt)
                return std::nullopt;
            time = tt->time();
        }
        return QDateTime(d, time);
    }

    // The value as a stored date, for comparing with a date-time column.
    QString asDate(const Out& o)
    {
        if (o.ty == Ty::Date || o.ty == Ty::Null)
            return o.sql;
        // The literal is converted once, now, so the emitted comparison is against a constant and
        // a text that is no date fails before the statement runs.
        if (o.literal) {
            auto d = literalDate(o.ty == Ty::Number ? QVariant(o.litText.toDouble()) : QVariant(o.litText));
            if (!d)
                fail(err::TypeMismatchCriteria, QStringLiteral("标准表达式中数据类型不匹配。"), o.litText);
            return quoteText(value::isoText(*d));
        }
        // A bound value is the same for every row: its form is normalised
        // once per run of the statement, not once per row.
        if (o.param)
            return QStringLiteral("jet_dtnorm_bound(%1)").arg(o.sql);
        // What remains are values that may differ from row to row, such as text columns and
        // results of unknown type.
        return QStringLiteral("jet_dtnorm(%1)").arg(o.sql);
    }

    Out column(const Expr& e, const Scope& sc)
    {
        // The innermost query is searched first and then those around it, so an inner column hides
        // an outer one of the same name. Within a query the sources are tried in FROM order.
        for (const Scope* s = &sc; s; s = s->parent) {
            for (const auto& src : s->sources) {
                // The qualifier may be the alias or the table's own name. The alias is what gets
                // emitted: Orders.ID over Orders AS o becomes "o"."ID".
                if (!e.qualifier.isEmpty() && src.alias.compare(e.qualifier, Qt::CaseInsensitive) != 0
                    && src.table.name.compare(e.qualifier, Qt::CaseInsensitive) != 0)
                    continue;
                const int i = src.table.indexOf(e.text);
                if (i < 0)
                    continue;
                const ColumnInfo& c = src.table.columns[i];
                Out o;
                o.sql = quoteName(src.alias) + u'.' + quoteName(c.storedName);
                o.ty = tyOf(c.kind);
                o.kind = c.kind;
                o.size = c.size;
                o.column = true;
                o.info = &c;
                if (src.base)
                    o.table = src.table.name;
                return o;
            }
        }
        // Aliases are tried after the columns of all scopes, so a real column wins over an alias
        // of the same name. A qualified name cannot mean an alias.
        if (e.qualifier.isEmpty()) {
            for (const Scope* s = &sc; s; s = s->parent)
                for (const auto& a : s->aliases)
                    if (a.compare(e.text, Qt::CaseInsensitive) == 0) {
                        // The type of an aliased item is not looked up, so it stays Unknown, and
                        // orderTerm() gives it the text collation.
                        Out o;
                        o.sql = quoteName(a);
                        return o;
                    }
        }
        unknownName(e.qualifier.isEmpty() ? e.text : e.qualifier + u'.' + e.text);
    }

    // An ORDER BY term; a position names that select item (kept as a
    // position in a union, whose items have no single expression).
    QString orderTerm(const Expr& e, const Scope& sc, bool compound, const QStringList& itemValues,
                      const QList<ResultColumn>& cols)
    {
        if (e.kind == Expr::Num) {
            if (compound)
                return e.text;
            bool whole = false;
            // Positions count from 1, so 2 picks itemValues[1]. Zero, a fraction or a number past
            // the last item is a syntax error.
            const int k = e.text.toInt(&whole);
            if (!whole || k < 1 || k > itemValues.size())
                syntaxError(e.text, e.pos);
            // An item of unknown type may yield text, so it gets the collation too; on numbers a
            // collation has no effect.
            const bool text = !cols[k - 1].known || cols[k - 1].kind == ColumnKind::Text
                              || cols[k - 1].kind == ColumnKind::LongText;
            return itemValues[k - 1] + (text ? QStringLiteral(" COLLATE ZHCN") : QString());
        }
        // After a union a name can only mean a result column, so it is emitted bare and not
        // resolved against the first query's tables.
        if (compound && e.kind == Expr::Col && e.qualifier.isEmpty())
            return quoteName(e.text) + QStringLiteral(" COLLATE ZHCN");
        Out o = expr(e, sc);
        if (o.ty == Ty::Text || o.ty == Ty::Unknown)
            return o.sql + QStringLiteral(" COLLATE ZHCN");
        return o.sql;
    }

    // A chain of AND or OR, flat: SQLite's tree grows one level per operator
    // of a chain, so a long chain goes in groups of kGroup terms.
    Out logicalChain(const Expr& e, const Scope& sc)
    {
        // Tried before any term is translated; when the chain does not fit, it is translated term
        // by term as written.
        if (e.text == QLatin1String("OR"))
            if (auto in = orChainAsIn(e, sc))
                return *in;
        constexpr qsizetype kGroup = 32;
        const QString join = u' ' + e.text + u' ';
        QStringList terms;
        terms.reserve(qsizetype(e.args.size()));
        for (const auto& a : e.args)
            terms << expr(*a, sc).sql;
        // Grouping is repeated until one group is left. 100 terms become 4 groups of 32, 32, 32
        // and 4; 1100 terms become 35 groups and then 2. AND and OR give the same result however
        // the terms are bracketed, and their order is kept.
        while (terms.size() > kGroup) {
            QStringList grouped;
            for (qsizetype i = 0; i < terms.size(); i += kGroup)
                grouped << u'(' + terms.mid(i, kGroup).join(join) + u')';
            terms = std::move(grouped);
        }
        Out o;
        o.sql = u'(' + terms.join(join) + u')';
        o.ty = Ty::Bool;
        return o;
    }

    // c = 1 OR c = 2 OR ... on one column with literals is c IN (1, 2, ...):
    // the same rows and the same Null rules (a Null column gives Null either
    // way), and SQLite looks each row up once instead of comparing it with
    // every term. A chain over several columns becomes one IN per column,
    // joined by OR (OR gives the same whatever the order of its terms).
    // Yes/no columns and dates against a column that is not a date column
    // compare in their own way, so those chains stay as they are.
    std::optional<Out> orChainAsIn(const Expr& e, const Scope& sc)
    {
        // One column and the literals compared with it, in the order of the chain. A date literal
        // is noted, as it rules out columns that are not dates.
        struct Group {
            ExprP column;
            std::vector<ExprP> literals;
            bool dateLiteral = false;
        };
        std::vector<Group> groups;
        for (const auto& term : e.args) {
            if (term->kind != Expr::Binary || term->text != QLatin1String("=") || term->args.size() != 2)
                return std::nullopt;
            const ExprP& l = term->args[0];
            const ExprP& r = term->args[1];
            // The literal may stand on either side: 5 = c is taken like c = 5. When both sides are
            // columns, the second fails the literal test below.
            const bool lCol = l->kind == Expr::Col;
            const ExprP& col = lCol ? l : r;
            const ExprP& lit = lCol ? r : l;
            if (col->kind != Expr::Col)
                return std::nullopt;
            if (lit->kind != Expr::Num && lit->kind != Expr::Str && lit->kind != Expr::Date)
                return std::nullopt;
            // Columns are matched as spelled, so ID and T.ID form two groups even when they mean
            // the same column. The result is still right, with one IN more than needed.
            auto same = [&col](const Group& g) {
                return col->text.compare(g.column->text, Qt::CaseInsensitive) == 0
                       && col->qualifier.compare(g.column->qualifier, Qt::CaseInsensitive) == 0;
            };
            auto g = std::find_if(groups.begin(), groups.end(), same);
            if (g == groups.end()) {
                // Only a few columns: a chain over many is left as written.
                if (groups.size() == kInColumns)
                    return std::nullopt;
                groups.push_back(Group {col, {}, false});
                g = groups.end() - 1;
            }
            g->dateLiteral = g->dateLiteral || lit->kind == Expr::Date;
            g->literals.push_back(lit);
        }
        QStringList lists;
        for (const Group& g : groups) {
            // Resolving the name shows what it stands for: a select-list alias is no column, and
            // the chain is then left as written.
            const Out c = expr(*g.column, sc);
            if (!c.column || c.kind == ColumnKind::YesNo || (g.dateLiteral && c.ty != Ty::Date))
                return std::nullopt;
            // The list is built as an ordinary IN node and sent through expr(), so mismatch checks
            // and date conversion are those of a written IN. For example, a = 1 OR b = 2 OR a = 3
            // becomes a IN (1, 3) OR b IN (2).
            Expr in;
            in.kind = Expr::In;
            in.pos = e.pos;
            in.args.reserve(g.literals.size() + 1);
            in.args.push_back(g.column);
            in.args.insert(in.args.end(), g.literals.begin(), g.literals.end());
            lists << expr(in, sc).sql;
        }
        Out o;
        // A single IN comes with its own parentheses; several need a pair around the OR so that
        // they hold together inside a larger condition.
        o.sql = lists.size() == 1 ? lists.first() : u'(' + lists.join(QStringLiteral(" OR ")) + u')';
        o.ty = Ty::Bool;
        return o;
    }
    // The ninth different column makes orChainAsIn() give up. The groups are searched one after
    // another for every term, so the limit also keeps that search short.
    static constexpr size_t kInColumns = 8;

    Out binaryExpr(const Expr& e, const Scope& sc)
    {
        const QString& op = e.text;
        // A chain of AND or OR may have more than two operands, so it must leave before the
        // two-operand translation below.
        if (op == QLatin1String("AND") || op == QLatin1String("OR"))
            return logicalChain(e, sc);
        Out a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
        Out o;
        // Arithmetic keeps the text column it is done on: Jet compares the
        // result with a number no more than the column itself.
        static const QStringList arith = {"+", "-", "*", "/", "\\", "MOD", "^"};
        // The left operand's text column wins when both have one. Functions start a fresh Out
        // without this mark, so Val(Code) = 5 is allowed where Code * 1 = 5 is not.
        if (arith.contains(op))
            o.textOperand = textColumnOf(a) ? textColumnOf(a) : textColumnOf(b);
        if (op == QLatin1String("XOR")) {
            // Each side is reduced to 0 or 1 first, so -1 and 1 count as the same truth; comparing
            // them directly would call them different.
            o.sql = QStringLiteral("((%1 <> 0) <> (%2 <> 0))").arg(a.sql, b.sql);
            o.ty = Ty::Bool;
            return o;
        }
        static const QStringList cmp = {"=", "<>", "<", ">", "<=", ">="};
        if (cmp.contains(op))
            return comparison(op, a, b);
        if (op == QLatin1String("&")) {
            o.sql = QStringLiteral("jet_amp(%1, %2)").arg(asText(a), asText(b));
            o.ty = Ty::Text;
            return o;
        }
        if (op == QLatin1String("+")) {
            // Only when both types are known can the plain operator be used. A date plus a number
            // stays a date, and for other pairs jet_plus() works on the values at run time.
            if (a.ty == Ty::Number && b.ty == Ty::Number) {
                o.sql = QStringLiteral("(%1 + %2)").arg(a.sql, b.sql);
                o.ty = Ty::Number;
            } else if ((a.ty == Ty::Date && b.ty == Ty::Number) || (a.ty == Ty::Number && b.ty == Ty::Date)) {
                o.sql = QStringLiteral("jet_dateplus(%1, %2)").arg(a.sql, b.sql);
                o.ty = Ty::Date;
                o.kind = ColumnKind::DateTime;
            } else {
                o.sql = QStringLiteral("jet_plus(%1, %2)").arg(asText(a), asText(b));
                o.ty = (a.ty == Ty::Text || b.ty == Ty::Text) ? Ty::Unknown : Ty::Unknown;
                if (a.ty == Ty::Text && b.ty == Ty::Text)
                    o.ty = Ty::Text;
            }
            return o;
        }
        if (op == QLatin1String("-")) {
            if (a.ty == Ty::Date || b.ty == Ty::Date) {
                o.sql = QStringLiteral("jet_dateminus(%1, %2)").arg(a.sql, b.sql);
                // The difference of two dates is a number of days; with a date on one side only,
                // the result is typed as a date.
                o.ty = (a.ty == Ty::Date && b.ty == Ty::Date) ? Ty::Number : Ty::Date;
                o.kind = ColumnKind::DateTime;
            } else {
                // Text operands are read as numbers first, so the result can be typed Number.
                o.sql = QStringLiteral("(%1 - %2)").arg(num(a), num(b));
                o.ty = Ty::Number;
            }
            return o;
        }
        o.ty = Ty::Number;
        if (op == QLatin1String("*"))
            o.sql = QStringLiteral("(%1 * %2)").arg(num(a), num(b));
        else if (op == QLatin1String("/"))
            o.sql = QStringLiteral("jet_div(%1, %2)").arg(a.sql, b.sql);
        else if (op == QLatin1String("\\"))
            o.sql = QStringLiteral("jet_idiv(%1, %2)").arg(a.sql, b.sql);
        else if (op == QLatin1String("MOD"))
            o.sql = QStringLiteral("jet_mod(%1, %2)").arg(a.sql, b.sql);
        else if (op == QLatin1String("^"))
            o.sql = QStringLiteral("jet_pow(%1, %2)").arg(a.sql, b.sql);
        else
            syntaxError(op, e.pos);
        return o;
    }

    // Arithmetic on a text reads it as a number, as Jet does.
    QString num(const Out& o)
    {
        // Null needs no conversion, since arithmetic on it gives Null anyway.
        if (o.ty == Ty::Number || o.ty == Ty::Null)
            return o.sql;
        return QStringLiteral("jet_num(%1)").arg(asText(o));
    }

    // Jet compares a text column only with texts: a number literal against
    // it is a type mismatch, never a text comparison.
    static const ColumnInfo* textColumnOf(const Out& x)
    {
        // Returns the column itself, or the text column an arithmetic expression was built on, or
        // null when neither applies.
        if (x.column && x.ty == Ty::Text)
            return x.info;
        return x.textOperand;
    }

    void checkComparable(const Out& a, const Out& b)
    {
        // Only number literals are refused. A parameter or a computed number has no value yet, so
        // it goes through to SQLite. The test runs both ways, because the literal may stand on the
        // left.
        auto textColumnAndNumber = [](const Out& x, const Out& y) {
            return textColumnOf(x) && y.literal && y.ty == Ty::Number;
        };
        if (textColumnAndNumber(a, b) || textColumnAndNumber(b, a))
            fail(err::TypeMismatchCriteria, QStringLiteral("标准表达式中数据类型不匹配。"),
                 textColumnOf(a) ? textColumnOf(a)->name + QStringLiteral(" 与 ") + b.litText
                                 : textColumnOf(b)->name + QStringLiteral(" 与 ") + a.litText);
    }

    Out comparison(const QString& op, const Out& a, const Out& b)
    {
        // The check comes before the special forms, so a mismatch is reported whichever of them
        // would apply.
        checkComparable(a, b);
        Out o;
        o.ty = Ty::Bool;
        // Yes/no columns: any non-zero value is true.
        auto yesNo = [&](const Out& col, const Out& other) -> std::optional<QString> {
            if (!(col.column && col.kind == ColumnKind::YesNo && other.ty == Ty::Bool && !other.column))
                return std::nullopt;
            // The ordering operators have no truth form and go on to the plain comparison below.
            if (op != QLatin1String("=") && op != QLatin1String("<>"))
                return std::nullopt;
            const bool wantTrue = other.sql != QLatin1String("0");
            const bool eq = op == QLatin1String("=");
            return QStringLiteral("(%1 %2 0)").arg(col.sql, wantTrue == eq ? QStringLiteral("<>") : QStringLiteral("="));
        };
        if (auto s = yesNo(a, b))
            return o.sql = *s, o;
        if (auto s = yesNo(b, a))
            return o.sql = *s, o;
        // One date is enough to read both sides as dates; in stored form their text order is taken
        // as their time order.
        if (a.ty == Ty::Date || b.ty == Ty::Date) {
            o.sql = QStringLiteral("(%1 %2 %3)").arg(asDate(a), op, asDate(b));
            return o;
        }
        QString l = a.sql;
        // A column on either side brings the collation it was declared with. Two computed texts
        // have none and would be compared case-sensitively, while Jet ignores case.
        const bool texty = a.ty == Ty::Text || b.ty == Ty::Text;
        if (texty && !a.column && !b.column)
            l += QStringLiteral(" COLLATE NOCASE");
        o.sql = QStringLiteral("(%1 %2 %3)").arg(l, op, b.sql);
        return o;
    }

    Out function(const Expr& e, const Scope& sc)
    {
        const FuncSpec* f = findFunction(e.text);
        if (!f)
            fail(err::SyntaxError, QStringLiteral("表达式中 '%1' 函数未定义。").arg(e.text));
        // The count is checked here once, so the special forms below can index their arguments
        // without testing again, apart from the optional second one of Nz.
        const int n = int(e.args.size());
        if (n < f->minArgs || n > f->maxArgs)
            fail(err::SyntaxError, QStringLiteral("表达式中函数 '%1' 的参数数目错误。").arg(e.text));
        Out o;
        o.ty = f->result;
        const QString name = QLatin1String(f->jet);
        // Aggregates come first, because a star is allowed as an argument of Count and nowhere
        // else.
        if (f->aggregate) {
            if (n == 1 && e.args[0]->kind == Expr::Star) {
                if (name != QLatin1String("count"))
                    syntaxError(e.text, e.pos);
                o.sql = QStringLiteral("count(*)");
                return o;
            }
            Out a = expr(*e.args[0], sc);
            QString arg = a.sql;
            // A text column is summed by its numeric values, as in other arithmetic.
            if (name == QLatin1String("sum") || name == QLatin1String("avg"))
                arg = num(a);
            o.sql = QStringLiteral("%1(%2%3)").arg(QLatin1String(f->sql), e.distinct ? QStringLiteral("DISTINCT ") : QString(), arg);
            // Min, Max, First and Last return one of the values they are given, so they take over
            // its type; without that, Max over a date column would be sorted and shown as text.
            if (f->result == Ty::Unknown) {
                o.ty = a.ty;
                o.kind = a.kind;
            }
            return o;
        }
        std::vector<Out> args;
        for (const auto& a : e.args) {
            if (a->kind == Expr::Star)
                syntaxError(QStringLiteral("*"), a->pos);
            args.push_back(expr(*a, sc));
        }
        if (name == QLatin1String("iif")) {
            // CASE evaluates just the branch it takes, and a Null condition leads to the third
            // argument.
            o.sql = QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(args[0].sql, args[1].sql, args[2].sql);
            // A Null branch says nothing about the type, so the other one decides: IIf(x, Null, 5)
            // is a Number. Two different types give Unknown.
            o.ty = args[1].ty == args[2].ty || args[2].ty == Ty::Null ? args[1].ty
                   : args[1].ty == Ty::Null                            ? args[2].ty
                                                                       : Ty::Unknown;
            o.kind = args[1].ty == Ty::Date ? args[1].kind : args[2].kind;
            return o;
        }
        if (name == QLatin1String("nz")) {
            o.sql = QStringLiteral("coalesce(%1, %2)").arg(args[0].sql, n > 1 ? args[1].sql : QStringLiteral("''"));
            // Without a second argument a Null becomes an empty string, so Nz over a number may
            // yield text and stays Unknown. Dates stay dates only when the replacement is one too.
            o.ty = args[0].ty == Ty::Date && n > 1 && args[1].ty == Ty::Date ? Ty::Date : Ty::Unknown;
            if (args[0].ty == Ty::Text)
                o.ty = Ty::Text;
            o.kind = args[0].kind;
            return o;
        }
        if (name == QLatin1String("isnull")) {
            o.sql = QStringLiteral("(%1 IS NULL)").arg(args[0].sql);
            return o;
        }
        // Jet's numeric conversions take a date as its serial.
        const bool numeric = f->result == Ty::Number && f->textArgs && QByteArray(f->sql).startsWith("jet_c");
        // The prefix test above matches CDbl, CCur, CSng, CInt and CLng. CStr begins alike but
        // returns text, so it gets the date as text. A new numeric function whose SQL name begins
        // with jet_c would fall under the same rule.
        QStringList sqlArgs;
        for (const auto& a : args)
            sqlArgs << (numeric && a.ty == Ty::Date ? QStringLiteral("jet_datenum(%1)").arg(a.sql)
                        : f->textArgs                ? asText(a)
                                                     : a.sql);
        o.sql = QStringLiteral("%1(%2)").arg(QLatin1String(f->sql), sqlArgs.join(QStringLiteral(", ")));
        // kind starts out as Text, so it has to be set here, or the result column of Now() would
        // be described as text.
        if (o.ty == Ty::Date)
            o.kind = ColumnKind::DateTime;
        return o;
    }

    // A literal read as a date: a date without a year takes the clock's.
    std::optional<QDateTime> literalDate(const QVariant& v)
    {
        // Set before the conversion and for any literal read here, with a year or without: the
        // flag says that the SQL may depend on the day it was made, not that it does.
        m_literalDates = true;
        return value::toDate(v);
    }

    // Held by reference, so the catalogue must outlive the emitter. Column pointers used in
    // insert() lead into it as well.
    const Catalog& m_cat;
    // The number of parameters of the statement; the rowid markers are numbered from the next one
    // on.
    int m_params = 0;
    bool m_literalDates = false;
};

} // namespace

// The entry point for a parsed statement. parameterCount must be the number of parameters the
// statement uses, or the rowid markers would collide with them. A new Emitter per call keeps one
// translation from affecting the next, and a statement that cannot be translated leaves by an
// exception instead of a partial result.
Translation emitSql(const Statement& statement, int parameterCount, const Catalog& catalog)
{
    return Emitter(catalog).run(statement, parameterCount);
}

} // namespace db::jet::syntax
