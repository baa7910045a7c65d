// The evaluator of the common formula subset.
#include "workbook/formula.h"
#include "workbook/numformat.h"
#include "workbook/workbook.h"

#include "text/clock.h"
#include "text/vbconv.h"
#include "text/vbdate.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <memory>
#include <vector>

namespace workbook::formula {

namespace {

struct Node {
    enum Kind { Num, Str, Bool, Err, Ref, NameRef, Func, Neg, Pct, Bin, Array, Missing };
    Kind kind = Missing;
    double num = 0;
    QString str;                 // string, function or name, operator
    bool b = false;
    ErrorValue err = ErrorValue::Value;
    Token ref;
    std::vector<std::unique_ptr<Node>> args;
    QList<QList<Value>> array;
};
using NodeP = std::unique_ptr<Node>;

class Parser {
public:
    explicit Parser(const QString& f)
    {
        for (Token& t : tokenize(f))
            if (t.kind != Token::Space)
                m_t.append(std::move(t));
    }
    NodeP parse()
    {
        NodeP n = comparison();
        if (m_i != m_t.size())
            m_ok = false;
        return m_ok ? std::move(n) : nullptr;
    }

private:
    QList<Token> m_t;
    qsizetype m_i = 0;
    bool m_ok = true;

    const Token* peek() const { return m_i < m_t.size() ? &m_t[m_i] : nullptr; }
    bool isOp(const char* op) const { const Token* t = peek(); return t && t->kind == Token::Op && t->text == QLatin1String(op); }
    NodeP bin(QString op, NodeP l, NodeP r)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Bin;
        n->str = std::move(op);
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return n;
    }
    NodeP comparison()
    {
        NodeP l = concat();
        while (m_ok) {
            const Token* t = peek();
            if (!t || t->kind != Token::Op || !QStringList{"=", "<>", "<", ">", "<=", ">="}.contains(t->text))
                break;
            QString op = t->text;
            ++m_i;
            l = bin(op, std::move(l), concat());
        }
        return l;
    }
    NodeP concat()
    {
        NodeP l = additive();
        while (m_ok && isOp("&")) {
            ++m_i;
            l = bin(QStringLiteral("&"), std::move(l), additive());
        }
        return l;
    }
    NodeP additive()
    {
        NodeP l = multiplicative();
        while (m_ok && (isOp("+") || isOp("-"))) {
            QString op = peek()->text;
            ++m_i;
            l = bin(op, std::move(l), multiplicative());
        }
        return l;
    }
    NodeP multiplicative()
    {
        NodeP l = power();
        while (m_ok && (isOp("*") || isOp("/"))) {
            QString op = peek()->text;
            ++m_i;
            l = bin(op, std::move(l), power());
        }
        return l;
    }
    NodeP power()
    {
        NodeP l = unary();
        while (m_ok && isOp("^")) {
            ++m_i;
            l = bin(QStringLiteral("^"), std::move(l), unary());
        }
        return l;
    }
    NodeP unary()
    {
        if (isOp("-") || isOp("+")) {
            bool neg = peek()->text == QLatin1String("-");
            ++m_i;
            NodeP inner = unary();
            if (!neg)
                return inner;
            auto n = std::make_unique<Node>();
            n->kind = Node::Neg;
            n->args.push_back(std::move(inner));
            return n;
        }
        NodeP p = primary();
        while (m_ok && isOp("%")) {
            ++m_i;
            auto n = std::make_unique<Node>();
            n->kind = Node::Pct;
            n->args.push_back(std::move(p));
            p = std::move(n);
        }
        return p;
    }
    NodeP primary()
    {
        const Token* t = peek();
        auto n = std::make_unique<Node>();
        if (!t) {
            m_ok = false;
            return n;
        }
        ++m_i;
        switch (t->kind) {
        case Token::Number:
            n->kind = Node::Num;
            n->num = t->text.toDouble(&m_ok);
            break;
        case Token::String:
            n->kind = Node::Str;
            n->str = t->text.mid(1, t->text.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
            break;
        case Token::Bool:
            n->kind = Node::Bool;
            n->b = t->text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
            break;
        case Token::Error:
            n->kind = Node::Err;
            n->err = parseErrorText(t->text).value_or(ErrorValue::Value);
            break;
        case Token::Ref:
            n->kind = Node::Ref;
            n->ref = *t;
            // A reference joined to another by ":" ("A1:INDEX(...)" is not supported; "A1:B2" comes as one token).
            break;
        case Token::Name:
            n->kind = Node::NameRef;
            n->str = t->text;
            break;
        case Token::Func: {
            n->kind = Node::Func;
            n->str = t->text.toUpper();
            if (n->str.startsWith(QLatin1String("_XLFN.")))
                n->str = n->str.mid(6);
            if (!peek() || peek()->kind != Token::Open) {
                m_ok = false;
                break;
            }
            ++m_i;
            if (peek() && peek()->kind == Token::Close) {
                ++m_i;
                break;
            }
            while (m_ok) {
                if (peek() && (peek()->kind == Token::Comma || peek()->kind == Token::Close)) {
                    n->args.push_back(std::make_unique<Node>());   // missing argument
                } else {
                    n->args.push_back(comparison());
                }
                if (peek() && peek()->kind == Token::Comma) {
                    ++m_i;
                    if (peek() && peek()->kind == Token::Close)
                        n->args.push_back(std::make_unique<Node>());
                    continue;
                }
                if (peek() && peek()->kind == Token::Close) {
                    ++m_i;
                    break;
                }
                m_ok = false;
            }
            break;
        }
        case Token::Open:
            n = comparison();
            if (!peek() || peek()->kind != Token::Close)
                m_ok = false;
            else
                ++m_i;
            break;
        case Token::ArrayOpen: {
            n->kind = Node::Array;
            QList<Value> row;
            while (m_ok) {
                const Token* a = peek();
                if (!a) {
                    m_ok = false;
                    break;
                }
                ++m_i;
                bool neg = false;
                if (a->kind == Token::Op && a->text == QLatin1String("-")) {
                    neg = true;
                    a = peek();
                    if (!a) {
                        m_ok = false;
                        break;
                    }
                    ++m_i;
                }
                if (a->kind == Token::Number)
                    row.append(neg ? -a->text.toDouble() : a->text.toDouble());
                else if (a->kind == Token::String)
                    row.append(a->text.mid(1, a->text.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\"")));
                else if (a->kind == Token::Bool)
                    row.append(a->text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
                else if (a->kind == Token::Error)
                    row.append(parseErrorText(a->text).value_or(ErrorValue::Value));
                else {
                    m_ok = false;
                    break;
                }
                const Token* sep = peek();
                if (!sep) {
                    m_ok = false;
                    break;
                }
                ++m_i;
                if (sep->kind == Token::Comma)
                    continue;
                n->array.append(row);
                row.clear();
                if (sep->kind == Token::Semicolon)
                    continue;
                if (sep->kind != Token::ArrayClose)
                    m_ok = false;
                break;
            }
            break;
        }
        default:
            m_ok = false;
        }
        return n;
    }
};

// A value during evaluation: a plain value, a reference to cells, or an array constant.
struct RangeRef {
    int sheet;
    CellRange range;
};
struct EV {
    Value v;
    std::optional<RangeRef> ref;
    std::shared_ptr<QList<QList<Value>>> array;
    EV() = default;
    EV(Value x) : v(std::move(x)) {}
};

struct Unsupported {};

class Evaluator;

struct RecalcState {
    Workbook* book = nullptr;
    QHash<quint64, int> status;   // per (sheet, cell): 1 in progress, 2 done
    int depth = 0;
    int unsupported = 0;
    QHash<QString, std::shared_ptr<Node>> parsed;
};

void recalcCell(RecalcState& s, int sheet, CellAddress a);

quint64 globalKey(int sheet, CellAddress a) { return (quint64(sheet) << 52) | (quint64(a.row) << 20) | quint64(a.col); }

class Evaluator {
public:
    Evaluator(const Workbook& book, int sheet, CellAddress at, RecalcState* state)
        : m_book(book), m_sheet(sheet), m_at(at), m_state(state) {}

