// The evaluator of the common spreadsheet functions and the recalculation of a workbook.
#include "platform/workbook/formula.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/numformat.h"
#include "platform/workbook/workbook.h"

#include "platform/text/clock.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace workbook::formula {

namespace {

// Parentheses and function calls inside one another, and operators chained in one
// formula: a formula beyond either is refused with #VALUE! instead of being walked.
constexpr int kMaxNesting = 100;
// The height also bounds recursion that no loop replaces: a Node frees its children from its own
// destructor, and a run of percent signs is evaluated level by level. A sum such as A1+A2+A3 grows
// one level with each operator.
constexpr int kMaxHeight = 4100;   // a formula of 8,192 characters holds no more
// Operators inside SUMPRODUCT work on whole arrays, one level at a time.
constexpr int kMaxArrayHeight = 200;
// Elements of one array an expression may build (SUMPRODUCT over whole columns).
constexpr qsizetype kMaxArray = 4'000'000;

// This one list feeds the Fn enumeration and the name table. A new function needs its name here
// and a case in call(). With the name alone it is refused as unsupported by the throw at the end
// of call(), although supportedFunctions() already lists it.
#define VELK_FORMULA_FUNCTIONS(X)                                                                                   \
    X(SUM) X(PRODUCT) X(SUMPRODUCT) X(SUMSQ) X(MOD) X(SQRT) X(POWER) X(EXP) X(LN) X(LOG) X(LOG10) X(PI) X(SIGN)     \
    X(ABS) X(INT) X(TRUNC) X(ROUND) X(ROUNDUP) X(ROUNDDOWN) X(CEILING) X(FLOOR) X(MROUND) X(EVEN) X(ODD)            \
    X(QUOTIENT) X(SIN) X(COS) X(TAN) X(ASIN) X(ACOS) X(ATAN) X(ATAN2) X(RADIANS) X(DEGREES)                         \
    X(IF) X(AND) X(OR) X(NOT) X(TRUE) X(FALSE) X(IFERROR) X(IFNA) X(ISERROR) X(ISERR) X(ISNA) X(ISBLANK)           \
    X(ISNUMBER) X(ISTEXT) X(ISLOGICAL) X(NA)                                                                        \
    X(VLOOKUP) X(HLOOKUP) X(LOOKUP) X(INDEX) X(MATCH) X(CHOOSE) X(ROW) X(COLUMN) X(ROWS) X(COLUMNS) X(OFFSET)       \
    X(INDIRECT)                                                                                                     \
    X(LEFT) X(RIGHT) X(MID) X(LEN) X(CONCATENATE) X(TEXT) X(VALUE) X(TRIM) X(UPPER) X(LOWER) X(FIND) X(SEARCH)      \
    X(SUBSTITUTE) X(REPLACE) X(REPT) X(EXACT) X(N) X(T)                                                             \
    X(DATE) X(TIME) X(YEAR) X(MONTH) X(DAY) X(HOUR) X(MINUTE) X(SECOND) X(WEEKDAY) X(TODAY) X(NOW) X(EDATE)        \
    X(EOMONTH)                                                                                                      \
    X(AVERAGE) X(MIN) X(MAX) X(COUNT) X(COUNTA) X(COUNTBLANK) X(COUNTIF) X(COUNTIFS) X(SUMIF) X(SUMIFS)            \
    X(AVERAGEIF) X(MEDIAN) X(LARGE) X(SMALL) X(STDEV) X(STDEVP) X(VAR) X(VARP) X(RANK)

enum class Fn : int {
    Unknown,
#define VELK_FN_ENUM(n) f_##n,
    VELK_FORMULA_FUNCTIONS(VELK_FN_ENUM)
#undef VELK_FN_ENUM
};

// Built once, at the first lookup. The keys are upper case, so a name has to be upper-cased and
// stripped of its file prefix before it is looked up here, as primary() does.
const QHash<QString, Fn>& functionTable()
{
    static const QHash<QString, Fn> table = [] {
        QHash<QString, Fn> t;
#define VELK_FN_NAME(n) t.insert(QStringLiteral(#n), Fn::f_##n);
        VELK_FORMULA_FUNCTIONS(VELK_FN_NAME)
#undef VELK_FN_NAME
        return t;
    }();
    return table;
}

using Matrix = QList<QList<Value>>;

// One struct serves all kinds, and the kind says which fields count. Bin has two args, Neg and Pct
// have one, Func has one for each argument. Missing stands for an argument left empty between
// commas, which many functions treat differently from an empty cell.
struct Node {
    enum Kind { Num, Str, Bool, Err, Ref, NameRef, Func, Neg, Pct, Bin, Array, Missing };
    Kind kind = Missing;
    Fn fn = Fn::Unknown;
    bool b = false;              // a boolean; for a reference: it names its sheet
    ErrorValue err = ErrorValue::Value;
    int height = 1;              // levels of the tree below and including this node
    double num = 0;
    QString str;                 // string, function, name, operator; a reference's sheet
    CellRange range;             // a reference's cells
    std::vector<std::unique_ptr<Node>> args;
    std::shared_ptr<Matrix> array;
};
using NodeP = std::unique_ptr<Node>;

// Test tooDeep before root: a formula beyond the limits has no root either, but it results in
// #VALUE!, while a text that cannot be read leaves the cell its old value.
struct Parsed {
    std::shared_ptr<Node> root;  // null when the text is not a formula the layer reads
    bool tooDeep = false;
};

// A recursive-descent parser with one method for each level of precedence. m_i is the next token
// to read. m_ok turns false at the first thing that does not fit; that ends the loops, and parse()
// then hands out no tree, whatever nodes were built so far.
class Parser {
public:
    explicit Parser(const QString& f) : m_t(tokenize(f))
    {
        // The grammar has no use for spaces. In "A1 B1" the two references end up side by side,
        // the second is left over, and parse() refuses the formula.
        m_t.removeIf([](const Token& t) { return t.kind == Token::Space; });
    }
    Parsed parse()
    {
        NodeP n = comparison();
        // The expression must use up every token: "1+2)" reads well up to the bracket and still
        // fails.
        if (m_i != m_t.size())
            m_ok = false;
        Parsed p;
        p.tooDeep = m_tooDeep;
        if (m_ok)
            p.root = std::shared_ptr<Node>(n.release());
        return p;
    }

private:
    QList<Token> m_t;
    qsizetype m_i = 0;
    bool m_ok = true;
    bool m_tooDeep = false;
    int m_nesting = 0;

