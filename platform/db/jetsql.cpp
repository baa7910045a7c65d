#include "db/jetsql.h"

#include "db/jetvalue.h"

#include <QHash>
#include <QSet>
#include <memory>
#include <vector>

namespace db::jet {

// ---------------------------------------------------------------- catalog

const TableInfo* Catalog::find(const QString& name) const
{
    for (const auto& t : tables)
        if (t.name == name)
            return &t;
    for (const auto& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

bool Catalog::knowsName(const QString& name) const
{
    if (find(name))
        return true;
    for (const auto& t : tables)
        if (t.indexOf(name) >= 0)
            return true;
    return false;
}

namespace {

// ---------------------------------------------------------------- errors

struct Failure {
    Error error;
};

[[noreturn]] void fail(int number, const QString& description, const QString& detail = {})
{
    throw Failure{Error::make(number, description, detail)};
}

[[noreturn]] void syntax(const QString& what, int pos)
{
    fail(err::SyntaxError, QStringLiteral("语法错误 (操作符丢失) 在查询表达式 '%1' 中。").arg(what),
         QStringLiteral("位置 %1").arg(pos + 1));
}

// ---------------------------------------------------------------- tokens

enum class Tok { End, Ident, Number, String, Date, Param, Op };

struct Token {
    Tok type = Tok::End;
    QString text;            // identifier, number text, string value, date text, operator
    bool bracketed = false;  // [name]
    int pos = 0;
};

const QSet<QString>& keywords()
{
    static const QSet<QString> k = {
        "select", "from", "where", "and", "or", "not", "like", "is", "null", "in", "between",
        "order", "by", "group", "having", "as", "desc", "asc", "distinct", "distinctrow", "top",
        "percent", "into", "values", "insert", "update", "set", "delete", "create", "table",
        "drop", "index", "on", "join", "inner", "left", "right", "outer", "union", "all",
        "exists", "mod", "xor", "eqv", "imp", "true", "false", "alter", "add", "column",
        "unique", "primary", "key", "constraint"};
    return k;
}

bool isKeyword(const QString& s) { return keywords().contains(s.toLower()); }

bool isAsciiWord(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'
           || c == QChar(0x3000) || c == QChar(0x00A0) || c == QChar(0xFEFF);
}

bool isIdentChar(QChar c)
{
    return isAsciiWord(c) || (c.unicode() >= 0x80 && !isBlank(c));
}

class Lexer {
public:
    Lexer(const QString& s, const Catalog* catalog) : m_s(s), m_catalog(catalog) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        const qsizetype n = m_s.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = m_s[i];
            if (isBlank(c)) {
                ++i;
                continue;
            }
            const int start = int(i);
            if (c == u'\'' || c == u'"') {
                QString v;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (m_s[i] == c) {
                        if (i + 1 < n && m_s[i + 1] == c) {
                            v += c;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    v += m_s[i++];
                }
                if (!closed)
                    syntax(m_s.mid(start), start);
                out.push_back({Tok::String, v, false, start});
            } else if (c == u'#') {
                const qsizetype e = m_s.indexOf(u'#', i + 1);
                if (e < 0)
                    syntax(m_s.mid(start), start);
                out.push_back({Tok::Date, m_s.mid(i + 1, e - i - 1), false, start});
                i = e + 1;
            } else if (c == u'[') {
                const qsizetype e = m_s.indexOf(u']', i + 1);
                if (e < 0)
                    syntax(m_s.mid(start), start);
                out.push_back({Tok::Ident, m_s.mid(i + 1, e - i - 1), true, start});
                i = e + 1;
            } else if (c == u'?') {
                out.push_back({Tok::Param, QStringLiteral("?"), false, start});
                ++i;
            } else if ((c.isDigit() && c.unicode() < 0x80)
                       || (c == u'.' && i + 1 < n && m_s[i + 1].unicode() < 0x80 && m_s[i + 1].isDigit()
                           && !(out.size() && out.back().type == Tok::Ident))) {
                qsizetype j = i;
                while (j < n && m_s[j].unicode() < 0x80 && m_s[j].isDigit())
                    ++j;
                if (j < n && m_s[j] == u'.') {
                    ++j;
                    while (j < n && m_s[j].unicode() < 0x80 && m_s[j].isDigit())
                        ++j;
                }
                if (j < n && (m_s[j] == u'e' || m_s[j] == u'E')) {
                    qsizetype k = j + 1;
                    if (k < n && (m_s[k] == u'+' || m_s[k] == u'-'))
                        ++k;
                    if (k < n && m_s[k].unicode() < 0x80 && m_s[k].isDigit()) {
                        while (k < n && m_s[k].unicode() < 0x80 && m_s[k].isDigit())
                            ++k;
                        j = k;
                    }
                }
                if (j < n && isIdentChar(m_s[j]) && m_s[i] != u'.') {
                    // A name that begins with digits: 15℃密度_g／cm3.
                    identifier(i, out);
                    continue;
                }
                out.push_back({Tok::Number, m_s.mid(i, j - i), false, start});
                i = j;
            } else if (isIdentChar(c)) {
                identifier(i, out);
            } else {
                static const char* two[] = {"<>", "<=", ">=", "!="};
                QString op;
                for (const char* t : two)
                    if (m_s.mid(i, 2) == QLatin1String(t))
                        op = QLatin1String(t);
                if (op.isEmpty()) {
                    if (!QStringLiteral("(),.*+-/\\^&=<>;!").contains(c))
                        syntax(QString(c), start);
                    op = c;
                }
                if (op == QLatin1String("!="))
                    syntax(op, start);
                if (op == QLatin1String("!"))
                    op = QStringLiteral(".");
                out.push_back({Tok::Op, op, false, start});
                i += op.size() == 2 && m_s[i] != u'!' ? 2 : 1;
            }
        }
        out.push_back({Tok::End, {}, false, int(n)});
        return out;
    }

private:
    // A bare name, split where a keyword touches a Chinese name without a
    // blank (品名like, where罐号), unless the whole run is a known name.
    void identifier(qsizetype& i, std::vector<Token>& out)
    {
        const qsizetype start = i;
        while (i < m_s.size() && isIdentChar(m_s[i]))
            ++i;
        const QString run = m_s.mid(start, i - start);
        if ((m_catalog && m_catalog->knowsName(run)) || !containsBoth(run)) {
            out.push_back({Tok::Ident, run, false, int(start)});
            return;
        }
        // Segments of ASCII word characters and of other characters.
        struct Seg { qsizetype from, len; bool ascii; };
        std::vector<Seg> segs;
        for (qsizetype k = 0; k < run.size();) {
            const bool a = isAsciiWord(run[k]);
            qsizetype e = k;
            while (e < run.size() && isAsciiWord(run[e]) == a)
                ++e;
            segs.push_back({k, e - k, a});
            k = e;
        }
        QString cur;
        qsizetype curFrom = 0;
        auto flush = [&] {
            if (!cur.isEmpty())
                out.push_back({Tok::Ident, cur, false, int(start + curFrom)});
            cur.clear();
        };
        for (size_t s = 0; s < segs.size(); ++s) {
            const QString text = run.mid(segs[s].from, segs[s].len);
            bool lettersOnly = true;
            for (QChar ch : text)
                lettersOnly = lettersOnly && ch.isLetter();
            const bool kw = segs[s].ascii && lettersOnly && isKeyword(text)
                            && (s == 0 || !segs[s - 1].ascii) && (s + 1 == segs.size() || !segs[s + 1].ascii);
            if (kw) {
                flush();
                out.push_back({Tok::Ident, text, false, int(start + segs[s].from)});
            } else {
                if (cur.isEmpty())
                    curFrom = segs[s].from;
                cur += text;
            }
        }
        flush();
    }

    static bool containsBoth(const QString& s)
    {
        bool a = false, o = false;
        for (QChar c : s) {
            if (isAsciiWord(c))
                a = true;
            else
                o = true;
        }
        return a && o;
    }

    const QString& m_s;
    const Catalog* m_catalog;
};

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
    std::vector<std::shared_ptr<Expr>> args;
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

// ---------------------------------------------------------------- parser

class Parser {
public:
    Parser(std::vector<Token> toks, const QString& sql) : m_t(std::move(toks)), m_sql(sql) {}

    Statement statement()
    {
        Statement st;
        if (isWord("select") || isOp("(")) {
            st.select = selectStatement();
            st.kind = st.select->into.isEmpty() ? StatementKind::Select : StatementKind::SelectInto;
        } else if (acceptWord("insert")) {
            st.kind = StatementKind::Insert;
            expectWord("into");
            st.table = tableName();
            if (isWord("in"))
                unsupportedIn();
            if (acceptOp("(")) {
                do
                    st.columns << name();
                while (acceptOp(","));
                expectOp(")");
            }
            if (acceptWord("values")) {
                do {
                    expectOp("(");
                    std::vector<ExprP> row;
                    do
                        row.push_back(expression());
                    while (acceptOp(","));
                    expectOp(")");
                    st.values.push_back(std::move(row));
                } while (acceptOp(","));
            } else if (isWord("select") || isOp("(")) {
                st.select = selectStatement();
            } else {
                syntaxHere();
            }
        } else if (acceptWord("update")) {
            st.kind = StatementKind::Update;
            st.table = tableName();
            expectWord("set");
            do {
                QString col = name();
                if (acceptOp(".")) // table.column
                    col = name();
                expectOp("=");
                st.sets.emplace_back(col, expression());
            } while (acceptOp(","));
            if (acceptWord("where"))
                st.where = expression();
        } else if (acceptWord("delete")) {
            st.kind = StatementKind::Delete;
            if (acceptOp("*")) {
            } else if (peek().type == Tok::Ident && !isWord("from")) {
                name();
                if (acceptOp("."))
                    expectOp("*");
            }
            expectWord("from");
            st.table = tableName();
            if (acceptWord("where"))
                st.where = expression();
        } else if (acceptWord("create")) {
            if (acceptWord("table")) {
                st.kind = StatementKind::CreateTable;
                st.table = tableName();
                expectOp("(");
                do {
                    if (acceptWord("constraint")) {   // table constraint: skipped as Jet keeps it in the index
                        skipBalanced();
                        continue;
                    }
                    st.columnDefs.push_back(columnDef());
                } while (acceptOp(","));
                expectOp(")");
            } else {
                st.kind = StatementKind::CreateIndex;
                st.unique = acceptWord("unique");
                expectWord("index");
                st.index = name();
                expectWord("on");
                st.table = tableName();
                expectOp("(");
                do {
                    st.indexColumns << name();
                    if (!acceptWord("asc") && acceptWord("desc"))
                        st.indexColumns.last() += QStringLiteral("\x01");
                } while (acceptOp(","));
                expectOp(")");
            }
        } else if (acceptWord("drop")) {
            if (acceptWord("table")) {
                st.kind = StatementKind::DropTable;
                st.table = tableName();
            } else {
                expectWord("index");
                st.kind = StatementKind::DropIndex;
                st.index = name();
                if (acceptWord("on"))
                    st.table = tableName();
            }
        } else if (acceptWord("alter")) {
            st.kind = StatementKind::AlterTable;
            expectWord("table");
            st.table = tableName();
            if (acceptWord("add")) {
                st.alterAction = QStringLiteral("ADD");
                acceptWord("column");
                st.columnDefs.push_back(columnDef());
            } else {
                expectWord("drop");
                st.alterAction = QStringLiteral("DROP");
                acceptWord("column");
                ColumnDefAst c;
                c.name = name();
                st.columnDefs.push_back(c);
            }
        } else {
            syntaxHere();
        }
        acceptOp(";");
        if (peek().type != Tok::End) {
            if (isOp(";") || peek().type != Tok::End)
                fail(err::SyntaxError, QStringLiteral("在 SQL 语句结尾之后找到字符。"),
                     QStringLiteral("位置 %1").arg(peek().pos + 1));
        }
        return st;
    }

    std::shared_ptr<Select> selectStatement()
    {
        auto s = selectCore();
        while (acceptWord("union")) {
            const bool all = acceptWord("all");
            s->unions.emplace_back(all, selectCore());
        }
        if (acceptWord("order")) {
            expectWord("by");
            do {
                OrderItem o;
                o.expr = expression();
                if (acceptWord("desc"))
                    o.desc = true;
                else
                    acceptWord("asc");
                s->orderBy.push_back(o);
            } while (acceptOp(","));
        }
        return s;
    }

    int paramCount() const { return m_params; }

private:
    std::shared_ptr<Select> selectCore()
    {
        if (acceptOp("(")) {
            auto inner = selectStatement();
            expectOp(")");
            return inner;
        }
        auto s = std::make_shared<Select>();
        expectWord("select");
        if (acceptWord("distinct") || acceptWord("distinctrow"))
            s->distinct = true;
        else
            acceptWord("all");
        if (acceptWord("top")) {
            if (peek().type != Tok::Number)
                syntaxHere();
            s->top = next().text;
            if (isWord("percent"))
                fail(err::Unsupported, QStringLiteral("不支持 TOP ... PERCENT。"));
        }
        do {
            SelectItem it;
            if (isOp("*")) {
                auto e = std::make_shared<Expr>();
                e->kind = Expr::Star;
                e->pos = next().pos;
                it.expr = e;
            } else if (peek().type == Tok::Ident && peekAt(1).type == Tok::Op && peekAt(1).text == QLatin1String(".")
                       && peekAt(2).type == Tok::Op && peekAt(2).text == QLatin1String("*")) {
                auto e = std::make_shared<Expr>();
                e->kind = Expr::Star;
                e->pos = peek().pos;
                e->qualifier = next().text;
                next();
                next();
                it.expr = e;
            } else {
                it.expr = expression();
                if (acceptWord("as"))
                    it.alias = name();
                else if (peek().type == Tok::Ident && (peek().bracketed || !isKeyword(peek().text)))
                    it.alias = name();
            }
            s->items.push_back(it);
        } while (acceptOp(","));
        if (acceptWord("into")) {
            s->into = tableName();
            if (isWord("in"))
                unsupportedIn();
        }
        if (acceptWord("from")) {
            do
                s->from.push_back(fromItem());
            while (acceptOp(","));
        }
        if (acceptWord("where"))
            s->where = expression();
        if (acceptWord("group")) {
            expectWord("by");
            do
                s->groupBy.push_back(expression());
            while (acceptOp(","));
        }
        if (acceptWord("having"))
            s->having = expression();
        return s;
    }

    FromP fromItem()
    {
        FromP left = fromPrimary();
        for (;;) {
            QString type;
            if (acceptWord("inner"))
                type = QStringLiteral("INNER");
            else if (acceptWord("left"))
                type = QStringLiteral("LEFT");
            else if (acceptWord("right"))
                type = QStringLiteral("RIGHT");
            else if (isWord("join"))
                type = QStringLiteral("INNER");
            else
                break;
            acceptWord("outer");
            expectWord("join");
            auto j = std::make_shared<FromItem>();
            j->kind = FromItem::Join;
            j->joinType = type;
            j->left = left;
            j->right = fromPrimary();
            expectWord("on");
            j->on = expression();
            left = j;
        }
        return left;
    }

    FromP fromPrimary()
    {
        if (acceptOp("(")) {
            if (isWord("select")) {
                auto f = std::make_shared<FromItem>();
                f->kind = FromItem::Subquery;
                f->sub = selectStatement();
                expectOp(")");
                acceptWord("as");
                if (peek().type == Tok::Ident && (peek().bracketed || !isKeyword(peek().text)))
                    f->alias = name();
                return f;
            }
            FromP inner = fromItem();
            expectOp(")");
            return inner;
        }
        auto f = std::make_shared<FromItem>();
        f->name = tableName();
        if (isWord("in"))
            unsupportedIn();
        if (acceptWord("as"))
            f->alias = name();
        else if (peek().type == Tok::Ident && (peek().bracketed || !isKeyword(peek().text)))
            f->alias = name();
        return f;
    }

    ColumnDefAst columnDef()
    {
        ColumnDefAst c;
        c.name = name();
        if (peek().type == Tok::Ident && !peek().bracketed) {
            c.type = next().text.toUpper();
            if (acceptOp("(")) {
                if (peek().type != Tok::Number)
                    syntaxHere();
                c.size = next().text.toInt();
                if (acceptOp(","))
                    next();
                expectOp(")");
            }
        }
        for (;;) {
            if (acceptWord("not")) {
                expectWord("null");
                c.notNull = true;
            } else if (acceptWord("null")) {
            } else if (acceptWord("primary")) {
                expectWord("key");
                c.primaryKey = true;
            } else if (acceptWord("unique")) {
            } else if (acceptWord("constraint")) {
                name();
                if (acceptWord("primary")) {
                    expectWord("key");
                    c.primaryKey = true;
                } else {
                    acceptWord("unique");
                }
            } else {
                break;
            }
        }
        return c;
    }

    void skipBalanced()
    {
        int depth = 0;
        while (peek().type != Tok::End) {
            if (isOp("("))
                ++depth;
            else if (isOp(")")) {
                if (depth == 0)
                    return;
                --depth;
            } else if (isOp(",") && depth == 0) {
                return;
            }
            next();
        }
    }

    // ----- expressions, lowest precedence first

    ExprP expression() { return orExpr(); }

    ExprP binary(const QString& op, ExprP a, ExprP b, int pos)
    {
        auto e = std::make_shared<Expr>();
        e->kind = Expr::Binary;
        e->text = op;
        e->pos = pos;
        e->args = {std::move(a), std::move(b)};
        return e;
    }

    ExprP orExpr()
    {
        ExprP e = andExpr();
        for (;;) {
            const int pos = peek().pos;
            if (acceptWord("or"))
                e = binary(QStringLiteral("OR"), e, andExpr(), pos);
            else if (acceptWord("xor"))
                e = binary(QStringLiteral("XOR"), e, andExpr(), pos);
            else
                return e;
        }
    }

    ExprP andExpr()
    {
        ExprP e = notExpr();
        while (isWord("and")) {
            const int pos = next().pos;
            e = binary(QStringLiteral("AND"), e, notExpr(), pos);
        }
        return e;
    }

    ExprP notExpr()
    {
        if (isWord("not")) {
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Unary;
            e->text = QStringLiteral("NOT");
            e->pos = next().pos;
            e->args = {notExpr()};
            return e;
        }
        return comparison();
    }

    ExprP comparison()
    {
        ExprP left = concat();
        const int pos = peek().pos;
        static const QStringList cmp = {"=", "<>", "<", ">", "<=", ">="};
        if (peek().type == Tok::Op && cmp.contains(peek().text)) {
            const QString op = next().text;
            return binary(op, left, concat(), pos);
        }
        bool neg = false;
        if (isWord("not") && (isWordAt(1, "like") || isWordAt(1, "in") || isWordAt(1, "between"))) {
            next();
            neg = true;
        }
        if (acceptWord("like")) {
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Like;
            e->negated = neg;
            e->pos = pos;
            e->args = {left, concat()};
            return e;
        }
        if (acceptWord("in")) {
            auto e = std::make_shared<Expr>();
            e->kind = Expr::In;
            e->negated = neg;
            e->pos = pos;
            e->args = {left};
            expectOp("(");
            if (isWord("select")) {
                e->sub = selectStatement();
            } else {
                do
                    e->args.push_back(expression());
                while (acceptOp(","));
            }
            expectOp(")");
            return e;
        }
        if (acceptWord("between")) {
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Between;
            e->negated = neg;
            e->pos = pos;
            ExprP lo = concat();
            expectWord("and");
            e->args = {left, lo, concat()};
            return e;
        }
        if (acceptWord("is")) {
            auto e = std::make_shared<Expr>();
            e->kind = Expr::IsNull;
            e->pos = pos;
            e->negated = acceptWord("not");
            expectWord("null");
            e->args = {left};
            return e;
        }
        return left;
    }

    ExprP concat()
    {
        ExprP e = additive();
        while (isOp("&")) {
            const int pos = next().pos;
            e = binary(QStringLiteral("&"), e, additive(), pos);
        }
        return e;
    }

    ExprP additive()
    {
        ExprP e = modExpr();
        while (isOp("+") || isOp("-")) {
            const Token t = next();
            e = binary(t.text, e, modExpr(), t.pos);
        }
        return e;
    }

    ExprP modExpr()
    {
        ExprP e = intDiv();
        while (isWord("mod")) {
            const int pos = next().pos;
            e = binary(QStringLiteral("MOD"), e, intDiv(), pos);
        }
        return e;
    }

    ExprP intDiv()
    {
        ExprP e = multiplicative();
        while (isOp("\\")) {
            const int pos = next().pos;
            e = binary(QStringLiteral("\\"), e, multiplicative(), pos);
        }
        return e;
    }

    ExprP multiplicative()
    {
        ExprP e = unary();
        while (isOp("*") || isOp("/")) {
            const Token t = next();
            e = binary(t.text, e, unary(), t.pos);
        }
        return e;
    }

    ExprP unary()
    {
        if (isOp("-") || isOp("+")) {
            const Token t = next();
            ExprP operand = unary();
            if (t.text == QLatin1String("+"))
                return operand;
            if (operand->kind == Expr::Num && !operand->text.startsWith(u'-')) {
                operand->text.prepend(u'-');
                return operand;
            }
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Unary;
            e->text = QStringLiteral("-");
            e->pos = t.pos;
            e->args = {operand};
            return e;
        }
        return power();
    }

    ExprP power()
    {
        ExprP e = primary();
        while (isOp("^")) {
            const int pos = next().pos;
            ExprP rhs;
            if (isOp("-") || isOp("+"))
                rhs = unary();
            else
                rhs = primary();
            e = binary(QStringLiteral("^"), e, rhs, pos);
        }
        return e;
    }

    ExprP primary()
    {
        const Token t = peek();
        auto e = std::make_shared<Expr>();
        e->pos = t.pos;
        switch (t.type) {
        case Tok::Number:
            next();
            e->kind = Expr::Num;
            e->text = t.text;
            return e;
        case Tok::String:
            next();
            e->kind = Expr::Str;
            e->text = t.text;
            return e;
        case Tok::Date:
            next();
            e->kind = Expr::Date;
            e->text = t.text;
            return e;
        case Tok::Param:
            next();
            e->kind = Expr::Param;
            e->param = ++m_params;
            return e;
        case Tok::Op:
            if (t.text == QLatin1String("(")) {
                next();
                if (isWord("select")) {
                    e->kind = Expr::Subquery;
                    e->sub = selectStatement();
                    expectOp(")");
                    return e;
                }
                ExprP inner = expression();
                expectOp(")");
                return inner;
            }
            syntaxHere();
        case Tok::Ident:
            break;
        case Tok::End:
            syntaxHere();
        }
        if (!t.bracketed) {
            const QString w = t.text.toLower();
            if (w == QLatin1String("null")) {
                next();
                e->kind = Expr::Null;
                return e;
            }
            if (w == QLatin1String("true") || w == QLatin1String("false")) {
                next();
                e->kind = Expr::Bool;
                e->text = w;
                return e;
            }
            if (w == QLatin1String("exists")) {
                next();
                expectOp("(");
                e->kind = Expr::Exists;
                e->sub = selectStatement();
                expectOp(")");
                return e;
            }
            if (peekAt(1).type == Tok::Op && peekAt(1).text == QLatin1String("(")) {
                next();
                next();
                e->kind = Expr::Func;
                e->text = t.text;
                if (acceptOp(")"))
                    return e;
                if (acceptWord("distinct"))
                    e->distinct = true;
                do {
                    if (isOp("*")) {
                        auto star = std::make_shared<Expr>();
                        star->kind = Expr::Star;
                        star->pos = next().pos;
                        e->args.push_back(star);
                    } else {
                        e->args.push_back(expression());
                    }
                } while (acceptOp(","));
                expectOp(")");
                return e;
            }
            if (isKeyword(t.text))
                syntaxHere();
        }
        next();
        e->kind = Expr::Col;
        e->text = t.text;
        if (t.bracketed)
            checkBracket(t.text, t.pos);
        if (acceptOp(".")) {
            const Token c = next();
            if (c.type != Tok::Ident)
                syntax(c.text, c.pos);
            e->qualifier = e->text;
            e->text = c.text;
        }
        return e;
    }

    // ----- helpers

    void checkBracket(const QString& text, int pos)
    {
        if (text.contains(u';') || text.startsWith(QLatin1String("excel"), Qt::CaseInsensitive))
            fail(err::Unsupported,
                 QStringLiteral("不支持外部数据库目标 [%1]：工作簿由工作簿层把记录集写成工作表。").arg(text),
                 QStringLiteral("位置 %1").arg(pos + 1));
    }

    [[noreturn]] void unsupportedIn()
    {
        fail(err::Unsupported, QStringLiteral("不支持 IN 子句指定的外部数据库：只能访问当前数据库。"),
             QStringLiteral("位置 %1").arg(peek().pos + 1));
    }

    QString tableName()
    {
        const Token t = peek();
        if (t.type != Tok::Ident)
            syntaxHere();
        next();
        if (t.bracketed)
            checkBracket(t.text, t.pos);
        else if (isKeyword(t.text))
            syntax(t.text, t.pos);
        if (isOp(".")) {   // [Excel ...].[Sheet1] or owner.table
            next();
            const Token u = next();
            if (u.type != Tok::Ident)
                syntax(u.text, u.pos);
            return u.text;
        }
        return t.text;
    }

    QString name()
    {
        const Token t = peek();
        if (t.type != Tok::Ident || (!t.bracketed && isKeyword(t.text)))
            syntaxHere();
        next();
        if (t.bracketed)
            checkBracket(t.text, t.pos);
        return t.text;
    }

    const Token& peek() const { return m_t[m_i]; }
    const Token& peekAt(size_t k) const { return m_t[std::min(m_i + k, m_t.size() - 1)]; }
    Token next()
    {
        Token t = m_t[m_i];
        if (m_i + 1 < m_t.size())
            ++m_i;
        return t;
    }
    bool isOp(const char* op) const { return peek().type == Tok::Op && peek().text == QLatin1String(op); }
    bool isWord(const char* w) const
    {
        return peek().type == Tok::Ident && !peek().bracketed && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isWordAt(size_t k, const char* w) const
    {
        const Token& t = peekAt(k);
        return t.type == Tok::Ident && !t.bracketed && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool acceptOp(const char* op)
    {
        if (!isOp(op))
            return false;
        next();
        return true;
    }
    bool acceptWord(const char* w)
    {
        if (!isWord(w))
            return false;
        next();
        return true;
    }
    void expectOp(const char* op)
    {
        if (!acceptOp(op))
            syntaxHere();
    }
    void expectWord(const char* w)
    {
        if (!acceptWord(w))
            syntaxHere();
    }
    [[noreturn]] void syntaxHere()
    {
        const Token& t = peek();
        syntax(t.type == Tok::End ? m_sql.trimmed() : m_sql.mid(t.pos).left(40), t.pos);
    }

    std::vector<Token> m_t;
    size_t m_i = 0;
    const QString& m_sql;
    int m_params = 0;
};

// ---------------------------------------------------------------- emitter

enum class Ty { Text, Number, Date, Bool, Null, Unknown };

struct Out {
    QString sql;
    Ty ty = Ty::Unknown;
    ColumnKind kind = ColumnKind::Text;   // for columns; for dates DateText or DateTime
    int size = 255;
    bool column = false;
    bool literal = false;                 // a string, number, date or null literal
    bool jetBool = false;                 // a truth value already in Jet's form (-1/0)
    QString litText;                      // string literal value
    const ColumnInfo* info = nullptr;
    QString table;                        // source table of a column
};

QString quoteName(const QString& n)
{
    QString q = n;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString quoteText(const QString& s)
{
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

struct FuncSpec {
    const char* jet;
    const char* sql;      // SQLite function name; empty: special form
    int minArgs, maxArgs;
    Ty result;
    bool textArgs;        // date arguments are passed as their text
    bool aggregate = false;
};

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

struct Source {
    QString alias;           // name the SQL refers to it by
    QString sqlName;         // as emitted in FROM
    TableInfo table;
    bool base = false;       // a table of the database
};

struct Scope {
    std::vector<Source> sources;
    const Scope* parent = nullptr;
    QStringList aliases;     // select-list aliases (ORDER BY may name them)
};

class Emitter {
public:
    explicit Emitter(const Catalog& c) : m_cat(c) {}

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
            if (m_cat.find(into))
                fail(err::SyntaxError, QStringLiteral("表 '%1' 已存在。").arg(into));
            Translation inner;
            const QString body = select(*st.select, nullptr, &inner, nullptr);
            QStringList cols;
            for (const auto& c : inner.columns) {
                QString decl = c.known ? declaredType(c.kind, c.size) : QString();
                if (c.known && (c.kind == ColumnKind::Text || c.kind == ColumnKind::LongText))
                    decl += QStringLiteral(" COLLATE NOCASE");
                cols << (quoteName(storedColumnName(c.name)) + (decl.isEmpty() ? QString() : u' ' + decl));
            }
            tr.prelude << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(into), cols.join(QStringLiteral(", ")));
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
            tr.sql = QStringLiteral("DROP INDEX %1").arg(quoteName(st.index));
            break;
        case StatementKind::AlterTable: {
            const TableInfo& t = baseTable(st.table);
            tr.touchedTable = t.name;
            if (st.alterAction == QLatin1String("ADD")) {
                tr.sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteName(t.name), columnSql(st.columnDefs[0]));
            } else {
                const int i = t.indexOf(st.columnDefs[0].name);
                if (i < 0)
                    unknownName(st.columnDefs[0].name);
                tr.sql = QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoteName(t.name), quoteName(t.columns[i].storedName));
            }
            break;
        }
        }
        return tr;
    }

private:
    // ----- statements

    const TableInfo& baseTable(const QString& name)
    {
        const TableInfo* t = m_cat.find(name);
        if (!t)
            fail(err::TableNotFound,
                 QStringLiteral("Microsoft Jet 数据库引擎找不到输入表或查询 '%1'。 确定它是否存在，以及它的名称的拼写是否正确。").arg(name));
        return *t;
    }

    [[noreturn]] void unknownName(const QString& n)
    {
        fail(err::MissingParameter, QStringLiteral("至少一个参数没有被指定值。"), n);
    }

    QString select(const Select& s, const Scope* parent, Translation* tr, const QList<ColumnKind>* storeKinds)
    {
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
        auto addItem = [&](const QString& sql, ResultColumn rc) {
            cols << rc;
            items << sql;
            ++position;
        };
        bool aggregate = false;
        for (const auto& it : s.items) {
            if (it.expr->kind == Expr::Star) {
                QHash<QString, int> seen;
                for (const auto& src : sc.sources)
                    for (const auto& c : src.table.columns)
                        seen[c.name] += 1;
                bool any = false;
                for (const auto& src : sc.sources) {
                    if (!it.expr->qualifier.isEmpty() && src.alias.compare(it.expr->qualifier, Qt::CaseInsensitive) != 0)
                        continue;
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
                        sql = storeConvert(sql, c.kind, storeKinds, position);
                        addItem(sql + QStringLiteral(" AS ") + quoteName(rc.name), rc);
                    }
                }
                if (!any)
                    unknownName(it.expr->qualifier + QStringLiteral(".*"));
                continue;
            }
            aggregate = aggregate || hasAggregate(*it.expr);
            Out o = expr(*it.expr, sc);
            ResultColumn rc;
            if (!it.alias.isEmpty())
                rc.name = it.alias;
            else if (o.column && o.info)
                rc.name = o.info->name;
            else
                rc.name = QStringLiteral("Expr%1").arg(1000 + position);
            if (o.column && o.info) {
                rc.kind = o.info->kind;
                rc.size = o.info->size;
                rc.known = true;
                rc.table = o.table;
                rc.storedName = o.info->storedName;
            } else {
                switch (o.ty) {
                case Ty::Text: rc.kind = ColumnKind::Text; rc.size = 255; rc.known = true; break;
                case Ty::Number: rc.kind = ColumnKind::Double; rc.size = 8; rc.known = true; break;
                case Ty::Date: rc.kind = o.kind; rc.size = definedSize(o.kind, 0); rc.known = true; break;
                case Ty::Bool: rc.kind = ColumnKind::Integer; rc.size = 4; rc.known = true; break;
                default: rc.known = false; break;
                }
            }
            QString sql = o.sql;
            if (o.ty == Ty::Bool && !o.column && !o.jetBool)
                sql = QStringLiteral("(-(%1))").arg(sql);
            if (storeKinds && position < storeKinds->size())
                sql = store(o, (*storeKinds)[position]);
            addItem(sql + QStringLiteral(" AS ") + quoteName(rc.name), rc);
        }

        QString out = QStringLiteral("SELECT ");
        if (s.distinct)
            out += QStringLiteral("DISTINCT ");
        out += items.join(QStringLiteral(", "));
        if (!fromSql.isEmpty())
            out += QStringLiteral(" FROM ") + fromSql.join(QStringLiteral(", "));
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
        if (!where.isEmpty())
            out += QStringLiteral(" WHERE ") + where;
        if (!group.isEmpty())
            out += QStringLiteral(" GROUP BY ") + group;
        if (!having.isEmpty())
            out += QStringLiteral(" HAVING ") + having;
        for (const auto& [all, u] : s.unions) {
            Translation ignored;
            out += (all ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION ")) + select(*u, parent, &ignored, storeKinds);
        }
        if (!s.orderBy.empty()) {
            QStringList o;
            for (const auto& item : s.orderBy)
                o << orderTerm(*item.expr, sc, !s.unions.empty()) + (item.desc ? QStringLiteral(" DESC") : QString());
            order = o.join(QStringLiteral(", "));
            out += QStringLiteral(" ORDER BY ") + order;
        }
        if (!s.top.isEmpty()) {
            limit = QString::number(qMax(0LL, static_cast<long long>(s.top.toDouble())));
            out += QStringLiteral(" LIMIT ") + limit;
        }

        if (tr) {
            tr->columns = cols;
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
                const QString from = fromSql[0];
                tr->keySql = QStringLiteral("SELECT %1.rowid FROM %2").arg(quoteName(src.alias), from);
                if (!where.isEmpty())
                    tr->keySql += QStringLiteral(" WHERE ") + where;
                if (!order.isEmpty())
                    tr->keySql += QStringLiteral(" ORDER BY ") + order;
                if (!limit.isEmpty())
                    tr->keySql += QStringLiteral(" LIMIT ") + limit;
                tr->rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3.rowid = ?%4")
                                 .arg(tr->selectListSql, from, quoteName(src.alias))
                                 .arg(m_params + 1);
            }
        }
        return out;
    }

    static bool hasAggregate(const Expr& e)
    {
        if (e.kind == Expr::Func) {
            const FuncSpec* f = findFunction(e.text);
            if (f && f->aggregate)
                return true;
        }
        if (e.kind == Expr::Subquery || e.kind == Expr::Exists)
            return false;
        for (const auto& a : e.args)
            if (a && hasAggregate(*a))
                return true;
        return false;
    }

    QString fromItem(const FromItem& f, Scope& sc)
    {
        switch (f.kind) {
        case FromItem::Table: {
            const TableInfo& t = baseTable(f.name);
            Source s;
            s.alias = f.alias.isEmpty() ? t.name : f.alias;
            s.table = t;
            s.base = true;
            s.sqlName = quoteName(t.name);
            sc.sources.push_back(s);
            return quoteName(t.name) + QStringLiteral(" AS ") + quoteName(s.alias);
        }
        case FromItem::Subquery: {
            Translation inner;
            const QString sql = select(*f.sub, sc.parent, &inner, nullptr);
            Source s;
            s.alias = f.alias.isEmpty() ? QStringLiteral("Query%1").arg(sc.sources.size() + 1) : f.alias;
            s.table.name = s.alias;
            for (const auto& c : inner.columns) {
                ColumnInfo ci;
                ci.name = c.name;
                ci.storedName = c.name;
                ci.kind = c.kind;
                ci.size = c.size;
                s.table.columns << ci;
            }
            sc.sources.push_back(s);
            return u'(' + sql + QStringLiteral(") AS ") + quoteName(s.alias);
        }
        case FromItem::Join: {
            const QString l = fromItem(*f.left, sc);
            const QString r = fromItem(*f.right, sc);
            if (f.joinType == QLatin1String("RIGHT"))
                fail(err::Unsupported, QStringLiteral("不支持 RIGHT JOIN，请交换两表改用 LEFT JOIN。"));
            return u'(' + l + u' ' + f.joinType + QStringLiteral(" JOIN ") + r + QStringLiteral(" ON ") + cond(*f.on, sc) + u')';
        }
        }
        return {};
    }

    QString insert(const Statement& st, Translation& tr)
    {
        const TableInfo& t = baseTable(st.table);
        tr.touchedTable = t.name;
        QList<const ColumnInfo*> targets;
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
            QList<ColumnKind> kinds;
            for (const auto* c : targets)
                kinds << c->kind;
            Translation inner;
            const QString body = select(*st.select, nullptr, &inner, &kinds);
            if (inner.columns.size() != targets.size())
                fail(err::SyntaxError, QStringLiteral("查询值的数目与目标字段中的数目不同。"));
            return out + body;
        }
        QStringList rows;
        Scope sc;
        for (const auto& row : st.values) {
            if (int(row.size()) != targets.size())
                fail(err::SyntaxError, QStringLiteral("查询值的数目与目标字段中的数目不同。"));
            QStringList vals;
            for (size_t i = 0; i < row.size(); ++i)
                vals << store(expr(*row[i], sc), targets[int(i)]->kind);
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
            sets << quoteName(t.columns[i].storedName) + QStringLiteral(" = ") + store(expr(*e, sc), t.columns[i].kind);
        }
        QString out = QStringLiteral("UPDATE %1 SET %2").arg(quoteName(t.name), sets.join(QStringLiteral(", ")));
        if (st.where)
            out += QStringLiteral(" WHERE ") + cond(*st.where, sc);
        return out;
    }