    Value run(const Node& n)
    {
        EV r = eval(n);
        return scalar(r);
    }

private:
    const Workbook& m_book;
    int m_sheet;
    CellAddress m_at;
    RecalcState* m_state;

    Value cellValue(int sheet, CellAddress a);

    Value scalar(const EV& e)
    {
        if (e.array)
            return e.array->isEmpty() || e.array->first().isEmpty() ? Value{ErrorValue::Value} : e.array->first().first();
        if (!e.ref)
            return e.v;
        const CellRange& r = e.ref->range;
        if (r.first == r.last)
            return cellValue(e.ref->sheet, r.first);
        // Implicit intersection with the formula's own row or column.
        if (r.first.col == r.last.col && m_at.row >= r.first.row && m_at.row <= r.last.row)
            return cellValue(e.ref->sheet, {m_at.row, r.first.col});
        if (r.first.row == r.last.row && m_at.col >= r.first.col && m_at.col <= r.last.col)
            return cellValue(e.ref->sheet, {r.first.row, m_at.col});
        return ErrorValue::Value;
    }

    // Every value of an argument: the cells of a range (flag true) or the value itself.
    template <typename F>
    void forEach(const EV& e, F f)
    {
        if (e.array) {
            for (const auto& row : *e.array)
                for (const auto& v : row)
                    f(v, true);
            return;
        }
        if (!e.ref) {
            f(e.v, false);
            return;
        }
        const CellRange& r = e.ref->range;
        const Worksheet& ws = m_book.sheet(e.ref->sheet);
        // Only stored cells: walk the sheet's map within the range instead of every address.
        auto used = ws.usedRange();
        if (!used)
            return;
        int r1 = r.first.row, r2 = std::min(r.last.row, used->last.row);
        int c1 = r.first.col, c2 = std::min(r.last.col, used->last.col);
        for (int row = r1; row <= r2; ++row) {
            auto it = ws.cells().lower_bound(cellKey(row, c1));
            auto end = ws.cells().upper_bound(cellKey(row, c2));
            for (; it != end; ++it)
                f(cellValue(e.ref->sheet, keyAddress(it->first)), true);
        }
    }