    const Token* peek() const { return m_i < m_t.size() ? &m_t[m_i] : nullptr; }
    bool isOp(const char* op) const { const Token* t = peek(); return t && t->kind == Token::Op && t->text == QLatin1String(op); }
    // Call this when the args are in place. Each child already knows its own height, so one look
    // at the direct children is enough. Parentheses make no node and add no height; enter() counts
    // them.
    void grew(Node& n)
    {
        for (const auto& a : n.args)
            if (a)
                n.height = std::max(n.height, a->height + 1);
        if (n.height > kMaxHeight) {
            m_tooDeep = true;
            m_ok = false;
        }
    }
    NodeP bin(QString op, NodeP l, NodeP r)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Bin;
        n->str = std::move(op);
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        grew(*n);
        return n;
    }
    // The loosest level: comparisons hold concatenations, these hold sums, then products, powers,
    // signs and percent, and last the single operands. Each level loops and makes the tree so far
    // the left operand of the next, so 8-3-2 is (8-3)-2 = 3.
    NodeP comparison()
    {
        NodeP l = concat();
        while (m_ok) {
            const Token* t = peek();
            if (!t || t->kind != Token::Op
                || !(t->text == QLatin1String("=") || t->text == QLatin1String("<>") || t->text == QLatin1String("<")
                     || t->text == QLatin1String(">") || t->text == QLatin1String("<=") || t->text == QLatin1String(">=")))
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
    // Powers chain to the left as well, so 2^3^2 is 8^2 = 64. The operands come from unary(),
    // which makes a sign bind tighter than the power: -2^2 is (-2)^2 = 4.
    NodeP power()
    {
        NodeP l = unary();
        while (m_ok && isOp("^")) {
            ++m_i;
            l = bin(QStringLiteral("^"), std::move(l), unary());
        }
        return l;
    }
    // Counts one level of nesting; false (and the parse fails) beyond the limit.
    bool enter()
    {
        // The caller lowers m_nesting again once the inner part is read. After a refusal it stays
        // raised, which no longer matters because the parse is over.
        if (++m_nesting > kMaxNesting) {
            m_tooDeep = true;
            m_ok = false;
            return false;
        }
        return true;
    }
    // A minus wraps what follows it in a Neg node; a plus leaves no trace. Signs nest by
    // recursion, so they count as nesting, and a long row of minus signs ends in a refusal and not
    // in a deep call stack.
    NodeP unary()
    {
        if (isOp("-") || isOp("+")) {
            bool neg = peek()->text == QLatin1String("-");
            ++m_i;
            if (!enter())
                return std::make_unique<Node>();
            NodeP inner = unary();
            --m_nesting;
            if (!neg)
                return inner;
            auto n = std::make_unique<Node>();
            n->kind = Node::Neg;
            n->args.push_back(std::move(inner));
            grew(*n);
            return n;
        }
        NodeP p = primary();
        // Percent signs follow their operand and can repeat: 50%% becomes Pct(Pct(50)) = 0.005. In
        // -5% the percent is applied first and the sign after it.
        while (m_ok && isOp("%")) {
            ++m_i;
            auto n = std::make_unique<Node>();
            n->kind = Node::Pct;
            n->args.push_back(std::move(p));
            grew(*n);
            p = std::move(n);
        }
        return p;
    }
    // Takes off the outer quotes and halves the doubled ones inside: "a""b" becomes a"b.
    static QString unquote(const QString& s)
    {
        return s.mid(1, s.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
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
            n->str = unquote(t->text);
            break;
        case Token::Bool:
            n->kind = Node::Bool;
            n->b = t->text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
            break;
        case Token::Error:
            n->kind = Node::Err;
            // An error text that is not recognised counts as #VALUE!.
            n->err = parseErrorText(t->text).value_or(ErrorValue::Value);
            break;
        case Token::Ref:
            n->kind = Node::Ref;
            n->str = t->sheet;
            n->b = t->hasSheet;
            n->range = t->range;
            break;
        case Token::Name:
            n->kind = Node::NameRef;
            n->str = t->text;
            break;
        case Token::Func: {
            n->kind = Node::Func;
            n->str = t->text.toUpper();
            // Files store newer functions with this prefix, so _xlfn.IFNA and IFNA end up as the
            // same function.
            if (n->str.startsWith(QLatin1String("_XLFN.")))
                n->str = n->str.mid(6);
            // An unknown name is no syntax error. The node keeps the name and call() refuses it
            // when it is evaluated, so IF(TRUE,1,FOO()) still gives 1 because that branch is not
            // reached.
            n->fn = functionTable().value(n->str, Fn::Unknown);
            if (!peek() || peek()->kind != Token::Open) {
                m_ok = false;
                break;
            }
            ++m_i;
            if (!enter())
                break;
            // An empty pair of brackets means no argument at all, and not one missing argument:
            // PI() and TODAY() count on argc being 0.
            if (peek() && peek()->kind == Token::Close) {
                ++m_i;
                --m_nesting;
                break;
            }
            while (m_ok) {
                if (peek() && (peek()->kind == Token::Comma || peek()->kind == Token::Close))
                    n->args.push_back(std::make_unique<Node>());   // missing argument
                else
                    n->args.push_back(comparison());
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
            --m_nesting;
            grew(*n);
            break;
        }
        case Token::Open:
            if (!enter())
                break;
            // The inner expression takes the place of the node made above, so the brackets leave
            // only their effect on the order of evaluation.
            n = comparison();
            --m_nesting;
            if (!peek() || peek()->kind != Token::Close)
                m_ok = false;
            else
                ++m_i;
            break;
        // Array constants such as {1,2;3,4} hold plain literals, each with an optional minus, so
        // their values are settled while parsing. A comma goes on with the row, a semicolon starts
        // the next one. A reference or an expression inside fails the parse.
        case Token::ArrayOpen: {
            n->kind = Node::Array;
            n->array = std::make_shared<Matrix>();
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
                    row.append(unquote(a->text));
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
                // The separator is no comma, so the row is complete. It is stored before the
                // separator is looked at, because the closing brace ends the last row in the same
                // way.
                n->array->append(row);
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

// A value during evaluation: a plain value, a reference to cells, or an array.
struct RangeRef {
    int sheet;
    CellRange range;
};
// A result has one of three forms, and readers test array first, then ref, then v. A reference
// stays unread until scalar(), forEach() or grid() asks for its cells. That lets ROW, OFFSET or
// COUNTBLANK work with the range itself, and keeps a whole column cheap until its values are
// needed.
struct EV {
    Value v;
    std::optional<RangeRef> ref;
    std::shared_ptr<Matrix> array;
    EV() = default;
    EV(Value x) : v(std::move(x)) {}
};

// A function the layer does not compute, or a form of it (reference to another
// workbook, a defined name holding a formula) it does not follow.
struct Unsupported {
    // Travels through Outcome::what into the note shown to the user. The exception leaves the
    // evaluation from any depth, and evaluateCell() catches it.
    QString what;
};

// Numbers compared as the spreadsheet shows them: at 15 significant digits.
double significant15(double x)
{
    if (x == 0 || !std::isfinite(x))
        return x;
    char buf[40];
    // One digit before the point and 14 after it make the 15. Printing and reading back rounds in
    // decimal, which scaling by powers of ten could not do without new errors.
    std::snprintf(buf, sizeof buf, "%.14e", x);
    return std::strtod(buf, nullptr);
}

int compareNumbers(double p, double q)
{
    if (p == q)
        return 0;
    // 0.1+0.2 is 0.30000000000000004 and differs from 0.3, yet both become 0.3 here and compare as
    // equal. The rounding is slow, so exactly equal numbers are answered before it.
    double a = significant15(p), b = significant15(q);
    return a < b ? -1 : a > b ? 1 : 0;
}

// A number given as a count or position, cut toward zero and held within an int.
int wholeArg(double x)
{
    // NaN must go first: clamp would let it through, and turning it into an int is undefined.
    // Infinity needs no test of its own because the clamp holds it at the limit.
    if (std::isnan(x))
        return 0;
    return int(std::clamp(std::trunc(x), -2147483647.0, 2147483647.0));
}

double roundHalfAway(double x, int digits)
{
    // Moves the wanted digit to the units, rounds the magnitude and puts the sign back, so -2.5
    // gives -3. With 1.005 and two digits the product is 100.49999999999999; the 15 digits make it
    // 100.5, and the result is 1.01 where plain rounding would give 1. Negative digits round to
    // tens and hundreds.
    double scale = std::pow(10.0, digits);
    // 15 significant digits first, so 2.675 rounds as typed.
    double y = significant15(x * scale);
    double r = std::floor(std::fabs(y) + 0.5);
    return std::copysign(r, x) / scale;
}

// Day serials in the workbook's date system. The 1900 system counts the 29th of
// February 1900 (serial 60) as the spreadsheet does; before March 1900 serials are
// one above the OLE date; the 1904 system counts from the 1st of January 1904.
const QDate kOleEpoch(1899, 12, 30);

// daysTo gives the OLE day, and sheetSerial moves it into the workbook's date system. Dates that
// become results should pass through here, so that both systems stay right.
double serialOf(const QDate& d, bool date1904)
{
    return sheetSerial(double(kOleEpoch.daysTo(d)), date1904);
}

// A plain triple, because two days of the 1900 system do not exist in QDate: day 0 of January 1900
// and the 29th of February 1900.
struct Ymd {
    int y = 1900, m = 1, d = 0;
};

std::optional<Ymd> ymdOf(double serial, bool date1904)
{
    // 2958465 is the 31st of December 9999, the last day allowed. Negative and non-finite serials
    // have no date either.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    double days = std::floor(serial);
    if (!date1904) {
        if (days == 0)
            return Ymd{1900, 1, 0};
        if (days == 60)
            return Ymd{1900, 2, 29};
        // Serials before the phantom day lie one below the OLE day. Serial 59 becomes 60, which is
        // the 28th of February; serial 61 stays 61 and is the 1st of March.
        if (days < 60)
            days += 1;
    } else {
        // 1462 days lie between the OLE epoch and the 1st of January 1904, which is serial 0 of
        // this system.
        days += 1462;
    }
    QDate d = kOleEpoch.addDays(qint64(days));
    return Ymd{d.year(), d.month(), d.day()};
}

// The calendar date of a serial, as a date the arithmetic of months can use
// (the phantom 29th of February 1900 and day 0 give the nearest real day).
std::optional<QDate> dateOf(double serial, bool date1904)
{
    auto ymd = ymdOf(serial, date1904);
    if (!ymd)
        return std::nullopt;
    if (ymd->d == 0)
        return QDate(1899, 12, 31);
    if (ymd->m == 2 && ymd->d == 29 && ymd->y == 1900)
        return QDate(1900, 2, 28);
    return QDate(ymd->y, ymd->m, ymd->d);
}

// The last row and column holding a stored cell. An empty sheet keeps -1, so a loop up to lastRow
// makes no turn.
struct SheetBounds {
    int lastRow = -1;
    int lastCol = -1;
};

// Lives for one recalculation and is shared by the evaluations it makes. The evaluator writes what
// it lacks into missing, and recalcCell() reads that list and decides what to calculate next.
// Without such a state the evaluator takes the stored values as they are.
struct RecalcState {
    Workbook* book = nullptr;
    // Per (sheet, cell): 0 not yet, 1 waiting on the stack, 3 evaluated once and
    // waiting for the cells it needs, 2 done.
    QHash<quint64, int> status;
    // Formula cells an evaluation read before they were calculated.
    QList<std::pair<int, CellAddress>> missing;
    // Raised when a cell is finished, so a formula evaluated several times counts once.
    int unsupported = 0;
    QHash<int, SheetBounds> bounds;
};

// Rows stay below 2^20 and columns below 2^14, so the column fits into the low 20 bits and the row
// into the 20 above them. The sheet starts at bit 52, which keeps the cells of sheets 0 to 4095
// apart.
quint64 globalKey(int sheet, CellAddress a) { return (quint64(sheet) << 52) | (quint64(a.row) << 20) | quint64(a.col); }

SheetBounds boundsOf(const Worksheet& ws)
{
    SheetBounds b;
    if (ws.cells().empty())
        return b;
    // Keys sort by row first, so the last key has the last row. The widest column can be in any
    // row, which is why the loop has to look at all cells.
    b.lastRow = keyAddress(ws.cells().rbegin()->first).row;
    for (const auto& [k, c] : ws.cells())
        b.lastCol = std::max(b.lastCol, keyAddress(k).col);
    return b;
}

// A parsed criterion of COUNTIF, SUMIF and their kin: "<>", ">=5", "柴*", 3 ...
struct Criterion {
    enum Op { Eq, Ne, Lt, Gt, Le, Ge };
    Op op = Eq;
    bool hadOp = false;
    // At most one of number, pattern, boolean and error is set, and it decides the comparison.
    // With none set, text is compared as plain text. text holds what follows the operator.
    std::optional<double> number;
    QString text;
    std::optional<QRegularExpression> pattern;
    std::optional<bool> boolean;
    std::optional<ErrorValue> error;
};

// Evaluates one parsed formula for one cell. eval() walks the tree; scalar(), forEach() and grid()
// turn its results into values in the three ways functions need them. A formula cell not
// calculated yet is noted in m_state and its old value is used meanwhile, so such a run is
// provisional and recalcCell() repeats it. Anything the layer does not compute leaves as an
// Unsupported exception.
class Evaluator {
public:
    Evaluator(const Workbook& book, int sheet, CellAddress at, RecalcState* state)
        : m_book(book), m_sheet(sheet), m_at(at), m_state(state) {}

    Value run(const Node& n)
    {
        // The root may still be a reference or an array, so it is cut to one value here. The test
        // for finite numbers catches results that did not pass through num().
        EV r = eval(n);
        Value v = scalar(r);
        if (const double* d = std::get_if<double>(&v); d && !std::isfinite(*d))
            return ErrorValue::Num;
        return v;
    }

private:
    const Workbook& m_book;
    int m_sheet;
    CellAddress m_at;
    RecalcState* m_state;
    // A counter and not a flag, so that the end of a SUMPRODUCT inside another one does not switch
    // off the outer one.
    int m_arrayContext = 0;   // inside SUMPRODUCT: operators work element by element

    Value cellValue(int sheet, CellAddress a);
    SheetBounds bounds(int sheet)
    {
        // Finding the bounds walks all cells of the sheet, so a recalculation keeps them. That
        // holds because it changes the values of cells that exist and adds none. An evaluation on
        // its own works them out at each call.
        if (!m_state)
            return boundsOf(m_book.sheet(sheet));
        auto it = m_state->bounds.find(sheet);
        if (it == m_state->bounds.end())
            it = m_state->bounds.insert(sheet, boundsOf(m_book.sheet(sheet)));
        return *it;
    }
    bool date1904() const { return m_book.date1904; }

    // Cuts a result to one value. An array gives its first element. A range of several cells gives
    // the one in line with the formula: =A1:A10 in C5 reads A5, while in C12 it is #VALUE!. A
    // block of several rows and columns is #VALUE! as well.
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

    // Every value of an argument: the stored cells of a range (flag true), the
    // elements of an array (true), or the value itself (false).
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
        // Visits stored cells only, so f never hears of cells missing from the sheet. A caller
        // that needs them has to work them out from the size of the range, as COUNTBLANK does.
        const CellRange& r = e.ref->range;
        const Worksheet& ws = m_book.sheet(e.ref->sheet);
        int lastRow = std::min(r.last.row, bounds(e.ref->sheet).lastRow);
        for (int row = r.first.row; row <= lastRow; ++row) {
            // Keys sort by row and then by column, so each row of the range is one run in the map.
            // For B:B on a sheet of 200 rows that is 200 short searches and not a million.
            auto it = ws.cells().lower_bound(cellKey(row, r.first.col));
            auto end = ws.cells().upper_bound(cellKey(row, r.last.col));
            for (; it != end; ++it)
                f(cellValue(e.ref->sheet, keyAddress(it->first)), true);
        }
    }

    // The reference cut to the cells the sheet holds (rows and columns past its last cell are empty).
    std::optional<CellRange> clipped(const RangeRef& r)
    {
        SheetBounds b = bounds(r.sheet);
        CellRange c = r.range;
        c.last.row = std::min(c.last.row, b.lastRow);
        c.last.col = std::min(c.last.col, b.lastCol);
        if (c.last.row < c.first.row || c.last.col < c.first.col)
            return std::nullopt;
        return c;
    }

    // The values of an argument as a grid: a range, an array, or one value. With
    // `clip`, a range of whole columns or rows is cut to the cells the sheet holds.
    std::optional<Matrix> grid(const EV& e, bool clip, ErrorValue* why = nullptr)
    {
        // Unlike forEach(), a grid keeps a place for every cell, empty ones too, because lookups
        // and products go by position.
        if (e.array)
            return *e.array;
        if (!e.ref)
            return Matrix{{e.v}};
        CellRange r = e.ref->range;
        if (clip && (r.rowCount() == kMaxRows || r.colCount() == kMaxCols)) {
            SheetBounds b = bounds(e.ref->sheet);
            // The max keeps at least one row when the sheet ends above the range, so the grid does
            // not come out empty. Two whole columns of one sheet are cut to the same height and
            // still match row by row.
            r.last.row = std::min(r.last.row, std::max(b.lastRow, r.first.row));
            r.last.col = std::min(r.last.col, std::max(b.lastCol, r.first.col));
        }
        // Counted in 64 bits, since a full sheet has more cells than an int can hold. Three full
        // columns (3,145,728 cells) stay within the limit, and four exceed it.
        if (qint64(r.rowCount()) * r.colCount() > kMaxArray) {
            if (why)
                *why = ErrorValue::Num;
            return std::nullopt;
        }
        Matrix m;
        m.reserve(r.rowCount());
        for (int row = r.first.row; row <= r.last.row; ++row) {
            QList<Value> line;
            line.reserve(r.colCount());
            for (int col = r.first.col; col <= r.last.col; ++col)
                line.append(cellValue(e.ref->sheet, {row, col}));
            m.append(std::move(line));
        }
        return m;
    }

    // A text where a number is wanted reads as it would typed into a cell:
    // "12:30" is the fraction of its day, "1 1/2" 1.5, "$1,234.50" 1234.5.
    // The dates the system recognises beyond the typed forms count too.
    std::optional<double> textNumber(const QString& s) const
    {
        // The first reader that understands the text wins, so the order counts: plain numbers,
        // then what typing into a cell accepts, then other dates, and spans of time last.
        if (auto d = text::parseNumber(s))
            return d;
        if (auto d = enteredNumber(s, date1904()))
            return d;
        // Once the text is a date the answer is final: a date before the start of the workbook's
        // date system gives no number, and timeSpan() is not tried.
        if (auto dt = text::parseDate(s))
            return dateSerial(text::toOleDate(*dt), date1904());
        return timeSpan(s);
    }

    // A time where a number is wanted may also carry a minus, which makes it
    // a span back ("-1:00" is -1/24), and a fraction of a second
    // ("10:30:00.5"), as the spreadsheets read them; typed into a cell, both
    // stay texts.
    static std::optional<double> timeSpan(const QString& s)
    {
        static const QRegularExpression time(
            QStringLiteral("^\\s*(-?)(\\d{1,4}):(\\d{1,2})(?::(\\d{1,2}(?:\\.\\d+)?))?\\s*$"));
        const auto m = time.match(s);
        if (!m.hasMatch())
            return std::nullopt;
        // Hours may go beyond 24 and then make more than one day, but minutes and seconds have to
        // stay below 60. "1:75" stays a text.
        const int minutes = m.captured(3).toInt();
        const double seconds = m.capturedLength(4) ? m.captured(4).toDouble() : 0.0;
        if (minutes >= 60 || seconds >= 60)
            return std::nullopt;
        // "10:30:00.5" is 37800.5 seconds, about 0.437506 of a day.
        const double day = (m.captured(2).toInt() * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
        return m.capturedLength(1) ? -day : day;
    }

    // The one place where values become numbers. An empty cell counts as 0 and TRUE as 1. An empty
    // text is #VALUE!, so a caller that wants 0 for it must replace it first, as numArg does.
    std::variant<double, ErrorValue> toNumber(const Value& v) const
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

    // An error comes out as an empty text and would be lost, so callers test for errors before
    // they call.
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

    // Any number except 0 is true and an empty cell is false. Of the texts only TRUE and FALSE
    // count, in either case; "1" is #VALUE!.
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

    // The spreadsheet's ordering: numbers < texts < booleans; texts without regard to case.
    static int compare(const Value& a, const Value& b)
    {
        // Errors have no place in this order and would be read as booleans in the last step, so
        // both values must be free of them.
        auto rank = [](const Value& v) { return isNumber(v) || isEmpty(v) ? 0 : isString(v) ? 1 : 2; };
        Value x = a, y = b;
        // An empty value takes the kind of the other side, so an empty cell equals 0, "" and FALSE
        // alike. Two empty values are compared as 0 and 0.
        if (isEmpty(x))
            x = isString(y) ? Value{QString()} : isBool(y) ? Value{false} : Value{0.0};
        if (isEmpty(y))
            y = isString(x) ? Value{QString()} : isBool(x) ? Value{false} : Value{0.0};
        int rx = rank(x), ry = rank(y);
        if (rx != ry)
            return rx < ry ? -1 : 1;
        if (rx == 0)
            return compareNumbers(std::get<double>(x), std::get<double>(y));
        if (rx == 1) {
            int c = std::get<QString>(x).compare(std::get<QString>(y), Qt::CaseInsensitive);
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        bool p = std::get<bool>(x), q = std::get<bool>(y);
        return p == q ? 0 : (p ? 1 : -1);
    }

    // Empty cells and errors are of no kind here, not even their own, so lookups that ask this
    // pass over them.
    static bool sameKind(const Value& a, const Value& b)
    {
        return (isNumber(a) && isNumber(b)) || (isString(a) && isString(b)) || (isBool(a) && isBool(b));
    }

    // Infinity and NaN must not get into a cell; whatever computes passes its result through here
    // to make them #NUM!.
    static Value num(double d)
    {
        if (!std::isfinite(d))
            return ErrorValue::Num;
        return d;
    }

    EV eval(const Node& n);
    EV elementwise(const Node& n);
    Value binary(const QString& op, const Value& a, const Value& b);
    EV call(const Node& n);
    Criterion criterion(const Value& crit);
    bool matches(const Criterion& c, const Value& v);
    static QRegularExpression wildcard(const QString& pattern);
    // The numbers of all arguments as SUM takes them: numbers, numeric texts and
    // booleans given directly; only numbers inside ranges and arrays.
    std::optional<ErrorValue> numbers(const Node& call, std::vector<double>& out, size_t from = 0, size_t to = SIZE_MAX);
    EV lookup(const Node& n, bool vertical);
    Value criteriaFunction(const Node& n);
    EV indexOf(const Node& n);
    EV offsetOf(const Node& n);
    EV indirectOf(const Node& n);
    Value dateFunction(const Node& n);
    int approximatePosition(const QList<Value>& values, const Value& key, int type);
};

Value Evaluator::cellValue(int sheet, CellAddress a)
{
    const Worksheet& ws = m_book.sheet(sheet);
    const Cell* c = ws.cell(a);
    // A cell that is not stored is empty, and not an error.
    if (!c)
        return {};
    if (c->hasFormula() && m_state) {
        // A cell without an entry reads as 0, not calculated yet. For =A1+1 in A1 itself, the
        // first run finds status 1 and asks for the cell, the second finds 3 and takes the stored
        // value, and so the loop ends.
        int st = m_state->status.value(globalKey(sheet, a));
        // Not calculated yet: the caller calculates it and evaluates this formula again.
        // Waiting (3) means it needs this formula: a circular reference keeps its value.
        if (st == 0 || st == 1)
            m_state->missing.append({sheet, a});
    }
    return c->value;
}

// Applies an operator to each pair of elements, for use inside SUMPRODUCT. If both sides are
// single values the plain path is taken and no array is built.
EV Evaluator::elementwise(const Node& n)
{
    EV l = eval(*n.args[0]);
    EV r = n.kind == Node::Bin ? eval(*n.args[1]) : EV{};
    bool many = (l.array || (l.ref && l.ref->range.first != l.ref->range.last))
                || (r.array || (r.ref && r.ref->range.first != r.ref->range.last));
    if (!many) {
        if (n.kind == Node::Bin)
            return binary(n.str, scalar(l), scalar(r));
        Value x = scalar(l);
        // Minus is computed as 0 - x and percent as x / 100, so that binary() handles errors,
        // texts and booleans for them too. --(A1:A3>1) thereby turns booleans into 1 and 0.
        return n.kind == Node::Neg ? binary(QStringLiteral("-"), 0.0, x) : binary(QStringLiteral("/"), x, 100.0);
    }
    ErrorValue why = ErrorValue::Value;
    auto a = grid(l, true, &why);
    // Signs and percents have no right side. The grid of one empty value stands in for it and
    // leaves the size of the result to the left side.
    auto b = n.kind == Node::Bin ? grid(r, true, &why) : std::optional<Matrix>(Matrix{{Value{}}});
    if (!a || !b)
        return Value{why};
    // The result takes the larger size in each direction: a column of three and a row of four give
    // 3 by 4, while {1,2,3}+{1,2} gives #N/A in third place.
    qsizetype rows = std::max(a->size(), b->size());
    qsizetype cols = std::max(a->value(0).size(), b->value(0).size());
    auto pick = [](const Matrix& m, qsizetype i, qsizetype j) -> Value {
        // A single row or column stretches over the other operand's size.
        qsizetype ii = m.size() == 1 ? 0 : i, jj = m.value(0).size() == 1 ? 0 : j;
        if (ii >= m.size() || jj >= m[ii].size())
            return ErrorValue::NA;
        return m[ii][jj];
    };
    auto out = std::make_shared<Matrix>();
    for (qsizetype i = 0; i < rows; ++i) {
        QList<Value> line;
        for (qsizetype j = 0; j < cols; ++j) {
            Value x = pick(*a, i, j);
            if (n.kind == Node::Neg)
                line.append(binary(QStringLiteral("-"), 0.0, x));
            else if (n.kind == Node::Pct)
                line.append(binary(QStringLiteral("/"), x, 100.0));
            else
                line.append(binary(n.str, x, pick(*b, i, j)));
        }
        out->append(std::move(line));
    }
    EV e;
    e.array = out;
    return e;
}

// Gives a node's result in its widest form. References and arrays are passed on whole, and the
// function or operator above decides whether to reduce them. Functions get their nodes
// unevaluated, which lets IF and CHOOSE leave out the branches they do not take.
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
        e.array = n.array;
        return e;
    }
    case Node::Ref: {
        int sheet = m_sheet;
        if (n.b) {
            // A sheet name that begins with a bracket names another workbook, whose cells cannot
            // be read here. The cell then keeps the value it had.
            if (n.str.startsWith(u'['))
                throw Unsupported{QStringLiteral("引用其他工作簿")};
            sheet = m_book.sheetIndex(n.str);
            if (sheet < 0)
                return Value{ErrorValue::Ref};
        }
        EV e;
        e.ref = RangeRef{sheet, n.range};
        return e;
    }
    case Node::NameRef: {
        for (const DefinedName& d : m_book.names()) {
            // A name that belongs to one sheet is seen by formulas on that sheet alone; a negative
            // localSheet means the whole workbook.
            if (d.name.compare(n.str, Qt::CaseInsensitive) != 0 || (d.localSheet >= 0 && d.localSheet != m_sheet))
                continue;
            QList<Token> toks = tokenize(d.value);
            // A name is followed when it is exactly one reference with its sheet. Anything else,
            // such as a constant or a formula, is unsupported, so the cell keeps its value. A name
            // that is not defined at all is #NAME?.
            if (toks.size() == 1 && toks[0].kind == Token::Ref && toks[0].hasSheet) {
                int sheet = m_book.sheetIndex(toks[0].sheet);
                if (sheet < 0)
                    return Value{ErrorValue::Ref};
                EV e;
                e.ref = RangeRef{sheet, toks[0].range};
                return e;
            }
            throw Unsupported{QStringLiteral("名称 %1").arg(n.str)};
        }
        return Value{ErrorValue::Name};
    }
    case Node::Neg:
    case Node::Pct:
    case Node::Bin:
        // elementwise() calls itself through eval() for both operands and builds an array at each
        // level, hence the lower limit on the height.
        if (m_arrayContext)
            return n.height > kMaxArrayHeight ? EV{Value{ErrorValue::Value}} : elementwise(n);
        // The left operands are collected from the top down and then computed from the innermost
        // outwards. For 8-3-2 the list holds the node of -2 and then that of -3; v starts at 8,
        // becomes 5 and then 3. Right operands still go through eval(), but chains grow to the
        // left, so depth on that side comes from brackets and calls.
        if (n.kind == Node::Bin) {
            // A chain of operators (A1+A2+...+A4000) leans to the left: walked in a loop.
            std::vector<const Node*> chain{&n};
            while (chain.back()->args[0]->kind == Node::Bin)
                chain.push_back(chain.back()->args[0].get());
            Value v = scalar(eval(*chain.back()->args[0]));
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                v = binary((*it)->str, v, scalar(eval(*(*it)->args[1])));
            return v;
        }
        {
            // Outside arrays a sign or a percent works on one number, so a range is first cut to
            // the cell in line with the formula.
            auto d = toNumber(scalar(eval(*n.args[0])));
            if (auto e = std::get_if<ErrorValue>(&d))
                return Value{*e};
            return Value{n.kind == Node::Neg ? -std::get<double>(d) : std::get<double>(d) / 100};
        }
    case Node::Func:
        return call(n);
    }
    return Value{};
}

Value Evaluator::binary(const QString& op, const Value& a, const Value& b)
{
    // Errors pass through before anything else, and with one on each side the left one wins. The
    // steps below rely on this: compare() and toText() must not see an error.
    if (const ErrorValue* e = std::get_if<ErrorValue>(&a))
        return *e;
    if (const ErrorValue* e = std::get_if<ErrorValue>(&b))
        return *e;
    // Joining works on the texts of both sides, with nothing for an empty cell: TRUE&"x" is TRUEx.
    if (op == QLatin1String("&"))
        return toText(a) + toText(b);
    if (op == QLatin1String("=")) return compare(a, b) == 0;
    if (op == QLatin1String("<>")) return compare(a, b) != 0;
    if (op == QLatin1String("<")) return compare(a, b) < 0;
    if (op == QLatin1String(">")) return compare(a, b) > 0;
    if (op == QLatin1String("<=")) return compare(a, b) <= 0;
    if (op == QLatin1String(">=")) return compare(a, b) >= 0;
    // An empty cell counts as 0; an empty text is a text like any other
    // ("" + 1 is #VALUE!, as the spreadsheets have it).
    auto x = toNumber(a);
    auto y = toNumber(b);
    if (auto e = std::get_if<ErrorValue>(&x))
        return *e;
    if (auto e = std::get_if<ErrorValue>(&y))
        return *e;
    double p = std::get<double>(x), q = std::get<double>(y);
    if (op == QLatin1String("+")) return num(p + q);
    if (op == QLatin1String("-")) return num(p - q);
    if (op == QLatin1String("*")) return num(p * q);
    if (op == QLatin1String("/")) return q == 0 ? Value{ErrorValue::Div0} : num(p / q);
    // The two cases with base 0 have errors of their own: 0^0 is #NUM! and 0^-1 is #DIV/0!. A
    // negative base with a fractional exponent gives NaN, which num() makes #NUM!.
    if (op == QLatin1String("^")) {
        if (p == 0 && q == 0)
            return ErrorValue::Num;
        if (p == 0 && q < 0)
            return ErrorValue::Div0;
        return num(std::pow(p, q));
    }
    return ErrorValue::Value;
}

QRegularExpression Evaluator::wildcard(const QString& c)
{
    QString pattern;
    for (qsizetype i = 0; i < c.size(); ++i) {
        // A tilde takes the next character literally: "5~*" matches the text 5* alone. All other
        // characters are escaped, so a dot or a bracket in the criterion has no meaning to the
        // expression.
        if (c[i] == u'~' && i + 1 < c.size())
            pattern += QRegularExpression::escape(QString(c[++i]));
        else if (c[i] == u'*')
            pattern += QLatin1String(".*");
        else if (c[i] == u'?')
            pattern += u'.';
        else
            pattern += QRegularExpression::escape(QString(c[i]));
    }
    // Anchored at both ends, so the whole text must fit: "ab*" matches "abc" but not "xabc".
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

Criterion Evaluator::criterion(const Value& crit)
{
    Criterion c;
    // A criterion given as a number, boolean or error is complete as it is, without an operator.
    // Texts, and an empty cell as the empty text, go on to be taken apart.
    if (const double* d = std::get_if<double>(&crit)) {
        c.number = *d;
        return c;
    }
    if (const bool* b = std::get_if<bool>(&crit)) {
        c.boolean = *b;
        return c;
    }
    if (const ErrorValue* e = std::get_if<ErrorValue>(&crit)) {
        c.error = *e;
        return c;
    }
    QString s = toText(crit);
    static const std::pair<const char*, Criterion::Op> ops[] = {
        {"<=", Criterion::Le}, {">=", Criterion::Ge}, {"<>", Criterion::Ne},
        {"<", Criterion::Lt}, {">", Criterion::Gt}, {"=", Criterion::Eq}};
    // The order of this table counts: were "<" tried first, "<=5" would be split into "<" and the
    // text "=5".
    for (const auto& [text, op] : ops) {
        if (s.startsWith(QLatin1String(text))) {
            c.op = op;
            c.hadOp = true;
            s = s.mid(qsizetype(strlen(text)));
            break;
        }
    }
    c.text = s;
    if (!s.isEmpty()) {
        // What follows the operator is read as a number, then a boolean, then an error, and
        // otherwise stays text. ">=5" thus compares numbers. Wildcards have a meaning for equal
        // and not equal only; in ">a*" the star is an ordinary character.
        if (auto d = textNumber(s))
            c.number = d;
        else if (s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            c.boolean = s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        else if (auto e = parseErrorText(s))
            c.error = e;
        else if ((c.op == Criterion::Eq || c.op == Criterion::Ne) && (s.contains(u'*') || s.contains(u'?')))
            c.pattern = wildcard(s);
    }
    return c;
}

bool Evaluator::matches(const Criterion& c, const Value& v)
{
    // Turns a three-way result (below, equal, above) into the answer for the criterion's operator,
    // so that each kind of value supplies just one comparison.
    auto test = [&](int r) {
        switch (c.op) {
        case Criterion::Eq: return r == 0;
        case Criterion::Ne: return r != 0;
        case Criterion::Lt: return r < 0;
        case Criterion::Gt: return r > 0;
        case Criterion::Le: return r <= 0;
        case Criterion::Ge: return r >= 0;
        }
        return false;
    };
    if (c.number) {
        if (const double* d = std::get_if<double>(&v))
            return test(compareNumbers(*d, *c.number));
        // A criterion typed without an operator also matches texts reading as that number.
        if (!c.hadOp && isString(v))
            if (auto tv = textNumber(std::get<QString>(v)))
                return compareNumbers(*tv, *c.number) == 0;
        // A value of another kind differs from the number, so only "<>" accepts it: "<>5" matches
        // texts and empty cells, while "<5" and "=5" do not.
        return c.op == Criterion::Ne;
    }
    if (c.boolean) {
        if (const bool* b = std::get_if<bool>(&v))
            return test(*b == *c.boolean ? 0 : (*b ? 1 : -1));
        return c.op == Criterion::Ne;
    }
    if (c.error) {
        if (const ErrorValue* e = std::get_if<ErrorValue>(&v))
            return test(*e == *c.error ? 0 : 1);
        return c.op == Criterion::Ne;
    }
    // Text criteria: "" and "=" match empty cells, "<>" every cell with content.
    if (c.text.isEmpty()) {
        // The criterion "" takes empty cells and empty texts. "=" takes truly empty cells only,
        // and a formula that answered "" does not count for it.
        bool blank = isEmpty(v) || (isString(v) && std::get<QString>(v).isEmpty());
        if (c.op == Criterion::Eq)
            return c.hadOp ? isEmpty(v) : blank;
        if (c.op == Criterion::Ne)
            return !isEmpty(v);
        return false;
    }
    if (!isString(v))
        return c.op == Criterion::Ne;
    const QString& s = std::get<QString>(v);
    if (c.pattern) {
        bool m = c.pattern->match(s).hasMatch();
        return c.op == Criterion::Ne ? !m : m;
    }
    // Texts are compared without regard to case, so "<m" takes the texts sorted before m, and
    // numbers are left out by the test above.
    int r = s.compare(c.text, Qt::CaseInsensitive);
    return test(r < 0 ? -1 : r > 0 ? 1 : 0);
}

std::optional<ErrorValue> Evaluator::numbers(const Node& call, std::vector<double>& out, size_t from, size_t to)
{
    std::optional<ErrorValue> error;
    // from and to select the arguments that hold numbers, so LARGE and RANK can read k or the
    // order separately.
    for (size_t i = from; i < std::min(to, call.args.size()); ++i) {
        const Node& arg = *call.args[i];
        // An argument left empty adds nothing here: AVERAGE(2,,4) is 3 and not 2.
        if (arg.kind == Node::Missing)
            continue;
        EV e = eval(arg);
        forEach(e, [&](const Value& v, bool inRange) {
            // forEach() has no way to stop early, so after the first error the remaining values
            // are passed over one by one.
            if (error)
                return;
            if (const double* d = std::get_if<double>(&v)) {
                out.push_back(*d);
            } else if (const ErrorValue* ev = std::get_if<ErrorValue>(&v)) {
                // An error counts even inside a range, whereas texts, booleans and empty cells
                // there are ignored. The same text given directly has to be a number: SUM("x") is
                // #VALUE!.
                error = *ev;
            } else if (!inRange && !isEmpty(v)) {
                auto t = toNumber(v);
                if (auto x = std::get_if<double>(&t))
                    out.push_back(*x);
                else
                    error = std::get<ErrorValue>(t);
            }
        });
        if (error)
            return error;
    }
    return std::nullopt;
}

// The position (0-based) a sorted lookup finds: type 1 the last value not above
// the key, -1 the last value not below it (descending data); -1 when none.
int Evaluator::approximatePosition(const QList<Value>& values, const Value& key, int type)
{
    // A scan that trusts the order of the data. In {1,3,3,5} the key 3 finds index 2, the last of
    // equal values; the key 4 finds the same, and 0 finds nothing. Values of another kind are
    // skipped, so a heading above a column of numbers does not disturb the search.
    int found = -1;
    for (int k = 0; k < values.size(); ++k) {
        const Value& v = values[k];
        if (!sameKind(v, key))
            continue;
        int c = compare(v, key);
        if (type > 0 ? c <= 0 : c >= 0)
            found = k;
        else
            break;
    }
    return found;
}

// Serves VLOOKUP and HLOOKUP: the keys are the first column or the first row of the table, and the
// index counts columns or rows from 1. Only the direction in which the table is read differs.
EV Evaluator::lookup(const Node& n, bool vertical)
{
    const auto& a = n.args;
    Value key = scalar(eval(*a[0]));
    if (auto e = std::get_if<ErrorValue>(&key))
        return Value{*e};
    ErrorValue why = ErrorValue::Value;
    auto table = grid(eval(*a[1]), true, &why);
    if (!table)
        return Value{why};
    auto index = toNumber(scalar(eval(*a[2])));
    if (auto e = std::get_if<ErrorValue>(&index))
        return Value{*e};
    // Without a fourth argument the search is approximate and needs sorted keys.
    bool approximate = true;
    if (a.size() == 4 && a[3]->kind != Node::Missing) {
        auto b = toBool(scalar(eval(*a[3])));
        if (auto e = std::get_if<ErrorValue>(&b))
            return Value{*e};
        approximate = std::get<bool>(b);
    }
    int k = wholeArg(std::get<double>(index));
    // An index below 1 is #VALUE! and one beyond the table is #REF!. Both are settled before the
    // search, so a wrong index shows even when the key does not exist.
    qsizetype width = vertical ? table->value(0).size() : table->size();
    if (k < 1)
        return Value{ErrorValue::Value};
    if (k > width)
        return Value{ErrorValue::Ref};
    QList<Value> keys;
    qsizetype count = vertical ? table->size() : table->value(0).size();
    for (qsizetype i = 0; i < count; ++i)
        keys.append(vertical ? (*table)[i].value(0) : (*table)[0].value(i));
    int found = -1;
    if (approximate) {
        found = approximatePosition(keys, key, 1);
    } else {
        // The exact search takes the first key that fits and needs no order. The kind must agree,
        // so the text "5" does not find the number 5. Wildcards count when the key is a text, and
        // only text keys can match them.
        Criterion c;
        if (isString(key) && (std::get<QString>(key).contains(u'*') || std::get<QString>(key).contains(u'?')))
            c.pattern = wildcard(std::get<QString>(key));
        for (int i = 0; i < keys.size() && found < 0; ++i) {
            if (c.pattern ? (isString(keys[i]) && c.pattern->match(std::get<QString>(keys[i])).hasMatch())
                          : (sameKind(keys[i], key) && compare(keys[i], key) == 0))
                found = i;
        }
    }
    if (found < 0)
        return Value{ErrorValue::NA};
    Value v = vertical ? (*table)[found].value(k - 1) : (*table)[k - 1].value(found);
    return v;
}

// COUNTIF, COUNTIFS, SUMIF, SUMIFS, AVERAGEIF: criteria ranges walked cell by cell
// over the part of the first one the sheet holds; cells past it are empty.
Value Evaluator::criteriaFunction(const Node& n)
{
    const auto& a = n.args;
    const Fn f = n.fn;
    struct Pair { RangeRef range; Criterion crit; };
    QList<Pair> pairs;
    std::optional<RangeRef> target;
    // These functions need real ranges, because cells are addressed by their offset from the
    // corner. A constant or a computed array has no reference and ends in #VALUE!.
    auto refArg = [&](size_t i) -> std::optional<RangeRef> {
        EV e = eval(*a[i]);
        return e.ref;
    };
    // SUMIFS names the range to add first and the criteria after it; the other functions here
    // begin with the criteria range.
    size_t first = (f == Fn::f_SUMIFS) ? 1 : 0;
    if (f == Fn::f_SUMIFS || f == Fn::f_COUNTIFS) {
        if (a.size() < first + 2 || (a.size() - first) % 2 != 0)
            throw Unsupported{n.str};
    }
    for (size_t i = first; i + 1 < a.size(); i += 2) {
        auto r = refArg(i);
        if (!r)
            return ErrorValue::Value;
        pairs.append({*r, criterion(scalar(eval(*a[i + 1])))});
        // These functions have one criterion, and a third argument is the range to add up, so it
        // must not be read as the start of another pair.
        if (f == Fn::f_COUNTIF || f == Fn::f_SUMIF || f == Fn::f_AVERAGEIF)
            break;
    }
    if (f == Fn::f_SUMIFS) {
        target = refArg(0);
        if (!target)
            return ErrorValue::Value;
    } else if ((f == Fn::f_SUMIF || f == Fn::f_AVERAGEIF) && a.size() == 3) {
        target = refArg(2);
        if (!target)
            return ErrorValue::Value;
    } else if (f == Fn::f_SUMIF || f == Fn::f_AVERAGEIF) {
        // Without a range of its own, SUMIF adds the very cells it tests.
        target = pairs[0].range;
    }
    const CellRange& r0 = pairs[0].range.range;
    for (const Pair& p : pairs)
        if (p.range.range.rowCount() != r0.rowCount() || p.range.range.colCount() != r0.colCount())
            return ErrorValue::Value;
    // The value range takes the first range's shape from its top-left cell.
    double sum = 0;
    qint64 count = 0;
    qint64 visited = 0;
    // Tests one position, given as an offset from the corner of each range, against all criteria.
    // Only the corner of the target counts: SUMIF(A1:A5,">0",B1) adds from B1 to B5. An error in a
    // cell that would be added ends the whole function.
    auto visit = [&](int dr, int dc) -> std::optional<ErrorValue> {
        ++visited;
        for (const Pair& p : pairs)
            if (!matches(p.crit, cellValue(p.range.sheet, {p.range.range.first.row + dr, p.range.range.first.col + dc})))
                return std::nullopt;
        if (!target) {
            ++count;
            return std::nullopt;
        }
        int row = target->range.first.row + dr, col = target->range.first.col + dc;
        if (row >= kMaxRows || col >= kMaxCols)
            return std::nullopt;
        Value v = cellValue(target->sheet, {row, col});
        if (const double* d = std::get_if<double>(&v)) {
            // Texts and empty cells in the target are neither added nor counted, so AVERAGEIF
            // divides by the numbers alone.
            sum += *d;
            ++count;
        } else if (const ErrorValue* e = std::get_if<ErrorValue>(&v)) {
            return *e;
        }
        return std::nullopt;
    };
    SheetBounds b = bounds(pairs[0].range.sheet);
    int lastRow = std::min(r0.last.row, b.lastRow), lastCol = std::min(r0.last.col, b.lastCol);
    for (int row = r0.first.row; row <= lastRow; ++row)
        for (int col = r0.first.col; col <= lastCol; ++col)
            if (auto e = visit(row - r0.first.row, col - r0.first.col))
                return *e;
    // The empty cells past the sheet's last cell, when every criterion takes an empty cell.
    if (!target) {
        // COUNTIF(A1:A10,"") on a sheet whose last row is 4 visits four cells; the six below are
        // empty and are added in one step. A whole column can thus be counted without walking it.
        // Sums need no such step, as they count for nothing there.
        bool emptyMatches = std::all_of(pairs.begin(), pairs.end(), [&](const Pair& p) { return matches(p.crit, Value{}); });
        if (emptyMatches)
            count += qint64(r0.rowCount()) * r0.colCount() - visited;
        return double(count);
    }
    // An average over no numbers is #DIV/0!, whereas SUMIF gives 0.
    if (f == Fn::f_AVERAGEIF)
        return count ? num(sum / double(count)) : Value{ErrorValue::Div0};
    return num(sum);
}

// Selects one cell, a row, a column or the whole of the source. From a range the answer is again a
// reference, so SUM(INDEX(A1:C5,2,0)) adds A2:C2, and ROW or OFFSET can build on it.
EV Evaluator::indexOf(const Node& n)
{
    const auto& a = n.args;
    EV src = eval(*a[0]);
    // A row or column left out counts as 0, which means all of them.
    auto argNum = [&](size_t i) -> std::variant<double, ErrorValue> {
        if (i >= a.size() || a[i]->kind == Node::Missing)
            return 0.0;
        return toNumber(scalar(eval(*a[i])));
    };
    auto rv = argNum(1), cv = argNum(2);
    if (auto e = std::get_if<ErrorValue>(&rv))
        return Value{*e};
    if (auto e = std::get_if<ErrorValue>(&cv))
        return Value{*e};
    int row = wholeArg(std::get<double>(rv)), col = wholeArg(std::get<double>(cv));
    if (row < 0 || col < 0)
        return Value{ErrorValue::Value};
    int rows, cols;
    if (src.ref) {
        rows = src.ref->range.rowCount();
        cols = src.ref->range.colCount();
    } else if (src.array) {
        rows = int(src.array->size());
        cols = int(src.array->value(0).size());
    } else {
        rows = cols = 1;
    }
    // One index into a single row or column counts along it.
    if (a.size() == 2 && rows == 1 && cols > 1) {
        col = row;
        row = 1;
    }
    if (row > rows || col > cols)
        return Value{ErrorValue::Ref};
    if (!src.ref) {
        if (!src.array)
            return src;
        // Inside an array a whole row or column cannot be handed on as a reference. If the array
        // is a single line its first element stands for it, otherwise the answer is #VALUE!.
        if (row == 0 || col == 0) {
            if (rows == 1 || cols == 1)
                return Value{(*src.array)[std::max(row, 1) - 1].value(std::max(col, 1) - 1)};
            return Value{ErrorValue::Value};
        }
        return Value{(*src.array)[row - 1].value(col - 1)};
    }
    CellRange r = src.ref->range;
    // Starts with the whole range and narrows it in each direction for which a number above 0 was
    // given.
    CellRange out = r;
    if (row > 0)
        out.first.row = out.last.row = r.first.row + row - 1;
    if (col > 0)
        out.first.col = out.last.col = r.first.col + col - 1;
    EV e;
    e.ref = RangeRef{src.ref->sheet, out};
    return e;
}

EV Evaluator::offsetOf(const Node& n)
{
    const auto& a = n.args;
    EV base = eval(*a[0]);
    if (!base.ref)
        return Value{ErrorValue::Value};
    // Rows and columns to move by, then height and width. The size begins as that of the base
    // range, so OFFSET(A1:B2,1,0) is A2:B3.
    std::array<double, 4> k{0, 0, double(base.ref->range.rowCount()), double(base.ref->range.colCount())};
    for (size_t i = 1; i < a.size() && i <= 4; ++i) {
        if (a[i]->kind == Node::Missing)
            continue;
        auto d = toNumber(scalar(eval(*a[i])));
        if (auto e = std::get_if<ErrorValue>(&d))
            return Value{*e};
        k[i - 1] = std::trunc(std::get<double>(d));
    }
    // Computed as doubles and tested before the cast, so that a huge offset ends in #REF! and does
    // not overflow an int.
    double r1 = base.ref->range.first.row + k[0], c1 = base.ref->range.first.col + k[1];
    if (k[2] < 1 || k[3] < 1 || r1 < 0 || c1 < 0 || r1 + k[2] > kMaxRows || c1 + k[3] > kMaxCols)
        return Value{ErrorValue::Ref};
    EV e;
    e.ref = RangeRef{base.ref->sheet, {{int(r1), int(c1)}, {int(r1 + k[2] - 1), int(c1 + k[3] - 1)}}};
    return e;
}

EV Evaluator::indirectOf(const Node& n)
{
    const auto& a = n.args;
    if (a.size() == 2 && a[1]->kind != Node::Missing) {
        auto b = toBool(scalar(eval(*a[1])));
        if (auto e = std::get_if<ErrorValue>(&b))
            return Value{*e};
        // FALSE asks for the R1C1 notation, which is not read here; the cell keeps its value.
        if (!std::get<bool>(b))
            throw Unsupported{QStringLiteral("INDIRECT(…,FALSE)")};
    }
    Value v = scalar(eval(*a[0]));
    if (auto e = std::get_if<ErrorValue>(&v))
        return Value{*e};
    // The text must be exactly one reference, with or without a sheet: "A1+1" is #REF!. Without a
    // sheet it means the sheet of the formula. As the target is known only at this point,
    // recalcCell() learns of it through the cells actually read.
    QList<Token> toks = tokenize(toText(v).trimmed());
    if (toks.size() != 1 || toks[0].kind != Token::Ref)
        return Value{ErrorValue::Ref};
    int sheet = m_sheet;
    if (toks[0].hasSheet) {
        sheet = m_book.sheetIndex(toks[0].sheet);
        if (sheet < 0)
            return Value{ErrorValue::Ref};
    }
    EV e;
    e.ref = RangeRef{sheet, toks[0].range};
    return e;
}

// Dispatches every function. Each case first checks the number of arguments with need(), then
// reads them in turn, and the first error met becomes the result. An unknown function or a wrong
// count throws Unsupported, so the stored value of the cell is kept.
EV Evaluator::call(const Node& n)
{
    const Fn f = n.fn;
    const auto& a = n.args;
    const size_t argc = a.size();
    if (f == Fn::Unknown)
        throw Unsupported{n.str};
    auto need = [&](size_t lo, size_t hi) {
        if (argc < lo || argc > hi)
            throw Unsupported{n.str};   // a count the spreadsheet itself would refuse: leave the cached value
    };
    // def is the value for an argument that is left out. An empty text counts as 0 here, unlike
    // with operators, where it is #VALUE!.
    auto numArg = [&](size_t i, double def = 0) -> std::variant<double, ErrorValue> {
        if (i >= argc || a[i]->kind == Node::Missing)
            return def;
        Value v = scalar(eval(*a[i]));
        return toNumber(isString(v) && std::get<QString>(v).isEmpty() ? Value{} : v);
    };
    auto textArg = [&](size_t i, const QString& def = {}) -> std::variant<QString, ErrorValue> {
        if (i >= argc || a[i]->kind == Node::Missing)
            return def;
        Value v = scalar(eval(*a[i]));
        if (auto e = std::get_if<ErrorValue>(&v))
            return *e;
        return toText(v);
    };
// Declares a variable and leaves the enclosing function with the error if the argument holds one.
// It therefore fits only where a Value can be returned as the result. The inner block keeps t_ to
// itself, so the macro can be used several times in one scope.
#define NUM(var, i, def)                                           \
    double var;                                                    \
    {                                                              \
        auto t_ = numArg(i, def);                                  \
        if (auto e_ = std::get_if<ErrorValue>(&t_))                \
            return Value{*e_};                                     \
        var = std::get<double>(t_);                                \
    }
// The same for texts. The variable lives in the scope of the use, while a number or a boolean
// arrives already converted to its text.
#define TEXT(var, i)                                               \
    QString var;                                                   \
    {                                                              \
        auto t_ = textArg(i);                                      \
        if (auto e_ = std::get_if<ErrorValue>(&t_))                \
            return Value{*e_};                                     \
        var = std::get<QString>(t_);                               \
    }
    auto unaryMath = [&](auto fn) -> EV {
        need(1, 1);
        NUM(x, 0, 0);
        return num(fn(x));
    };

    switch (f) {
    case Fn::Unknown:
        break;
    // --- statistics and sums ---
    case Fn::f_SUM:
    case Fn::f_PRODUCT:
    case Fn::f_SUMSQ:
    case Fn::f_AVERAGE:
    case Fn::f_MIN:
    case Fn::f_MAX:
    case Fn::f_MEDIAN:
    case Fn::f_STDEV:
    case Fn::f_STDEVP:
    case Fn::f_VAR:
    case Fn::f_VARP: {
        need(1, 255);
        std::vector<double> xs;
        if (auto e = numbers(n, xs))
            return Value{*e};
        // PRODUCT, MIN and MAX have no use for the sum; AVERAGE and the deviations build on it.
        double sum = 0;
        for (double x : xs)
            sum += x;
        switch (f) {
        case Fn::f_SUM: return num(sum);
        case Fn::f_PRODUCT: {
            double p = 1;
            for (double x : xs)
                p *= x;
            // With no number at all the product is 0, and not the 1 the loop starts with.
            return num(xs.empty() ? 0 : p);
        }
        case Fn::f_SUMSQ: {
            double s = 0;
            for (double x : xs)
                s += x * x;
            return num(s);
        }
        case Fn::f_AVERAGE: return xs.empty() ? Value{ErrorValue::Div0} : num(sum / double(xs.size()));
        case Fn::f_MIN: return Value{xs.empty() ? 0.0 : *std::min_element(xs.begin(), xs.end())};
        case Fn::f_MAX: return Value{xs.empty() ? 0.0 : *std::max_element(xs.begin(), xs.end())};
        case Fn::f_MEDIAN: {
            if (xs.empty())
                return Value{ErrorValue::Num};
            std::sort(xs.begin(), xs.end());
            // With an even count the two middle values are averaged: 1, 3, 4, 10 gives 3.5.
            size_t m = xs.size() / 2;
            return num(xs.size() % 2 ? xs[m] : (xs[m - 1] + xs[m]) / 2);
        }
        default: {
            // STDEV and VAR treat the numbers as a sample and divide by one less than their count,
            // so they need two of them; STDEVP and VARP need one. For 2, 4, 6 the squares add up
            // to 8: VAR is 4, STDEV is 2 and VARP is about 2.67.
            bool sample = f == Fn::f_STDEV || f == Fn::f_VAR;
            if (xs.size() < (sample ? 2u : 1u))
                return Value{ErrorValue::Div0};
            double mean = sum / double(xs.size()), ss = 0;
            for (double x : xs)
                ss += (x - mean) * (x - mean);
            double var = ss / double(xs.size() - (sample ? 1 : 0));
            return num(f == Fn::f_STDEV || f == Fn::f_STDEVP ? std::sqrt(var) : var);
        }
        }
    }
    case Fn::f_COUNT:
    case Fn::f_COUNTA: {
        need(1, 255);
        double count = 0;
        for (const auto& arg : a) {
            if (arg->kind == Node::Missing) {
                // COUNTA counts an argument left empty, while COUNT does not: COUNTA(1,,2) is 3.
                count += f == Fn::f_COUNTA;
                continue;
            }
            forEach(eval(*arg), [&](const Value& v, bool inRange) {
                if (f == Fn::f_COUNTA)
                    count += !isEmpty(v);
                else if (isNumber(v) || (!inRange && (isBool(v) || (isString(v) && textNumber(std::get<QString>(v))))))
                    count += 1;
            });
        }
        return Value{count};
    }
    case Fn::f_COUNTBLANK: {
        need(1, 1);
        EV e = eval(*a[0]);
        if (!e.ref)
            return Value{ErrorValue::Value};
        // Counts the cells with content and takes them from the size of the range, so cells that
        // are not stored need no visit. A formula that answered "" counts as blank.
        double filled = 0;
        forEach(e, [&](const Value& v, bool) { filled += !(isEmpty(v) || (isString(v) && std::get<QString>(v).isEmpty())); });
        return Value{double(e.ref->range.rowCount()) * e.ref->range.colCount() - filled};
    }
    case Fn::f_LARGE:
    case Fn::f_SMALL: {
        need(2, 2);
        std::vector<double> xs;
        // Only the first argument supplies numbers; k is read apart from them, as it would
        // otherwise be ranked along with the data.
        if (auto e = numbers(n, xs, 0, 1))
            return Value{*e};
        NUM(k, 1, 0);
        // A fractional k is raised to the next whole number, so 1.5 asks for the second value.
        auto idx = qint64(wholeArg(std::ceil(k)));
        if (idx < 1 || idx > qint64(xs.size()))
            return Value{ErrorValue::Num};
        std::sort(xs.begin(), xs.end());
        // The list is sorted upwards, so the idx-th largest is counted from its end.
        return Value{f == Fn::f_SMALL ? xs[size_t(idx - 1)] : xs[xs.size() - size_t(idx)]};
    }
    case Fn::f_RANK: {
        need(2, 3);
        NUM(x, 0, 0);
        std::vector<double> xs;
        if (auto e = numbers(n, xs, 1, 2))
            return Value{*e};
        NUM(order, 2, 0);
        double rank = 1;
        bool present = false;
        // The rank is one more than the count of values ahead, so equal values share it: 5 among
        // 7, 5, 5, 3 has rank 2. Order 0 puts the largest first. A number that does not occur in
        // the list is #N/A.
        for (double y : xs) {
            int c = compareNumbers(y, x);
            present |= c == 0;
            if (order == 0 ? c > 0 : c < 0)
                rank += 1;
        }
        return present ? Value{rank} : Value{ErrorValue::NA};
    }
    case Fn::f_COUNTIF:
        need(2, 2);
        return criteriaFunction(n);
    case Fn::f_SUMIF:
    case Fn::f_AVERAGEIF:
        need(2, 3);
        return criteriaFunction(n);
    case Fn::f_COUNTIFS:
    case Fn::f_SUMIFS:
        need(2, 255);
        return criteriaFunction(n);
    case Fn::f_SUMPRODUCT: {
        need(1, 255);
        std::vector<Matrix> grids;
        // Has to be raised before the arguments are evaluated, as it makes the operators in them
        // build arrays. A thrown Unsupported skips the decrement, but the Evaluator ends with that
        // formula.
        ++m_arrayContext;
        std::optional<ErrorValue> failed;
        for (const auto& arg : a) {
            ErrorValue why = ErrorValue::Value;
            auto g = grid(eval(*arg), true, &why);
            if (!g) {
                failed = why;
                break;
            }
            grids.push_back(std::move(*g));
        }
        --m_arrayContext;
        if (failed)
            return Value{*failed};
        // All arguments must have the shape of the first; a single row or column is not stretched
        // between arguments, unlike inside an operator.
        qsizetype rows = grids[0].size(), cols = grids[0].value(0).size();
        for (const Matrix& g : grids)
            if (g.size() != rows || g.value(0).size() != cols)
                return Value{ErrorValue::Value};
        double sum = 0;
        for (qsizetype i = 0; i < rows; ++i)
            for (qsizetype j = 0; j < cols; ++j) {
                double p = 1;
                for (const Matrix& g : grids) {
                    const Value& v = g[i].value(j);
                    if (const ErrorValue* e = std::get_if<ErrorValue>(&v))
                        return Value{*e};
                    const double* d = std::get_if<double>(&v);
                    // Whatever is not a number counts as 0, booleans included. SUMPRODUCT(A1:A3>1)
                    // is therefore 0, and the condition must be multiplied or negated twice to
                    // count.
                    p *= d ? *d : 0.0;
                }
                sum += p;
            }
        return num(sum);
    }
    // --- mathematics and rounding ---
    case Fn::f_MOD: {
        need(2, 2);
        NUM(x, 0, 0);
        NUM(d, 1, 0);
        if (d == 0)
            return Value{ErrorValue::Div0};
        // fmod gives the sign of x, while the spreadsheet wants that of the divisor: -7 by 3
        // leaves -1 and becomes 2.
        double r = std::fmod(x, d);
        if (r != 0 && ((r < 0) != (d < 0)))
            r += d;
        // A remainder that equals the divisor at 15 digits is only rounding: MOD(1,0.1) leaves
        // 0.09999999999999995 and becomes 0.
        if (compareNumbers(r, d) == 0)
            r = 0;
        return num(r);
    }
    case Fn::f_QUOTIENT: {
        need(2, 2);
        NUM(x, 0, 0);
        NUM(d, 1, 0);
        if (d == 0)
            return Value{ErrorValue::Div0};
        // 0.3/0.1 is 2.9999999999999996 and would be cut to 2; rounded to 15 digits first, it
        // gives 3.
        return num(std::trunc(significant15(x / d)));
    }
    case Fn::f_SQRT: {
        need(1, 1);
        NUM(x, 0, 0);
        return x < 0 ? Value{ErrorValue::Num} : num(std::sqrt(x));
    }
    case Fn::f_POWER: {
        need(2, 2);
        NUM(x, 0, 0);
        NUM(y, 1, 0);
        // Goes through the operator, so POWER and ^ agree on the cases with base 0.
        return binary(QStringLiteral("^"), x, y);
    }
    case Fn::f_EXP: return unaryMath([](double x) { return std::exp(x); });
    case Fn::f_LN:
    case Fn::f_LOG10: {
        need(1, 1);
        NUM(x, 0, 0);
        if (x <= 0)
            return Value{ErrorValue::Num};
        return num(f == Fn::f_LN ? std::log(x) : std::log10(x));
    }
    case Fn::f_LOG: {
        need(1, 2);
        NUM(x, 0, 0);
        NUM(base, 1, 10);
        if (x <= 0 || base <= 0)
            return Value{ErrorValue::Num};
        if (base == 1)
            return Value{ErrorValue::Div0};
        // For base 10 the library's own function is used, because the quotient of logarithms
        // misses whole results: for 1000 it gives 2.9999999999999996.
        return num(base == 10 ? std::log10(x) : std::log(x) / std::log(base));
    }
    case Fn::f_PI:
        need(0, 0);
        return Value{M_PI};
    case Fn::f_SIGN: return unaryMath([](double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; });
    case Fn::f_ABS: return unaryMath([](double x) { return std::fabs(x); });
    case Fn::f_INT: return unaryMath([](double x) { return std::floor(x); });
    case Fn::f_SIN: return unaryMath([](double x) { return std::sin(x); });
    case Fn::f_COS: return unaryMath([](double x) { return std::cos(x); });
    case Fn::f_TAN: return unaryMath([](double x) { return std::tan(x); });
    case Fn::f_ATAN: return unaryMath([](double x) { return std::atan(x); });
    case Fn::f_RADIANS: return unaryMath([](double x) { return x * M_PI / 180; });
    case Fn::f_DEGREES: return unaryMath([](double x) { return x * 180 / M_PI; });
    case Fn::f_ASIN:
    case Fn::f_ACOS: {
        need(1, 1);
        NUM(x, 0, 0);
        if (x < -1 || x > 1)
            return Value{ErrorValue::Num};
        return num(f == Fn::f_ASIN ? std::asin(x) : std::acos(x));
    }
    case Fn::f_ATAN2: {
        need(2, 2);
        NUM(x, 0, 0);
        NUM(y, 1, 0);
        if (x == 0 && y == 0)
            return Value{ErrorValue::Div0};
        // The spreadsheet names x first and the C library y, hence the swap. With both 0 there is
        // no angle.
        return num(std::atan2(y, x));
    }
    case Fn::f_ROUND:
    case Fn::f_ROUNDUP:
    case Fn::f_ROUNDDOWN:
    case Fn::f_TRUNC: {
        need(f == Fn::f_TRUNC ? 1 : 2, 2);
        NUM(x, 0, 0);
        NUM(d, 1, 0);
        // The limit keeps the power of ten below finite and above 0, so the division by scale is
        // never one by zero.
        int digits = int(std::clamp(std::trunc(d), -308.0, 308.0));
        if (f == Fn::f_ROUND)
            return num(roundHalfAway(x, digits));
        double scale = std::pow(10.0, digits);
        // Without the rounding, 1.1*100 = 110.00000000000001 would be raised to 111, and
        // ROUNDUP(1.1,2) would give 1.11. Direction is judged by the magnitude: up means away from
        // zero, down means toward it.
        double y = significant15(x * scale);
        double r = f == Fn::f_ROUNDUP ? std::ceil(std::fabs(y)) : std::floor(std::fabs(y));
        return num(std::copysign(r, x) / scale);
    }
    case Fn::f_CEILING:
    case Fn::f_FLOOR:
    case Fn::f_MROUND: {
        need(f == Fn::f_MROUND ? 2 : 1, 2);
        NUM(x, 0, 0);
        // The default step takes the sign of x, so a negative number passes the test of signs
        // below.
        NUM(s, 1, x < 0 ? -1 : 1);
        if (s == 0)
            return Value{f == Fn::f_FLOOR ? Value{ErrorValue::Div0} : Value{0.0}};
        if ((x > 0 && s < 0) || (f == Fn::f_MROUND && x < 0 && s > 0))
            return Value{ErrorValue::Num};
        // Counts how many steps x holds and rounds that count: CEILING(7,5) has 1.4 steps, takes 2
        // and gives 10. The 15 digits matter for steps such as 0.2: 0.6/0.2 is 2.9999999999999996,
        // and FLOOR would lose a whole step.
        double q = significant15(x / s);
        double k = f == Fn::f_CEILING ? std::ceil(q) : f == Fn::f_FLOOR ? std::floor(q) : std::floor(std::fabs(q) + 0.5);
        return num(k * s);
    }
    case Fn::f_EVEN:
    case Fn::f_ODD: {
        need(1, 1);
        NUM(x, 0, 0);
        // Works on the magnitude and gives the sign back at the end, so both round away from zero:
        // EVEN(-1.5) is -2, EVEN(3) is 4 and ODD(0) is 1.
        double m = std::ceil(significant15(std::fabs(x)));
        if (f == Fn::f_EVEN)
            m = std::fmod(m, 2) == 0 ? m : m + 1;
        else
            m = std::fmod(m, 2) == 1 ? m : m + 1;
        return num(std::copysign(m, x));
    }
    // --- logic ---
    case Fn::f_TRUE:
    case Fn::f_FALSE:
        need(0, 0);
        return Value{f == Fn::f_TRUE};
    case Fn::f_NA:
        need(0, 0);
        return Value{ErrorValue::NA};
    case Fn::f_IF: {
        need(1, 3);
        auto c = toBool(scalar(eval(*a[0])));
        if (auto e = std::get_if<ErrorValue>(&c))
            return Value{*e};
        // Only the branch taken is evaluated, so an error or an unsupported function in the other
        // does no harm. A branch left empty, as in IF(A1,,5), gives 0. The result can be a
        // reference, and so can serve as a range in SUM.
        if (std::get<bool>(c))
            return argc >= 2 ? (a[1]->kind == Node::Missing ? EV{Value{0.0}} : eval(*a[1])) : EV{Value{true}};
        if (argc < 3)
            return Value{false};
        return a[2]->kind == Node::Missing ? EV{Value{0.0}} : eval(*a[2]);
    }
    case Fn::f_IFERROR:
    case Fn::f_IFNA: {
        need(2, 2);
        // Catches error values, not unsupported functions: those leave as an exception, pass
        // through here, and the cell keeps its stored value.
        Value v = scalar(eval(*a[0]));
        const ErrorValue* e = std::get_if<ErrorValue>(&v);
        if (e && (f == Fn::f_IFERROR || *e == ErrorValue::NA))
            return a[1]->kind == Node::Missing ? EV{Value{0.0}} : EV{scalar(eval(*a[1]))};
        return isEmpty(v) ? Value{0.0} : v;
    }
    case Fn::f_AND:
    case Fn::f_OR: {
        need(1, 255);
        bool isAnd = f == Fn::f_AND;
        bool result = isAnd, any = false;
        std::optional<ErrorValue> error;
        for (const auto& arg : a) {
            // All arguments are evaluated even when the result is already settled, so
            // AND(FALSE,1/0) is #DIV/0!. Texts and empty cells inside a range are skipped; if
            // nothing remains to judge, the answer is #VALUE!.
            forEach(eval(*arg), [&](const Value& v, bool inRange) {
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
    case Fn::f_NOT: {
        need(1, 1);
        auto b = toBool(scalar(eval(*a[0])));
        if (auto e = std::get_if<ErrorValue>(&b))
            return Value{*e};
        return Value{!std::get<bool>(b)};
    }
    case Fn::f_ISERROR:
    case Fn::f_ISERR:
    case Fn::f_ISNA:
    case Fn::f_ISBLANK:
    case Fn::f_ISNUMBER:
    case Fn::f_ISTEXT:
    case Fn::f_ISLOGICAL: {
        need(1, 1);
        // The error is looked at as a value here and not passed on, which is what sets this group
        // apart from most of the functions.
        Value v = scalar(eval(*a[0]));
        const ErrorValue* e = std::get_if<ErrorValue>(&v);
        switch (f) {
        case Fn::f_ISERROR: return Value{e != nullptr};
        case Fn::f_ISERR: return Value{e != nullptr && *e != ErrorValue::NA};
        case Fn::f_ISNA: return Value{e != nullptr && *e == ErrorValue::NA};
        case Fn::f_ISBLANK: return Value{isEmpty(v)};
        case Fn::f_ISNUMBER: return Value{isNumber(v)};
        case Fn::f_ISTEXT: return Value{isString(v)};
        default: return Value{isBool(v)};
        }
    }
    // --- lookup and reference ---
    case Fn::f_VLOOKUP:
    case Fn::f_HLOOKUP:
        need(3, 4);
        return lookup(n, f == Fn::f_VLOOKUP);
    case Fn::f_LOOKUP: {
        need(2, 3);
        Value key = scalar(eval(*a[0]));
        if (auto e = std::get_if<ErrorValue>(&key))
            return Value{*e};
        ErrorValue why = ErrorValue::Value;
        auto in = grid(eval(*a[1]), true, &why);
        if (!in)
            return Value{why};
        std::optional<Matrix> out;
        if (argc == 3) {
            // Not cut to the filled part, so that positions beyond the last stored cell still
            // exist and answer with an empty value.
            out = grid(eval(*a[2]), false, &why);
            if (!out)
                return Value{why};
        }
        // A table searches its first column (or row, when wider than tall) and answers from its last.
        bool down = in->size() >= in->value(0).size();
        QList<Value> keys, results;
        for (qsizetype i = 0; i < (down ? in->size() : in->value(0).size()); ++i) {
            keys.append(down ? (*in)[i].value(0) : (*in)[0].value(i));
            // A single column or row is its own last one, so without a result range LOOKUP gives
            // back the key it found.
            results.append(down ? (*in)[i].value(in->value(0).size() - 1) : (*in)[in->size() - 1].value(i));
        }
        int k = approximatePosition(keys, key, 1);
        if (k < 0)
            return Value{ErrorValue::NA};
        if (!out)
            return results.value(k);
        bool outDown = out->size() >= out->value(0).size();
        // The result range may be shorter than the keys, and a position beyond its end is #N/A.
        if (k >= (outDown ? out->size() : out->value(0).size()))
            return Value{ErrorValue::NA};
        return outDown ? (*out)[k].value(0) : (*out)[0].value(k);
    }
    case Fn::f_MATCH: {
        need(2, 3);
        Value key = scalar(eval(*a[0]));
        if (auto e = std::get_if<ErrorValue>(&key))
            return Value{*e};
        // Read before the list, and 1 when left out: 1 wants ascending data, -1 descending, and 0
        // takes the first equal value in any order.
        NUM(type, 2, 1);
        ErrorValue why = ErrorValue::Value;
        auto in = grid(eval(*a[1]), true, &why);
        if (!in)
            return Value{why};
        QList<Value> values;
        // The list has to be one row or one column; a block of cells is #N/A.
        if (in->size() == 1)
            values = (*in)[0];
        else if (in->value(0).size() == 1)
            for (const auto& row : *in)
                values.append(row.value(0));
        else
            return Value{ErrorValue::NA};
        int t = type > 0 ? 1 : type < 0 ? -1 : 0;
        int found = -1;
        if (t == 0) {
            // A number, boolean or error is compared as a criterion would be. A text key is taken
            // as it stands: without the resets, ">5" would be read as an operator and "12" would
            // find the number 12. Wildcards keep their meaning.
            Criterion c = criterion(key);
            if (!isString(key))
                c.hadOp = true;   // only values of the key's kind
            else {
                c.text = std::get<QString>(key);
                c.op = Criterion::Eq;
                c.number.reset();
                c.boolean.reset();
                c.error.reset();
                if (c.text.contains(u'*') || c.text.contains(u'?'))
                    c.pattern = wildcard(c.text);
            }
            for (int i = 0; i < values.size() && found < 0; ++i)
                if (!isEmpty(values[i]) && matches(c, values[i]))
                    found = i;
        } else {
            found = approximatePosition(values, key, t);
        }
        return found < 0 ? Value{ErrorValue::NA} : Value{double(found + 1)};
    }
    case Fn::f_INDEX:
        need(2, 3);
        return indexOf(n);
    case Fn::f_CHOOSE: {
        need(2, 255);
        NUM(k, 0, 0);
        // k is cut to a whole number, and only the chosen argument is evaluated.
        int i = wholeArg(k);
        if (i < 1 || size_t(i) >= argc)
            return Value{ErrorValue::Value};
        return a[size_t(i)]->kind == Node::Missing ? EV{Value{0.0}} : eval(*a[size_t(i)]);
    }
    case Fn::f_ROW:
    case Fn::f_COLUMN: {
        need(0, 1);
        // Without an argument the position is that of the formula itself, not of a cell it reads.
        if (argc == 0 || a[0]->kind == Node::Missing)
            return Value{double(f == Fn::f_ROW ? m_at.row + 1 : m_at.col + 1)};
        EV e = eval(*a[0]);
        if (!e.ref)
            return Value{ErrorValue::Value};
        return Value{double(f == Fn::f_ROW ? e.ref->range.first.row + 1 : e.ref->range.first.col + 1)};
    }
    case Fn::f_ROWS:
    case Fn::f_COLUMNS: {
        need(1, 1);
        EV e = eval(*a[0]);
        if (e.ref)
            return Value{double(f == Fn::f_ROWS ? e.ref->range.rowCount() : e.ref->range.colCount())};
        if (e.array)
            return Value{double(f == Fn::f_ROWS ? e.array->size() : e.array->value(0).size())};
        return Value{1.0};
    }
    case Fn::f_OFFSET:
        need(3, 5);
        return offsetOf(n);
    case Fn::f_INDIRECT:
        need(1, 2);
        return indirectOf(n);
    // --- text ---
    case Fn::f_TEXT: {
        need(2, 2);
        Value v = scalar(eval(*a[0]));
        if (auto e = std::get_if<ErrorValue>(&v))
            return Value{*e};
        TEXT(code, 1);
        // A text that reads as a number is formatted as one, so dates and amounts kept as text
        // take the format as well. Other texts go through the text part of the format.
        if (const QString* s = std::get_if<QString>(&v))
            if (auto d = textNumber(*s))
                v = *d;
        auto fmt = NumberFormat::parse(code);
        if (!fmt)
            return Value{ErrorValue::Value};
        return Value{fmt->format(v, date1904()).text};
    }
    case Fn::f_VALUE: {
        need(1, 1);
        Value v = scalar(eval(*a[0]));
        // Numbers and errors pass unchanged and an empty cell is 0. A boolean is no text and ends
        // in #VALUE!, although operators count it as 1 or 0.
        if (isNumber(v) || isError(v))
            return v;
        if (isEmpty(v))
            return Value{0.0};
        if (isString(v))
            if (auto d = textNumber(std::get<QString>(v).trimmed()))
                return Value{*d};
        return Value{ErrorValue::Value};
    }
    case Fn::f_LEFT:
    case Fn::f_RIGHT: {
        need(1, 2);
        TEXT(s, 0);
        NUM(k, 1, 1);
        if (k < 0)
            return Value{ErrorValue::Value};
        // The limit is applied while the count is still a double, so a huge number does not
        // overflow in the cast. A count beyond the text gives all of it.
        qsizetype len = qsizetype(std::min<double>(k, double(s.size())));
        return Value{f == Fn::f_LEFT ? s.left(len) : s.right(len)};
    }
    case Fn::f_MID: {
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
    case Fn::f_LEN: {
        need(1, 1);
        TEXT(s, 0);
        // Counts UTF-16 units, so a character outside the basic plane counts as two.
        return Value{double(s.size())};
    }
    case Fn::f_CONCATENATE: {
        need(1, 255);
        QString out;
        for (size_t i = 0; i < argc; ++i) {
            TEXT(s, i);
            out += s;
        }
        return Value{out};
    }
    case Fn::f_TRIM: {
        need(1, 1);
        TEXT(s, 0);
        // Removes spaces at both ends and leaves one between words. Only the plain space counts;
        // tabs, line breaks and wide spaces stay.
        QStringList words = s.split(u' ', Qt::SkipEmptyParts);
        return Value{words.join(u' ')};
    }
    case Fn::f_UPPER:
    case Fn::f_LOWER: {
        need(1, 1);
        TEXT(s, 0);
        return Value{f == Fn::f_UPPER ? s.toUpper() : s.toLower()};
    }
    case Fn::f_FIND:
    case Fn::f_SEARCH: {
        need(2, 3);
        TEXT(what, 0);
        TEXT(within, 1);
        NUM(start, 2, 1);
        // The position just past the last character is allowed, where only an empty search text
        // can be found.
        if (start < 1 || start > within.size() + 1)
            return Value{ErrorValue::Value};
        qsizetype from = qsizetype(start) - 1;
        qsizetype at = -1;
        if (f == Fn::f_FIND) {
            at = within.indexOf(what, from, Qt::CaseSensitive);
        } else if (what.contains(u'*') || what.contains(u'?')) {
            // wildcard() builds an expression for the whole text, and SEARCH wants a place inside
            // it, so the anchors are cut off by their length. This relies on the exact form
            // anchoredPattern() writes. FIND knows no wildcards and respects case.
            QString p = wildcard(what).pattern();
            // Unanchored: the first place the pattern begins.
            p = p.mid(QStringLiteral("\\A(?:").size(), p.size() - QStringLiteral("\\A(?:").size() - QStringLiteral(")\\z").size());
            QRegularExpression re(p, QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
            auto m = re.match(within, from);
            at = m.hasMatch() ? m.capturedStart() : -1;
        } else {
            at = within.indexOf(what, from, Qt::CaseInsensitive);
        }
        return at < 0 ? Value{ErrorValue::Value} : Value{double(at + 1)};
    }
    case Fn::f_SUBSTITUTE: {
        need(3, 4);
        TEXT(s, 0);
        TEXT(from, 1);
        TEXT(to, 2);
        // An empty search text would fit between all characters; the text comes back unchanged.
        if (from.isEmpty())
            return Value{s};
        if (argc == 4) {
            NUM(k, 3, 0);
            if (k < 1)
                return Value{ErrorValue::Value};
            qsizetype at = -1;
            // If the text holds fewer than k occurrences nothing is replaced, and the answer is
            // the original text.
            for (int i = 0; i < wholeArg(k); ++i) {
                at = s.indexOf(from, at + 1);
                if (at < 0)
                    return Value{s};
            }
            return Value{s.left(at) + to + s.mid(at + from.size())};
        }
        return Value{QString(s).replace(from, to)};
    }
    case Fn::f_REPLACE: {
        need(4, 4);
        TEXT(s, 0);
        NUM(start, 1, 0);
        NUM(k, 2, 0);
        TEXT(with, 3);
        if (start < 1 || k < 0)
            return Value{ErrorValue::Value};
        // A start beyond the end is moved to the end, so the new text is appended:
        // REPLACE("abc",10,2,"x") is abcx.
        qsizetype from = std::min<qsizetype>(qsizetype(wholeArg(start)) - 1, s.size());
        return Value{s.left(from) + with + s.mid(from + qsizetype(std::min<double>(k, double(s.size()))))};
    }
    case Fn::f_REPT: {
        need(2, 2);
        TEXT(s, 0);
        NUM(k, 1, 0);
        // Tested as a product of doubles before any text is built. 32767 is the longest text a
        // cell can hold.
        if (k < 0 || double(s.size()) * std::trunc(k) > 32767)
            return Value{ErrorValue::Value};
        return Value{s.repeated(qsizetype(k))};
    }
    case Fn::f_EXACT: {
        need(2, 2);
        TEXT(x, 0);
        TEXT(y, 1);
        return Value{x == y};
    }
    // Errors pass, TRUE is 1, and a text is 0 even if it looks like a number, which is where N
    // differs from VALUE.
    case Fn::f_N: {
        need(1, 1);
        Value v = scalar(eval(*a[0]));
        if (isNumber(v) || isError(v))
            return v;
        if (const bool* b = std::get_if<bool>(&v))
            return Value{*b ? 1.0 : 0.0};
        return Value{0.0};
    }
    case Fn::f_T: {
        need(1, 1);
        Value v = scalar(eval(*a[0]));
        if (isString(v) || isError(v))
            return v;
        return Value{QString()};
    }
    // --- dates and times ---
    case Fn::f_DATE:
    case Fn::f_TIME:
    case Fn::f_YEAR:
    case Fn::f_MONTH:
    case Fn::f_DAY:
    case Fn::f_HOUR:
    case Fn::f_MINUTE:
    case Fn::f_SECOND:
    case Fn::f_WEEKDAY:
    case Fn::f_TODAY:
    case Fn::f_NOW:
    case Fn::f_EDATE:
    case Fn::f_EOMONTH:
        return dateFunction(n);
    }
#undef NUM
#undef TEXT
    // Reached by a function that is in the name list but has no case above.
    throw Unsupported{n.str};
}

// Does the date and time functions. Arguments arrive as serials in the workbook's date system,
// texts having been read as dates on the way, and results go back as serials. What lies outside
// the system's range of dates is #NUM!.
Value Evaluator::dateFunction(const Node& n)
{
    const Fn f = n.fn;
    const auto& a = n.args;
    const size_t argc = a.size();
    auto need = [&](size_t lo, size_t hi) {
        if (argc < lo || argc > hi)
            throw Unsupported{n.str};
    };
    std::array<double, 3> x{0, 0, 0};
    // Reads up to count arguments into x. One that is left out keeps the value x already has, so a
    // default must be put there before the call, as WEEKDAY does.
    auto take = [&](size_t count) -> std::optional<ErrorValue> {
        for (size_t i = 0; i < count && i < argc; ++i) {
            if (a[i]->kind == Node::Missing)
                continue;
            Value v = scalar(eval(*a[i]));
            auto d = toNumber(isString(v) && std::get<QString>(v).isEmpty() ? Value{} : v);
            if (auto e = std::get_if<ErrorValue>(&d))
                return *e;
            x[i] = std::get<double>(d);
        }
        return std::nullopt;
    };
    switch (f) {
    case Fn::f_TODAY:
    case Fn::f_NOW: {
        need(0, 0);
        QDateTime now = text::clock::now();
        double serial = serialOf(now.date(), date1904());
        // The time is added as its fraction of the day: noon adds 0.5.
        if (f == Fn::f_NOW)
            serial += now.time().msecsSinceStartOfDay() / 86400000.0;
        return serial;
    }
    case Fn::f_DATE: {
        need(3, 3);
        if (auto e = take(3))
            return *e;
        double year = std::trunc(x[0]);
        // Years 0 to 1899 count from 1900, so 107 is 2007. This holds in both date systems.
        if (year >= 0 && year < 1900)
            year += 1900;
        // Months are counted through, so those outside 1 to 12 move the year: DATE(2007,14,1) is
        // February 2008 and DATE(2007,0,1) is December 2006.
        double months = year * 12 + std::trunc(x[1]) - 1;
        double y = std::floor(months / 12), m = months - y * 12 + 1;
        if (y < (date1904() ? 1904 : 1900) || y > 9999)
            return ErrorValue::Num;
        // The day is added to the serial of the 1st and not given to QDate, so day 0 is the last
        // of the month before and day 32 runs on into the next.
        double serial = serialOf(QDate(int(y), int(m), 1), date1904()) + std::trunc(x[2]) - 1;
        if (serial < 0 || serial > 2958465)
            return ErrorValue::Num;
        return serial;
    }
    case Fn::f_TIME: {
        need(3, 3);
        if (auto e = take(3))
            return *e;
        double secs = std::trunc(x[0]) * 3600 + std::trunc(x[1]) * 60 + std::trunc(x[2]);
        if (secs < 0)
            return ErrorValue::Num;
        // Whole days are dropped: TIME(25,0,0) is one o'clock, 3600/86400.
        return std::fmod(secs, 86400) / 86400;
    }
    case Fn::f_YEAR:
    case Fn::f_MONTH:
    case Fn::f_DAY: {
        need(1, 1);
        if (auto e = take(1))
            return *e;
        // Uses the plain triple, so serial 60 gives month 2 and day 29, and serial 0 gives day 0.
        auto ymd = ymdOf(x[0], date1904());
        if (!ymd)
            return ErrorValue::Num;
        return double(f == Fn::f_YEAR ? ymd->y : f == Fn::f_MONTH ? ymd->m : ymd->d);
    }
    case Fn::f_HOUR:
    case Fn::f_MINUTE:
    case Fn::f_SECOND: {
        need(1, 1);
        if (auto e = take(1))
            return *e;
        if (x[0] < 0)
            return ErrorValue::Num;
        // The fraction of a day is rarely exact in binary, so the seconds are rounded first. Hour,
        // minute and second come from the same rounded number and agree with one another:
        // 2:59:59.6 is 3, 0 and 0. A time that rounds up to midnight starts again at 0.
        double secs = std::round(significant15((x[0] - std::floor(x[0])) * 86400));
        if (secs >= 86400)
            secs = 0;
        return f == Fn::f_HOUR ? std::floor(secs / 3600) : f == Fn::f_MINUTE ? std::floor(std::fmod(secs, 3600) / 60)
                                                                             : std::fmod(secs, 60);
    }
    case Fn::f_WEEKDAY: {
        need(1, 2);
        // The default has to be set before take(), which leaves it alone when the second argument
        // is absent or empty.
        x[1] = 1;
        if (auto e = take(2))
            return *e;
        if (x[0] < 0)
            return ErrorValue::Num;
        // Serial 1 of the 1900 system is a Sunday there.
        double days = std::floor(x[0]) + (date1904() ? 1462 : 0);
        // Serial 1 gives 7 % 7 = 0, a Sunday. In the 1904 system serial 0 becomes 1462, and 1468 %
        // 7 = 5 is a Friday.
        int sundayBased = int(std::fmod(days + 6, 7));   // 0 = Sunday
        // The types differ in the first day of the week and its number. A Sunday is 1 in type 1, 7
        // in type 2 and 6 in type 3.
        switch (wholeArg(x[1])) {
        case 1: return double(sundayBased + 1);
        case 2: return double((sundayBased + 6) % 7 + 1);
        case 3: return double((sundayBased + 6) % 7);
        default: return ErrorValue::Num;
        }
    }
    case Fn::f_EDATE:
    case Fn::f_EOMONTH: {
        need(2, 2);
        if (auto e = take(2))
            return *e;
        auto d = dateOf(x[0], date1904());
        if (!d)
            return ErrorValue::Num;
        // addMonths keeps the day where it can and otherwise takes the last of the month, so one
        // month after the 31st of January is the end of February. EOMONTH then goes to the month's
        // last day in any case: from 2024-1-15 and 1 it gives 2024-2-29.
        QDate t = d->addMonths(wholeArg(x[1]));
        if (f == Fn::f_EOMONTH)
            t = QDate(t.year(), t.month(), t.daysInMonth());
        if (!t.isValid() || t.year() < (date1904() ? 1904 : 1900) || t.year() > 9999)
            return ErrorValue::Num;
        return serialOf(t, date1904());
    }
    default:
        break;
    }
    throw Unsupported{n.str};
}

// With unsupported set, value means nothing and the caller chooses what to show instead.
struct Outcome {
    Value value;
    bool unsupported = false;
    QString what;                // the function or form not computed
};

// Parses and evaluates one formula text without changing the workbook. A null state means no
// tracking: the formula cells it reads give the values they hold.
Outcome evaluateCell(const Workbook& book, int sheet, CellAddress at, const QString& text, RecalcState* state)
{
    Outcome o;
    // Parsed anew at each evaluation: keeping the trees of a long chain costs more than parsing twice.
    Parsed p = Parser(text).parse();
    // The limit yields an ordinary result, #VALUE!, and is not reported among the formulas that
    // could not be computed.
    if (p.tooDeep) {
        o.value = ErrorValue::Value;
        return o;
    }
    if (!p.root) {
        o.unsupported = true;
        o.what = QStringLiteral("公式无法识别");
        return o;
    }
    try {
        Value v = Evaluator(book, sheet, at, state).run(*p.root);
        // A formula cell is never empty: a plain reference to an empty cell gives 0.
        o.value = isEmpty(v) ? Value{0.0} : v;
    } catch (const Unsupported& u) {
        o.unsupported = true;
        o.what = u.what;
    }
    return o;
}

// Calculates one formula cell and, first, every formula cell it reads that is not
// calculated yet, on a stack of its own: chains of any length take no recursion.
void recalcCell(RecalcState& s, int sheet, CellAddress start)
{
    // Dependencies are not worked out beforehand but show as the formula is evaluated, so OFFSET,
    // INDIRECT and the branch IF takes need no special care. For A1 = B1+C1 with formulas in both,
    // the first run of A1 finds the two missing, they are put on top and calculated, and A1 is
    // evaluated again. Each cell may run several times but is finished once.
    quint64 k0 = globalKey(sheet, start);
    if (s.status.value(k0) == 2)
        return;
    std::vector<std::pair<int, CellAddress>> stack{{sheet, start}};
    s.status.insert(k0, 1);
    while (!stack.empty()) {
        // Copied from the stack, because adding the missing cells below may move its contents.
        auto [sh, at] = stack.back();
        quint64 k = globalKey(sh, at);
        // A cell can be on the stack more than once; the later entries find it done and are
        // dropped.
        if (s.status.value(k) == 2) {
            stack.pop_back();
            continue;
        }
        Cell& c = s.book->sheet(sh).cellAt(at.row, at.col);
        Outcome o;
        // The list belongs to one evaluation, so leftovers of the last one must go first.
        s.missing.clear();
        // Array formulas are not evaluated: the cells they fill keep their stored values.
        if (!c.arrayRange.isEmpty()) {
            o.unsupported = true;
            o.what = QStringLiteral("数组公式");
        } else {
            o = evaluateCell(*s.book, sh, at, c.formula, &s);
        }
        if (!s.missing.isEmpty()) {
            // The outcome is thrown away, even if it was an error or unsupported, as it rests on
            // old values. The mark must be set before the loop below: a cell that reads itself
            // then has status 3, is not added again, and the circle ends.
            s.status.insert(k, 3);
            for (const auto& m : std::as_const(s.missing)) {
                quint64 mk = globalKey(m.first, m.second);
                int st = s.status.value(mk);
                // A cell with status 1 is already on the stack but further down, so it is added
                // again on top. It must be ready before the one that asks for it.
                if (st == 0 || st == 1) {
                    s.status.insert(mk, 1);
                    stack.push_back(m);
                }
            }
            continue;
        }
        Cell& done = s.book->sheet(sh).cellAt(at.row, at.col);
        // The flag is written on success too, which clears one left by an earlier recalculation.
        // The value of an unsupported formula is not touched.
        done.formulaUnsupported = o.unsupported;
        if (o.unsupported)
            ++s.unsupported;
        else
            done.value = o.value;
        s.status.insert(k, 2);
        stack.pop_back();
    }
}

} // namespace

Value evaluate(const Workbook& book, int sheet, CellAddress at, const QString& formula, bool* unsupported)
{
    // Accepts the formula with or without its equals sign. Formula cells it refers to are not
    // recalculated first.
    Outcome o = evaluateCell(book, sheet, at, formula.startsWith(u'=') ? formula.mid(1) : formula, nullptr);
    if (unsupported)
        *unsupported = o.unsupported;
    return o.unsupported ? Value{ErrorValue::Name} : o.value;
}

int recalculate(Workbook& book)
{
    RecalcState s;
    s.book = &book;
    for (int i = 0; i < book.sheetCount(); ++i) {
        // The addresses are collected first, so the walk over the cells has ended before any of
        // them is changed. Cells already calculated for an earlier formula are skipped by
        // recalcCell().
        QList<CellAddress> formulas;
        for (const auto& [k, c] : book.sheet(i).cells())
            if (c.hasFormula())
                formulas.append(keyAddress(k));
        for (CellAddress a : formulas)
            recalcCell(s, i, a);
    }
    return s.unsupported;
}

void recalculateCell(Workbook& book, int sheet, CellAddress at)
{
    const Cell* c = book.sheet(sheet).cell(at);
    if (!c || !c->hasFormula())
        return;
    // Starts with an empty state, so the formulas this one reads are calculated anew as well,
    // whatever values they hold. Formulas that depend on this cell are not touched.
    RecalcState s;
    s.book = &book;
    recalcCell(s, sheet, at);
}

QList<UnsupportedFormula> unsupportedFormulas(const Workbook& book)
{
    QList<UnsupportedFormula> out;
    for (int i = 0; i < book.sheetCount(); ++i)
        for (const auto& [k, c] : book.sheet(i).cells()) {
            if (!c.hasFormula() || !c.formulaUnsupported)
                continue;
            CellAddress at = keyAddress(k);
            // The cell stores the flag but not the reason, so the formula is evaluated once more
            // to learn the name of what stopped it. The value found is dropped.
            QString what = c.arrayRange.isEmpty() ? evaluateCell(book, i, at, c.formula, nullptr).what : QStringLiteral("数组公式");
            out.append({i, at, what});
        }
    return out;
}

QString unsupportedFormulasNote(const Workbook& book, int maxCells)
{
    QList<UnsupportedFormula> list = unsupportedFormulas(book);
    if (list.isEmpty())
        return {};
    QStringList cells;
    for (const UnsupportedFormula& u : list) {
        // With 12 such cells and a limit of 10, ten are named and a closing line gives the total
        // of 12.
        if (cells.size() == maxCells) {
            cells << QStringLiteral("……（共 %1 个）").arg(list.size());
            break;
        }
        cells << quoteSheetName(book.sheet(u.sheet).name()) + u'!' + cellName(u.at)
                     + (u.what.isEmpty() ? QString() : QStringLiteral("（%1）").arg(u.what));
    }
    return QStringLiteral("以下单元格的公式不能重新计算，显示、打印和保存的是它们原有的值：\n") + cells.join(u'\n');
}

// Sorted once, since the keys of a hash come in no fixed order.
const QStringList& supportedFunctions()
{
    static const QStringList names = [] {
        QStringList l = functionTable().keys();
        l.sort();
        return l;
    }();
    return names;
}

} // namespace workbook::formula
