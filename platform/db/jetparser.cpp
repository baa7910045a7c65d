#include "platform/db/jetparser.h"

namespace db::jet::syntax {

namespace {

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
        Nesting n(*this, peek().pos);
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
        Nesting n(*this, peek().pos);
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

    // One more level of nesting for as long as it lives.
    class Nesting {
    public:
        Nesting(Parser& p, int pos) : m_p(p)
        {
            if (++m_p.m_nesting > kMaxNesting)
                m_p.tooDeep(pos);
        }
        ~Nesting() { --m_p.m_nesting; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
    private:
        Parser& m_p;
    };

    [[noreturn]] void tooDeep(int pos)
    {
        fail(err::SyntaxError,
             QStringLiteral("语法错误 (表达式嵌套太深) 在查询表达式 '%1' 中。").arg(m_sql.mid(pos).left(40)),
             QStringLiteral("位置 %1").arg(pos + 1));
    }

    // The node's height from its operands, within the bound.
    ExprP sealed(ExprP e)
    {
        int h = 0;
        for (const auto& a : e->args)
            h = std::max(h, a->height);
        e->height = h + 1;
        if (e->height > kMaxHeight)
            tooDeep(e->pos);
        return e;
    }

    ExprP expression()
    {
        Nesting n(*this, peek().pos);
        return orExpr();
    }

    ExprP binary(const QString& op, ExprP a, ExprP b, int pos)
    {
        auto e = std::make_shared<Expr>();
        e->kind = Expr::Binary;
        e->text = op;
        e->pos = pos;
        e->args = {std::move(a), std::move(b)};
        return sealed(e);
    }

    // Terms joined by AND or OR: one node with every term, so that a long
    // chain is as shallow as one comparison.
    ExprP chain(const QString& op, ExprP e, ExprP term, int pos, bool* open)
    {
        if (*open) {
            e->height = std::max(e->height, term->height + 1);
            e->args.push_back(std::move(term));
            return e;
        }
        *open = true;
        return binary(op, std::move(e), std::move(term), pos);
    }

    ExprP orExpr()
    {
        ExprP e = andExpr();
        bool open = false;
        for (;;) {
            const int pos = peek().pos;
            if (acceptWord("or")) {
                e = chain(QStringLiteral("OR"), e, andExpr(), pos, &open);
            } else if (acceptWord("xor")) {
                e = binary(QStringLiteral("XOR"), e, andExpr(), pos);
                open = false;
            } else {
                return e;
            }
        }
    }

    ExprP andExpr()
    {
        ExprP e = notExpr();
        bool open = false;
        while (isWord("and")) {
            const int pos = next().pos;
            e = chain(QStringLiteral("AND"), e, notExpr(), pos, &open);
        }
        return e;
    }

    ExprP notExpr()
    {
        if (isWord("not")) {
            Nesting n(*this, peek().pos);
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Unary;
            e->text = QStringLiteral("NOT");
            e->pos = next().pos;
            e->args = {notExpr()};
            return sealed(e);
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
            return sealed(e);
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
            return sealed(e);
        }
        if (acceptWord("between")) {
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Between;
            e->negated = neg;
            e->pos = pos;
            ExprP lo = concat();
            expectWord("and");
            e->args = {left, lo, concat()};
            return sealed(e);
        }
        if (acceptWord("is")) {
            auto e = std::make_shared<Expr>();
            e->kind = Expr::IsNull;
            e->pos = pos;
            e->negated = acceptWord("not");
            expectWord("null");
            e->args = {left};
            return sealed(e);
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
            Nesting n(*this, peek().pos);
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
            return sealed(e);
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
                return sealed(e);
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
                syntaxError(c.text, c.pos);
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
            syntaxError(t.text, t.pos);
        if (isOp(".")) {   // [Excel ...].[Sheet1] or owner.table
            next();
            const Token u = next();
            if (u.type != Tok::Ident)
                syntaxError(u.text, u.pos);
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
        syntaxError(t.type == Tok::End ? m_sql.trimmed() : m_sql.mid(t.pos).left(40), t.pos);
    }

    std::vector<Token> m_t;
    size_t m_i = 0;
    const QString& m_sql;
    int m_params = 0;
    int m_nesting = 0;
};

} // namespace

Parsed parse(std::vector<Token> tokens, const QString& sql)
{
    Parser p(std::move(tokens), sql);
    Parsed out;
    out.statement = p.statement();
    out.parameterCount = p.paramCount();
    return out;
}

} // namespace db::jet::syntax