    static std::optional<double> textNumber(const QString& s)
    {
        if (auto d = text::parseNumber(s))
            return d;
        if (auto dt = text::parseDate(s))
            return text::toOleDate(*dt);
        return std::nullopt;
    }

    static std::variant<double, ErrorValue> toNumber(const Value& v)
    {
        if (const double* d = std::get_if<double>(&v))
            return *d;
        if (const bool* b = std::get_if<bool>(&v))
            return *b ? 1.0 : 0.0;
        if (const QString* s = std::get_if<QString>(&v)) {
            if (s->isEmpty())
                return ErrorValue::Value;
            if (auto d = textNumber(*s))
                return *d;
            return ErrorValue::Value;
        }
        if (const ErrorValue* e = std::get_if<ErrorValue>(&v))
            return *e;
        return 0.0;
    }

    static QString toText(const Value& v)
    {
        if (const double* d = std::get_if<double>(&v))
            return text::numberText(*d);
        if (const bool* b = std::get_if<bool>(&v))
            return *b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (const QString* s = std::get_if<QString>(&v))
            return *s;
        return {};
    }

    static std::variant<bool, ErrorValue> toBool(const Value& v)
    {
        if (const bool* b = std::get_if<bool>(&v))
            return *b;
        if (const double* d = std::get_if<double>(&v))
            return *d != 0;
        if (const QString* s = std::get_if<QString>(&v)) {
            if (s->compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                return true;
            if (s->compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                return false;
            return ErrorValue::Value;
        }
        if (const ErrorValue* e = std::get_if<ErrorValue>(&v))
            return *e;
        return false;
    }

    // Excel's ordering: numbers < texts < booleans; texts without regard to case.
    static int compare(const Value& a, const Value& b)
    {
        auto rank = [](const Value& v) { return isNumber(v) || isEmpty(v) ? 0 : isString(v) ? 1 : 2; };
        Value x = a, y = b;
        if (isEmpty(x))
            x = isString(y) ? Value{QString()} : isBool(y) ? Value{false} : Value{0.0};
        if (isEmpty(y))
            y = isString(x) ? Value{QString()} : isBool(x) ? Value{false} : Value{0.0};
        int rx = rank(x), ry = rank(y);
        if (rx != ry)
            return rx < ry ? -1 : 1;
        if (rx == 0) {
            double p = std::get<double>(x), q = std::get<double>(y);
            return p < q ? -1 : p > q ? 1 : 0;
        }
        if (rx == 1)
            return std::get<QString>(x).compare(std::get<QString>(y), Qt::CaseInsensitive) < 0 ? -1
                   : std::get<QString>(x).compare(std::get<QString>(y), Qt::CaseInsensitive) > 0 ? 1 : 0;
        bool p = std::get<bool>(x), q = std::get<bool>(y);
        return p == q ? 0 : (p ? 1 : -1);
    }

    Value num(double d)
    {
        if (!std::isfinite(d))
            return ErrorValue::Num;
        return d;
    }

    EV eval(const Node& n);
    Value binary(const QString& op, const Value& a, const Value& b);
    EV call(const Node& n);
    bool matchesCriterion(const Value& v, const Value& crit);
};

Value Evaluator::cellValue(int sheet, CellAddress a)
{
    const Worksheet& ws = m_book.sheet(sheet);
    const Cell* c = ws.cell(a);
    if (!c)
        return {};
    if (c->hasFormula() && m_state) {
        quint64 k = globalKey(sheet, a);
        int st = m_state->status.value(k);
        if (st == 0 && m_state->depth < 1500) {
            recalcCell(*m_state, sheet, a);
            c = m_state->book->sheet(sheet).cell(a);
        }
    }
    return c ? c->value : Value{};
}

EV Evaluator::eval(const Node& n)
{
    switch (n.kind) {
    case Node::Num: return Value{n.num};
    case Node::Str: return Value{n.str};
    case Node::Bool: return Value{n.b};
    case Node::Err: return Value{n.err};
    case Node::Missing: return Value{};
    case Node::Array: {
        EV e;
        e.array = std::make_shared<QList<QList<Value>>>(n.array);
        return e;
    }
    case Node::Ref: {
        int sheet = m_sheet;
        if (n.ref.hasSheet) {
            if (n.ref.sheet.startsWith(u'['))
                throw Unsupported{};
            sheet = m_book.sheetIndex(n.ref.sheet);
            if (sheet < 0)
                return Value{ErrorValue::Ref};
        }
        EV e;
        e.ref = RangeRef{sheet, n.ref.range};
        return e;
    }
    case Node::NameRef: {
        for (const DefinedName& d : m_book.names()) {
            if (d.name.compare(n.str, Qt::CaseInsensitive) != 0 || (d.localSheet >= 0 && d.localSheet != m_sheet))
                continue;
            QList<Token> toks = tokenize(d.value);
            if (toks.size() == 1 && toks[0].kind == Token::Ref && toks[0].hasSheet) {
                int sheet = m_book.sheetIndex(toks[0].sheet);
                if (sheet < 0)
                    return Value{ErrorValue::Ref};
                EV e;
                e.ref = RangeRef{sheet, toks[0].range};
                return e;
            }
            throw Unsupported{};
        }
        return Value{ErrorValue::Name};
    }
    case Node::Neg: {
        auto d = toNumber(scalar(eval(*n.args[0])));
        if (auto e = std::get_if<ErrorValue>(&d))
            return Value{*e};
        return Value{-std::get<double>(d)};
    }
    case Node::Pct: {
        auto d = toNumber(scalar(eval(*n.args[0])));
        if (auto e = std::get_if<ErrorValue>(&d))
            return Value{*e};
        return Value{std::get<double>(d) / 100};
    }
    case Node::Bin:
        return binary(n.str, scalar(eval(*n.args[0])), scalar(eval(*n.args[1])));
    case Node::Func:
        return call(n);
    }
    return Value{};
}

Value Evaluator::binary(const QString& op, const Value& a, const Value& b)
{
    if (const ErrorValue* e = std::get_if<ErrorValue>(&a))
        return *e;
    if (const ErrorValue* e = std::get_if<ErrorValue>(&b))
        return *e;
    if (op == QLatin1String("&"))
        return toText(a) + toText(b);
    if (op == QLatin1String("=")) return compare(a, b) == 0;
    if (op == QLatin1String("<>")) return compare(a, b) != 0;
    if (op == QLatin1String("<")) return compare(a, b) < 0;
    if (op == QLatin1String(">")) return compare(a, b) > 0;
    if (op == QLatin1String("<=")) return compare(a, b) <= 0;
    if (op == QLatin1String(">=")) return compare(a, b) >= 0;
    auto x = toNumber(isString(a) && std::get<QString>(a).isEmpty() ? Value{} : a);
    auto y = toNumber(isString(b) && std::get<QString>(b).isEmpty() ? Value{} : b);
    if (auto e = std::get_if<ErrorValue>(&x))
        return *e;
    if (auto e = std::get_if<ErrorValue>(&y))
        return *e;
    double p = std::get<double>(x), q = std::get<double>(y);
    if (op == QLatin1String("+")) return num(p + q);
    if (op == QLatin1String("-")) return num(p - q);
    if (op == QLatin1String("*")) return num(p * q);
    if (op == QLatin1String("/")) return q == 0 ? Value{ErrorValue::Div0} : num(p / q);
    if (op == QLatin1String("^")) {
        if (p == 0 && q == 0)
            return ErrorValue::Num;
        return num(std::pow(p, q));
    }
    return ErrorValue::Value;
}

bool Evaluator::matchesCriterion(const Value& v, const Value& crit)
{
    QString c = toText(crit);
    QString op;
    for (const char* o : {"<=", ">=", "<>", "<", ">", "="}) {
        if (c.startsWith(QLatin1String(o))) {
            op = QLatin1String(o);
            c = c.mid(op.size());
            break;
        }
    }
    if (isNumber(crit) && op.isEmpty())
        return isNumber(v) && std::get<double>(v) == std::get<double>(crit);
    auto target = textNumber(c);
    if (target && !c.isEmpty()) {
        if (!isNumber(v)) {
            if (!isString(v))
                return op == QLatin1String("<>");
            auto tv = textNumber(std::get<QString>(v));
            if (!tv || !op.isEmpty())
                return op == QLatin1String("<>");
            return *tv == *target;
        }
        double d = std::get<double>(v);
        if (op.isEmpty() || op == QLatin1String("=")) return d == *target;
        if (op == QLatin1String("<>")) return d != *target;
        if (op == QLatin1String("<")) return d < *target;
        if (op == QLatin1String(">")) return d > *target;
        if (op == QLatin1String("<=")) return d <= *target;
        return d >= *target;
    }
    QString s = isEmpty(v) ? QString() : toText(v);
    if (op == QLatin1String("<") || op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
        if (!isString(v))
            return false;
        int r = s.compare(c, Qt::CaseInsensitive);
        return op == QLatin1String("<") ? r < 0 : op == QLatin1String(">") ? r > 0 : op == QLatin1String("<=") ? r <= 0 : r >= 0;
    }
    bool eq;
    if (c.contains(u'*') || c.contains(u'?')) {
        QString pattern;
        for (qsizetype i = 0; i < c.size(); ++i) {
            if (c[i] == u'~' && i + 1 < c.size()) {
                pattern += QRegularExpression::escape(QString(c[++i]));
            } else if (c[i] == u'*') {
                pattern += QLatin1String(".*");
            } else if (c[i] == u'?') {
                pattern += u'.';
            } else {
                pattern += QRegularExpression::escape(QString(c[i]));
            }
        }
        QRegularExpression re(QRegularExpression::anchoredPattern(pattern), QRegularExpression::CaseInsensitiveOption);
        eq = isString(v) && re.match(s).hasMatch();
    } else {
        eq = (isString(v) || isEmpty(v)) && s.compare(c, Qt::CaseInsensitive) == 0;
    }
    return op == QLatin1String("<>") ? !eq : eq;
}

double roundHalfAway(double x, int digits)
{
    double scale = std::pow(10.0, digits);
    double y = x * scale;
    // 15 significant digits first, so 2.675 rounds as typed.
    y = QString::number(y, 'g', 15).toDouble();
    double r = std::floor(std::fabs(y) + 0.5);
    return std::copysign(r, x) / scale;
}

EV Evaluator::call(const Node& n)
{
    const QString& f = n.str;
    const auto& a = n.args;
    auto argc = a.size();
    auto need = [&](size_t lo, size_t hi) {
        if (argc < lo || argc > hi)
            throw Unsupported{};   // a count Excel itself would refuse: leave the cached value
    };
    auto numArg = [&](size_t i, double def = 0) -> std::variant<double, ErrorValue> {
        if (i >= argc || a[i]->kind == Node::Missing)
            return def;
        return toNumber(scalar(eval(*a[i])));
    };
    auto textArg = [&](size_t i) -> std::variant<QString, ErrorValue> {
        Value v = scalar(eval(*a[i]));
        if (auto e = std::get_if<ErrorValue>(&v))
            return *e;
        return toText(v);
    };
#define NUM(var, i, def)                                           \
    double var;                                                    \
    {                                                              \
        auto t_ = numArg(i, def);                                  \
        if (auto e_ = std::get_if<ErrorValue>(&t_))                \
            return Value{*e_};                                     \
        var = std::get<double>(t_);                                \
    }
#define TEXT(var, i)                                               \
    QString var;                                                   \
    {                                                              \
        auto t_ = textArg(i);                                      \
        if (auto e_ = std::get_if<ErrorValue>(&t_))                \
            return Value{*e_};                                     \
        var = std::get<QString>(t_);                               \
    }

    if (f == QLatin1String("SUM") || f == QLatin1String("AVERAGE") || f == QLatin1String("MIN")
        || f == QLatin1String("MAX") || f == QLatin1String("COUNT") || f == QLatin1String("COUNTA")) {
        need(1, 255);
        double sum = 0, mn = 0, mx = 0;
        int count = 0, counta = 0;
        std::optional<ErrorValue> error;
        bool countOnly = f == QLatin1String("COUNT") || f == QLatin1String("COUNTA");
        for (const auto& arg : a) {
            if (arg->kind == Node::Missing) {
                if (f == QLatin1String("COUNTA"))
                    ++counta;
                continue;
            }
            EV e = eval(*arg);
            forEach(e, [&](const Value& v, bool inRange) {
                if (!isEmpty(v))
                    ++counta;
                std::optional<double> d;
                if (const double* x = std::get_if<double>(&v))
                    d = *x;
                else if (!inRange) {
                    auto t = toNumber(v);
                    if (auto x2 = std::get_if<double>(&t))
                        d = *x2;
                    else if (!countOnly && !error)
                        error = std::get<ErrorValue>(t);
                } else if (const ErrorValue* ev = std::get_if<ErrorValue>(&v); ev && !countOnly && !error)
                    error = *ev;
                if (!d)
                    return;
                if (count == 0)
                    mn = mx = *d;
                mn = std::min(mn, *d);
                mx = std::max(mx, *d);
                sum += *d;
                ++count;
            });
        }
        if (f == QLatin1String("COUNT")) return Value{double(count)};
        if (f == QLatin1String("COUNTA")) return Value{double(counta)};
        if (error) return Value{*error};
        if (f == QLatin1String("SUM")) return num(sum);
        if (f == QLatin1String("AVERAGE")) return count ? num(sum / count) : Value{ErrorValue::Div0};
        if (f == QLatin1String("MIN")) return Value{count ? mn : 0.0};
        return Value{count ? mx : 0.0};
    }
    if (f == QLatin1String("ROUND") || f == QLatin1String("ROUNDUP") || f == QLatin1String("ROUNDDOWN")) {
        need(2, 2);
        NUM(x, 0, 0);
        NUM(d, 1, 0);
        int digits = int(std::trunc(d));
        if (f == QLatin1String("ROUND"))
            return num(roundHalfAway(x, digits));
        double scale = std::pow(10.0, digits);
        double y = QString::number(x * scale, 'g', 15).toDouble();
        double r = f == QLatin1String("ROUNDUP") ? std::ceil(std::fabs(y)) : std::floor(std::fabs(y));
        return num(std::copysign(r, x) / scale);
    }
    if (f == QLatin1String("INT")) {
        need(1, 1);
        NUM(x, 0, 0);
        return num(std::floor(x));
    }
    if (f == QLatin1String("ABS")) {
        need(1, 1);
        NUM(x, 0, 0);
        return num(std::fabs(x));
    }
    if (f == QLatin1String("IF")) {
        need(1, 3);
        auto c = toBool(scalar(eval(*a[0])));
        if (auto e = std::get_if<ErrorValue>(&c))
            return Value{*e};
        if (std::get<bool>(c))
            return argc >= 2 ? (a[1]->kind == Node::Missing ? EV{Value{0.0}} : eval(*a[1])) : EV{Value{true}};
        if (argc < 3)
            return Value{false};
        return a[2]->kind == Node::Missing ? EV{Value{0.0}} : eval(*a[2]);
    }
    if (f == QLatin1String("AND") || f == QLatin1String("OR")) {
        need(1, 255);
        bool isAnd = f == QLatin1String("AND");
        bool result = isAnd, any = false;
        std::optional<ErrorValue> error;
        for (const auto& arg : a) {
            EV e = eval(*arg);
            forEach(e, [&](const Value& v, bool inRange) {
                if (error)
                    return;
                if (inRange && (isString(v) || isEmpty(v)))
                    return;
                auto b = toBool(v);
                if (auto ev = std::get_if<ErrorValue>(&b)) {
                    error = *ev;
                    return;
                }
                any = true;
                result = isAnd ? (result && std::get<bool>(b)) : (result || std::get<bool>(b));
            });
        }
        if (error)
            return Value{*error};
        if (!any)
            return Value{ErrorValue::Value};
        return Value{result};
    }
    if (f == QLatin1String("NOT")) {
        need(1, 1);
        auto b = toBool(scalar(eval(*a[0])));
        if (auto e = std::get_if<ErrorValue>(&b))
            return Value{*e};
        return Value{!std::get<bool>(b)};
    }
    if (f == QLatin1String("TEXT")) {
        need(2, 2);
        Value v = scalar(eval(*a[0]));
        if (auto e = std::get_if<ErrorValue>(&v))
            return Value{*e};
        TEXT(code, 1);
        if (const QString* s = std::get_if<QString>(&v))
            if (auto d = textNumber(*s))
                v = *d;
        auto fmt = NumberFormat::parse(code);
        if (!fmt)
            return Value{ErrorValue::Value};
        return Value{fmt->format(v).text};
    }
    if (f == QLatin1String("LEFT") || f == QLatin1String("RIGHT")) {
        need(1, 2);
        TEXT(s, 0);
        NUM(k, 1, 1);
        if (k < 0)
            return Value{ErrorValue::Value};
        qsizetype len = qsizetype(std::min<double>(k, double(s.size())));
        return Value{f == QLatin1String("LEFT") ? s.left(len) : s.right(len)};
    }
    if (f == QLatin1String("MID")) {
        need(3, 3);
        TEXT(s, 0);
        NUM(start, 1, 1);
        NUM(k, 2, 0);
        if (start < 1 || k < 0)
            return Value{ErrorValue::Value};
        if (start > s.size())
            return Value{QString()};
        return Value{s.mid(qsizetype(start) - 1, qsizetype(std::min<double>(k, double(s.size()))))};
    }
    if (f == QLatin1String("LEN")) {
        need(1, 1);
        TEXT(s, 0);
        return Value{double(s.size())};
    }
    if (f == QLatin1String("CONCATENATE")) {
        need(1, 255);
        QString out;
        for (size_t i = 0; i < argc; ++i) {
            TEXT(s, i);
            out += s;
        }
        return Value{out};
    }
    if (f == QLatin1String("SUMIF")) {
        need(2, 3);
        EV range = eval(*a[0]);
        Value crit = scalar(eval(*a[1]));
        if (!range.ref)
            return Value{ErrorValue::Value};
        RangeRef sumRef = *range.ref;
        if (argc == 3) {
            EV s = eval(*a[2]);
            if (!s.ref)
                return Value{ErrorValue::Value};
            // The sum range takes the criteria range's shape from its top-left cell.
            sumRef = {s.ref->sheet, {s.ref->range.first,
                                     {s.ref->range.first.row + range.ref->range.rowCount() - 1,
                                      s.ref->range.first.col + range.ref->range.colCount() - 1}}};
        }
        double sum = 0;
        const CellRange& r = range.ref->range;
        auto used = m_book.sheet(range.ref->sheet).usedRange();
        if (!used)
            return Value{0.0};
        for (int row = r.first.row; row <= std::min(r.last.row, used->last.row); ++row)
            for (int col = r.first.col; col <= std::min(r.last.col, used->last.col); ++col) {
                if (!matchesCriterion(cellValue(range.ref->sheet, {row, col}), crit))
                    continue;
                Value v = cellValue(sumRef.sheet, {sumRef.range.first.row + row - r.first.row,
                                                   sumRef.range.first.col + col - r.first.col});
                if (const double* d = std::get_if<double>(&v))
                    sum += *d;
                else if (const ErrorValue* e = std::get_if<ErrorValue>(&v))
                    return Value{*e};
            }
        return num(sum);
    }
    if (f == QLatin1String("VLOOKUP")) {
        need(3, 4);
        Value key = scalar(eval(*a[0]));
        if (auto e = std::get_if<ErrorValue>(&key))
            return Value{*e};
        EV table = eval(*a[1]);
        NUM(colf, 2, 1);
        bool approximate = true;
        if (argc == 4 && a[3]->kind != Node::Missing) {
            auto b = toBool(scalar(eval(*a[3])));
            if (auto e = std::get_if<ErrorValue>(&b))
                return Value{*e};
            approximate = std::get<bool>(b);
        }
        int col = int(colf);
        QList<QList<Value>> rows;
        if (table.array) {
            rows = *table.array;
        } else if (table.ref) {
            CellRange r = table.ref->range;
            auto used = m_book.sheet(table.ref->sheet).usedRange();
            int lastRow = used ? std::min(r.last.row, used->last.row) : r.first.row - 1;
            for (int row = r.first.row; row <= lastRow; ++row) {
                QList<Value> line;
                line.append(cellValue(table.ref->sheet, {row, r.first.col}));
                rows.append(line);
            }
            if (col < 1 || col > r.colCount())
                return Value{col < 1 ? ErrorValue::Value : ErrorValue::Ref};
            auto pick = [&](int k) { return cellValue(table.ref->sheet, {r.first.row + k, r.first.col + col - 1}); };
            int found = -1;
            for (int k = 0; k < rows.size(); ++k) {
                int c = compare(rows[k][0], key);
                if (!approximate) {
                    if (c == 0 && !isEmpty(rows[k][0])) {
                        found = k;
                        break;
                    }
                } else {
                    if (isEmpty(rows[k][0]))
                        continue;
                    bool sameKind = (isNumber(rows[k][0]) && isNumber(key)) || (isString(rows[k][0]) && isString(key))
                                    || (isBool(rows[k][0]) && isBool(key));
                    if (!sameKind)
                        continue;
                    if (c <= 0)
                        found = k;
                    else
                        break;
                }
            }
            if (found < 0)
                return Value{ErrorValue::NA};
            return pick(found);
        } else {
            return Value{ErrorValue::Value};
        }
        // Array constant table.
        if (col < 1 || rows.isEmpty() || col > rows[0].size())
            return Value{ErrorValue::Ref};
        int found = -1;
        for (int k = 0; k < rows.size(); ++k) {
            int c = compare(rows[k][0], key);
            if (!approximate ? c == 0 : c <= 0)
                found = k;
            if (!approximate && c == 0)
                break;
            if (approximate && c > 0)
                break;
        }
        if (found < 0)
            return Value{ErrorValue::NA};
        return rows[found].value(col - 1);
    }
    if (f == QLatin1String("TODAY") || f == QLatin1String("NOW")) {
        need(0, 0);
        QDateTime now = text::clock::now();
        if (f == QLatin1String("TODAY"))
            now = QDateTime(now.date(), QTime(0, 0));
        return Value{text::toOleDate(now)};
    }
    if (f == QLatin1String("DATE")) {
        need(3, 3);
        NUM(y, 0, 0);
        NUM(m, 1, 0);
        NUM(d, 2, 0);
        int year = int(std::trunc(y));
        if (year >= 0 && year < 1900)
            year += 1900;
        if (year < 1900 || year > 9999)
            return Value{ErrorValue::Num};
        QDate date = QDate(year, 1, 1).addMonths(int(std::trunc(m)) - 1).addDays(qint64(std::trunc(d)) - 1);
        double serial = text::toOleDate(QDateTime(date, QTime(0, 0)));
        if (serial < 1)
            return Value{ErrorValue::Num};
        return Value{serial};
    }
    if (f == QLatin1String("YEAR") || f == QLatin1String("MONTH") || f == QLatin1String("DAY")) {
        need(1, 1);
        NUM(x, 0, 0);
        if (x < 0)
            return Value{ErrorValue::Num};
        double days = std::floor(x);
        int y, m, d;
        if (days == 60) {
            y = 1900, m = 2, d = 29;
        } else if (days == 0) {
            y = 1900, m = 1, d = 0;
        } else {
            QDate date = text::fromOleDate(days < 60 ? days + 1 : days).date();
            y = date.year(), m = date.month(), d = date.day();
        }
        return Value{double(f == QLatin1String("YEAR") ? y : f == QLatin1String("MONTH") ? m : d)};
    }
#undef NUM
#undef TEXT
    throw Unsupported{};
}

std::shared_ptr<Node> parsedFormula(RecalcState* state, const QString& text)
{
    if (state) {
        auto it = state->parsed.constFind(text);
        if (it != state->parsed.constEnd())
            return it.value();
    }
    Parser p(text);
    std::shared_ptr<Node> n(p.parse().release());
    if (state)
        state->parsed.insert(text, n);
    return n;
}

void recalcCell(RecalcState& s, int sheet, CellAddress a)
{
    Worksheet& ws = s.book->sheet(sheet);
    Cell* c = &ws.cellAt(a.row, a.col);
    quint64 k = globalKey(sheet, a);
    if (s.status.value(k))
        return;   // done, or in progress (a circular reference keeps the value it had)
    s.status.insert(k, 1);
    ++s.depth;
    bool unsupported = !c->arrayRange.isEmpty();
    Value result;
    if (!unsupported) {
        std::shared_ptr<Node> n = parsedFormula(&s, c->formula);
        if (!n) {
            unsupported = true;
        } else {
            try {
                result = Evaluator(*s.book, sheet, a, &s).run(*n);
            } catch (const Unsupported&) {
                unsupported = true;
            }
        }
    }
    --s.depth;
    c = &ws.cellAt(a.row, a.col);
    c->formulaUnsupported = unsupported;
    if (unsupported)
        ++s.unsupported;
    else
        c->value = isEmpty(result) ? Value{0.0} : result;
    s.status.insert(k, 2);
}

} // namespace

Value evaluate(const Workbook& book, int sheet, CellAddress at, const QString& formula, bool* unsupported)
{
    if (unsupported)
        *unsupported = false;
    std::shared_ptr<Node> n = parsedFormula(nullptr, formula.startsWith(u'=') ? formula.mid(1) : formula);
    try {
        if (!n)
            throw Unsupported{};
        Value v = Evaluator(book, sheet, at, nullptr).run(*n);
        return isEmpty(v) ? Value{0.0} : v;
    } catch (const Unsupported&) {
        if (unsupported)
            *unsupported = true;
        return ErrorValue::Name;
    }
}

int recalculate(Workbook& book)
{
    RecalcState s;
    s.book = &book;
    for (int i = 0; i < book.sheetCount(); ++i) {
        QList<CellAddress> formulas;
        for (const auto& [k, c] : book.sheet(i).cells())
            if (c.hasFormula())
                formulas.append(keyAddress(k));
        for (CellAddress a : formulas)
            recalcCell(s, i, a);
    }
    return s.unsupported;
}

const QStringList& supportedFunctions()
{
    static const QStringList names = {
        QStringLiteral("SUM"), QStringLiteral("AVERAGE"), QStringLiteral("MIN"), QStringLiteral("MAX"),
        QStringLiteral("COUNT"), QStringLiteral("COUNTA"), QStringLiteral("ROUND"), QStringLiteral("ROUNDUP"),
        QStringLiteral("ROUNDDOWN"), QStringLiteral("INT"), QStringLiteral("ABS"), QStringLiteral("IF"),
        QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("TEXT"),
        QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("MID"), QStringLiteral("LEN"),
        QStringLiteral("CONCATENATE"), QStringLiteral("SUMIF"), QStringLiteral("VLOOKUP"), QStringLiteral("TODAY"),
        QStringLiteral("NOW"), QStringLiteral("DATE"), QStringLiteral("YEAR"), QStringLiteral("MONTH"),
        QStringLiteral("DAY"),
    };
    return names;
}

} // namespace workbook::formula