    QString columnSql(const ColumnDefAst& c)
    {
        const QString t = c.type;
        QString decl;
        bool text = false;
        bool autoNumber = false;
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
        if (text)
            out += QStringLiteral(" COLLATE NOCASE");
        if (c.primaryKey && !autoNumber)
            out += QStringLiteral(" UNIQUE");
        if (c.notNull)
            out += QStringLiteral(" NOT NULL");
        return out;
    }

    QString createTable(const Statement& st, Translation& tr)
    {
        tr.touchedTable = st.table;
        QStringList cols;
        for (const auto& c : st.columnDefs)
            cols << columnSql(c);
        return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(st.table), cols.join(QStringLiteral(", ")));
    }

    // ----- values written into a column

    QString storeConvert(const QString& sql, ColumnKind src, const QList<ColumnKind>* storeKinds, int position)
    {
        if (!storeKinds || position >= storeKinds->size())
            return sql;
        Out o;
        o.sql = sql;
        o.ty = tyOf(src);
        o.kind = src;
        o.column = true;
        return store(o, (*storeKinds)[position]);
    }

    // The SQL of a value stored into a column of this kind: literals are
    // checked now, everything else through the store functions, which refuse
    // a value that is not of the column's kind.
    QString store(const Out& o, ColumnKind target)
    {
        if (o.ty == Ty::Null)
            return QStringLiteral("NULL");
        switch (target) {
        case ColumnKind::DateText:
        case ColumnKind::DateTime:
            if (o.ty == Ty::Date)
                return o.sql;
            if (o.literal) {
                auto v = value::forColumn(target, o.ty == Ty::Number ? QVariant(o.sql.toDouble()) : QVariant(o.litText));
                if (!v)
                    fail(err::TypeMismatchCriteria, QStringLiteral("标准表达式中数据类型不匹配。"), value::vbText(o.litText));
                return v.value().isNull() ? QStringLiteral("NULL") : quoteText(v.value().toString());
            }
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
            if (o.ty == Ty::Bool || o.ty == Ty::Number)
                return o.sql;
            return QStringLiteral("jet_store_yesno(%1)").arg(o.sql);
        case ColumnKind::Text:
        case ColumnKind::LongText:
            if (o.ty == Ty::Date)
                return asText(o);
            if (o.ty == Ty::Number && !o.literal && !o.column)
                return QStringLiteral("jet_cstr(%1)").arg(o.sql);
            if (o.ty == Ty::Bool && !o.column)
                return QStringLiteral("jet_cstr(%1)").arg(o.sql);
            return o.sql;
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
        if (o.ty == Ty::Date)
            return QStringLiteral("jet_dtext(%1, %2)").arg(o.sql, dateTextCode(o.kind));
        return o.sql;
    }

    QString cond(const Expr& e, const Scope& sc) { return expr(e, sc).sql; }

    Out lit(Ty ty, const QString& sql)
    {
        Out o;
        o.ty = ty;
        o.sql = sql;
        o.literal = true;
        return o;
    }

    Out expr(const Expr& e, const Scope& sc)
    {
        switch (e.kind) {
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
        case Expr::Date: {
            auto d = value::toDate(QVariant(e.text));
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
            Out o = lit(Ty::Bool, e.text == QLatin1String("true") ? QStringLiteral("-1") : QStringLiteral("0"));
            o.literal = false;
            o.jetBool = true;
            return o;
        }
        case Expr::Param: {
            Out o;
            o.sql = QStringLiteral("?%1").arg(e.param);
            o.ty = Ty::Unknown;
            return o;
        }
        case Expr::Col: return column(e, sc);
        case Expr::Star: syntax(QStringLiteral("*"), e.pos);
        case Expr::Unary: {
            Out a = expr(*e.args[0], sc);
            Out o;
            if (e.text == QLatin1String("NOT")) {
                o.sql = QStringLiteral("(NOT %1)").arg(a.sql);
                o.ty = Ty::Bool;
            } else {
                o.sql = QStringLiteral("(-%1)").arg(a.sql);
                o.ty = Ty::Number;
            }
            return o;
        }
        case Expr::Binary: return binaryExpr(e, sc);
        case Expr::Func: return function(e, sc);
        case Expr::Subquery: {
            Translation inner;
            Out o;
            o.sql = u'(' + select(*e.sub, &sc, &inner, nullptr) + u')';
            o.ty = Ty::Unknown;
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
                    textItems = textItems || r.ty == Ty::Text;
                    items << (l.ty == Ty::Date ? asDate(r) : r.sql);
                }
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
            QString lhs = v.sql, a = lo.sql, b = hi.sql;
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
        const QStringList mdy = parts.value(0).split(u'/');
        if (mdy.size() != 3)
            return std::nullopt;
        const QDate d(mdy[2].toInt(), mdy[0].toInt(), mdy[1].toInt());
        if (!d.isValid())
            return std::nullopt;
        QTime time(0, 0);
        if (parts.size() > 1) {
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
        if (o.literal) {
            auto d = value::toDate(o.ty == Ty::Number ? QVariant(o.litText.toDouble()) : QVariant(o.litText));
            if (!d)
                fail(err::TypeMismatchCriteria, QStringLiteral("标准表达式中数据类型不匹配。"), o.litText);
            return quoteText(value::isoText(*d));
        }
        return QStringLiteral("jet_dtnorm(%1)").arg(o.sql);
    }

    Out column(const Expr& e, const Scope& sc)
    {
        for (const Scope* s = &sc; s; s = s->parent) {
            for (const auto& src : s->sources) {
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
        if (e.qualifier.isEmpty()) {
            for (const Scope* s = &sc; s; s = s->parent)
                for (const auto& a : s->aliases)
                    if (a.compare(e.text, Qt::CaseInsensitive) == 0) {
                        Out o;
                        o.sql = quoteName(a);
                        return o;
                    }
        }
        unknownName(e.qualifier.isEmpty() ? e.text : e.qualifier + u'.' + e.text);
    }

    QString orderTerm(const Expr& e, const Scope& sc, bool compound)
    {
        if (e.kind == Expr::Num)
            return e.text;
        if (compound && e.kind == Expr::Col && e.qualifier.isEmpty())
            return quoteName(e.text) + QStringLiteral(" COLLATE ZHCN");
        Out o = expr(e, sc);
        if (o.ty == Ty::Text || o.ty == Ty::Unknown)
            return o.sql + QStringLiteral(" COLLATE ZHCN");
        return o.sql;
    }

    Out binaryExpr(const Expr& e, const Scope& sc)
    {
        const QString& op = e.text;
        Out a = expr(*e.args[0], sc), b = expr(*e.args[1], sc);
        Out o;
        if (op == QLatin1String("AND") || op == QLatin1String("OR")) {
            o.sql = QStringLiteral("(%1 %2 %3)").arg(a.sql, op, b.sql);
            o.ty = Ty::Bool;
            return o;
        }
        if (op == QLatin1String("XOR")) {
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
                o.ty = (a.ty == Ty::Date && b.ty == Ty::Date) ? Ty::Number : Ty::Date;
                o.kind = ColumnKind::DateTime;
            } else {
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
            syntax(op, e.pos);
        return o;
    }

    // Arithmetic on a text reads it as a number, as Jet does.
    QString num(const Out& o)
    {
        if (o.ty == Ty::Number || o.ty == Ty::Null)
            return o.sql;
        return QStringLiteral("jet_num(%1)").arg(asText(o));
    }

    Out comparison(const QString& op, const Out& a, const Out& b)
    {
        Out o;
        o.ty = Ty::Bool;
        // Yes/no columns: any non-zero value is true.
        auto yesNo = [&](const Out& col, const Out& other) -> std::optional<QString> {
            if (!(col.column && col.kind == ColumnKind::YesNo && other.ty == Ty::Bool && !other.column))
                return std::nullopt;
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
        if (a.ty == Ty::Date || b.ty == Ty::Date) {
            o.sql = QStringLiteral("(%1 %2 %3)").arg(asDate(a), op, asDate(b));
            return o;
        }
        QString l = a.sql;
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
        const int n = int(e.args.size());
        if (n < f->minArgs || n > f->maxArgs)
            fail(err::SyntaxError, QStringLiteral("表达式中函数 '%1' 的参数数目错误。").arg(e.text));
        Out o;
        o.ty = f->result;
        const QString name = QLatin1String(f->jet);
        if (f->aggregate) {
            if (n == 1 && e.args[0]->kind == Expr::Star) {
                if (name != QLatin1String("count"))
                    syntax(e.text, e.pos);
                o.sql = QStringLiteral("count(*)");
                return o;
            }
            Out a = expr(*e.args[0], sc);
            QString arg = a.sql;
            if (name == QLatin1String("sum") || name == QLatin1String("avg"))
                arg = num(a);
            o.sql = QStringLiteral("%1(%2%3)").arg(QLatin1String(f->sql), e.distinct ? QStringLiteral("DISTINCT ") : QString(), arg);
            if (f->result == Ty::Unknown) {
                o.ty = a.ty;
                o.kind = a.kind;
            }
            return o;
        }
        std::vector<Out> args;
        for (const auto& a : e.args) {
            if (a->kind == Expr::Star)
                syntax(QStringLiteral("*"), a->pos);
            args.push_back(expr(*a, sc));
        }
        if (name == QLatin1String("iif")) {
            o.sql = QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(args[0].sql, args[1].sql, args[2].sql);
            o.ty = args[1].ty == args[2].ty || args[2].ty == Ty::Null ? args[1].ty
                   : args[1].ty == Ty::Null                            ? args[2].ty
                                                                       : Ty::Unknown;
            o.kind = args[1].ty == Ty::Date ? args[1].kind : args[2].kind;
            return o;
        }
        if (name == QLatin1String("nz")) {
            o.sql = QStringLiteral("coalesce(%1, %2)").arg(args[0].sql, n > 1 ? args[1].sql : QStringLiteral("''"));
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
        QStringList sqlArgs;
        for (const auto& a : args)
            sqlArgs << (f->textArgs ? asText(a) : a.sql);
        o.sql = QStringLiteral("%1(%2)").arg(QLatin1String(f->sql), sqlArgs.join(QStringLiteral(", ")));
        if (o.ty == Ty::Date)
            o.kind = ColumnKind::DateTime;
        return o;
    }

    const Catalog& m_cat;
    int m_params = 0;
};

} // namespace

Result<Translation> translate(const QString& jetSql, const Catalog& catalog)
{
    try {
        Lexer lx(jetSql, &catalog);
        Parser p(lx.run(), jetSql);
        Statement st = p.statement();
        Emitter em(catalog);
        return em.run(st, p.paramCount());
    } catch (const Failure& f) {
        return f.error;
    }
}

std::optional<ExcelTarget> excelTarget(const QString& jetSql)
{
    try {
        Lexer lx(jetSql, nullptr);
        const std::vector<Token> t = lx.run();
        auto word = [&](size_t i, const char* w) {
            return i < t.size() && t[i].type == Tok::Ident && !t[i].bracketed
                   && t[i].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
        };
        auto isExcel = [&](size_t i) {
            return i < t.size() && t[i].type == Tok::Ident && t[i].bracketed
                   && t[i].text.startsWith(QLatin1String("excel"), Qt::CaseInsensitive);
        };
        auto database = [](const QString& connect) {
            for (const QString& part : connect.split(u';')) {
                const QString p = part.trimmed();
                if (p.startsWith(QLatin1String("database="), Qt::CaseInsensitive))
                    return p.mid(9).trimmed();
            }
            return QString();
        };
        auto endOf = [&](size_t i) { return jetSql.indexOf(u']', t[i].pos) + 1; };
        ExcelTarget x;
        if (word(0, "insert") && word(1, "into") && t.size() > 5 && t[2].type == Tok::Ident && word(3, "in")
            && t[4].type == Tok::String && isExcel(5)) {
            x.workbook = database(t[5].text);
            x.sheet = t[2].text;
            if (x.sheet.endsWith(u'$'))
                x.sheet.chop(1);
            x.selectSql = jetSql.mid(endOf(5)).trimmed();
            x.append = true;
            return x;
        }
        for (size_t i = 0; i + 3 < t.size(); ++i) {
            if (!word(i, "into") || !isExcel(i + 1))
                continue;
            if (!(t[i + 2].type == Tok::Op && t[i + 2].text == QLatin1String(".") && t[i + 3].type == Tok::Ident))
                return std::nullopt;
            x.workbook = database(t[i + 1].text);
            x.sheet = t[i + 3].text;
            const qsizetype end = t[i + 3].bracketed ? endOf(i + 3) : t[i + 3].pos + t[i + 3].text.size();
            x.selectSql = (jetSql.left(t[i].pos) + u' ' + jetSql.mid(end)).trimmed();
            return x;
        }
    } catch (const Failure&) {
    }
    return std::nullopt;
}

Result<Criterion> parseCriterion(const QString& text)
{
    try {
        Lexer lx(text, nullptr);
        std::vector<Token> t = lx.run();
        size_t i = 0;
        if (t[i].type != Tok::Ident)
            syntax(text, 0);
        Criterion c;
        c.field = t[i++].text;
        auto word = [&](const char* w) {
            return t[i].type == Tok::Ident && !t[i].bracketed && t[i].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
        };
        if (t[i].type == Tok::Op && QStringList({"=", "<>", "<", ">", "<=", ">="}).contains(t[i].text)) {
            c.op = t[i++].text;
        } else if (word("like")) {
            c.op = QStringLiteral("like");
            ++i;
        } else if (word("not") && i + 1 < t.size() && t[i + 1].type == Tok::Ident
                   && t[i + 1].text.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0) {
            c.op = QStringLiteral("not like");
            i += 2;
        } else {
            syntax(text, t[i].pos);
        }
        bool negative = false;
        if (t[i].type == Tok::Op && t[i].text == QLatin1String("-")) {
            negative = true;
            ++i;
        }
        switch (t[i].type) {
        case Tok::String: c.value = t[i].text; break;
        case Tok::Number: c.value = (negative ? -1 : 1) * t[i].text.toDouble(); break;
        case Tok::Date: {
            auto d = value::toDate(QVariant(t[i].text));
            if (!d)
                syntax(text, t[i].pos);
            c.value = *d;
            break;
        }
        case Tok::Ident:
            if (t[i].text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
                c.value = QVariant();
                break;
            }
            [[fallthrough]];
        default:
            syntax(text, t[i].pos);
        }
        ++i;
        if (t[i].type != Tok::End)
            syntax(text, t[i].pos);
        return c;
    } catch (const Failure& f) {
        return Error::make(err::ArgumentWrongType, f.error.description, f.error.detail);
    }
}

} // namespace db::jet
