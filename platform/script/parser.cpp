// The expression grammar of VBScript's Eval, compiled into a Program.
//
//   expression := operand { binary-operator expression }   (precedence climbing)
//   operand    := ("-" | "+") expression-at-^ | "Not" expression-at-comparison | primary
//   primary    := number | "text" | #date# | ( expression ) | name [ ( arguments ) ] { . name [ ( arguments ) ] }
//
// Precedence, loosest first: Imp, Eqv, Xor, Or, And, Not, comparisons (= <> < > <= >= Is),
// &, + -, Mod, \, * /, unary minus, ^. All binary operators group to the left.
#include "platform/script/builtins.h"
#include "platform/script/convert.h"
#include "platform/script/operators.h"
#include "platform/script/program.h"
#include "platform/text/vbdate.h"

#include <charconv>
#include <cmath>
#include <string>

namespace script::detail {

namespace {

// A line break and ":" share one kind, and so do all operators written in symbols. Word operators
// such as And or Mod arrive as Name and are told apart only when binaryOperator() or operand()
// looks them up.
enum class Tok : uint8_t {
    End,              // end of the text
    EndOfStatement,   // a line break or ":" (Eval takes one expression)
    Number,
    Text,
    Date,
    Name,
    Operator,         // op holds the BinaryOp; "-" and "+" are also prefixes
    Open,
    Close,
    Comma,
    Dot,
};

// The parser's single token of lookahead. Which fields count depends on type: next() resets value
// and bracketed but neither op nor length, so op may be read only for Operator and length only for
// Name. Otherwise they still hold what an earlier token left there.
struct Token {
    Tok type = Tok::End;
    qsizetype at = 0;
    qsizetype length = 0;
    BinaryOp op = BinaryOp::Add;
    Value value;            // Number, Text; Date: the text between the #
    bool bracketed = false; // Name written as [name]
};

// A larger number binds tighter. The gaps at 6 and 13 are the places of Not and of the signs,
// which are prefixes and are handled in operand().
int precedence(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Imp: return 1;
    case BinaryOp::Eqv: return 2;
    case BinaryOp::Xor: return 3;
    case BinaryOp::Or: return 4;
    case BinaryOp::And: return 5;
    case BinaryOp::Equal:
    case BinaryOp::NotEqual:
    case BinaryOp::Less:
    case BinaryOp::Greater:
    case BinaryOp::LessEqual:
    case BinaryOp::GreaterEqual:
    case BinaryOp::Is: return 7;
    case BinaryOp::Concat: return 8;
    case BinaryOp::Add:
    case BinaryOp::Subtract: return 9;
    case BinaryOp::Mod: return 10;
    case BinaryOp::IntDivide: return 11;
    case BinaryOp::Multiply:
    case BinaryOp::Divide: return 12;
    case BinaryOp::Power: return 14;
    }
    return 0;
}
// Not a = b is Not (a = b), since = has 7, while Not a And b is (Not a) And b, since And has only
// 5.
constexpr int kNotOperand = 7;     // Not takes a comparison and everything tighter
// -2 ^ 2 is -(2 ^ 2), that is -4, because ^ reaches 14. In -2 * 3 the * has 12, so the sign takes
// the 2 alone.
constexpr int kSignOperand = 14;   // a sign takes a power

inline bool isAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }
// Setting the bit 0x20 maps 'A'..'F' onto 'a'..'f', so one range test covers both cases.
inline bool isHexDigit(char16_t c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Lexer and recursive-descent parser in one, appending to the Program while it reads. Each grammar
// method expects its first token in m_tok, leaves m_tok on the token behind its construct and
// returns the index of the node it built. Children are appended before their parent, so their
// indexes are smaller. Errors leave by raise(), which abandons a partly filled Program.
class Parser {
public:
    // Only a pointer into source is kept, so the string has to stay alive and unchanged while the
    // parser runs.
    Parser(const QString& source, Program& out) : m_s(reinterpret_cast<const char16_t*>(source.utf16())), m_n(source.size()), m_p(out) {}

    // After the expression only line breaks and colons may follow: "1+2:" passes, "1+2:3" raises
    // 1025 at the 3. A line break in front is not skipped, so primary() meets EndOfStatement and
    // raises 1002, as it does for an empty text.
    void run()
    {
        next();
        m_p.root = expression(1);
        while (m_tok.type == Tok::EndOfStatement)
            next();
        if (m_tok.type != Tok::End)
            raise(err::ExpectedEndOfStatement);
    }

private:
    // ---- lexer ----

    void next()
    {
        // The old token's value is lost here, so primary() copies it into a constant before it
        // moves on.
        m_tok.value = Value();
        m_tok.bracketed = false;
        skipBlanks();
        m_tok.at = m_i;
        if (m_i >= m_n) {
            m_tok.type = Tok::End;
            return;
        }
        const char16_t c = m_s[m_i];
        if (c == '\r' || c == '\n' || c == ':') {
            m_tok.type = Tok::EndOfStatement;
            ++m_i;
            return;
        }
        // A dot starts a number only when a digit follows: ".5" is one number, ".x" is a Dot and a
        // name. The test has to precede the switch, whose '.' case would make a Dot of both.
        if (isDigit(c) || (c == '.' && m_i + 1 < m_n && isDigit(m_s[m_i + 1])))
            return number();
        if (isAsciiLetter(c))
            return name();
        switch (c) {
        case '"': return textLiteral();
        case '#': return dateLiteral();
        case '[': return bracketName();
        // The two characters behind & decide between a radix prefix and concatenation. In "a" &h1
        // the lexer sees a text followed by the number &H1, and run() raises 1025; in "a" &hx the
        // x is no hex digit, so the text is joined with the name hx.
        case '&':
            if (m_i + 2 < m_n) {
                const char16_t k = m_s[m_i + 1] | 0x20;
                const char16_t d = m_s[m_i + 2];
                if ((k == 'h' && isHexDigit(d)) || (k == 'o' && d >= '0' && d <= '7'))
                    return radixNumber(k == 'h');
            }
            return op(BinaryOp::Concat, 1);
        case '+': return op(BinaryOp::Add, 1);
        case '-': return op(BinaryOp::Subtract, 1);
        case '*': return op(BinaryOp::Multiply, 1);
        case '/': return op(BinaryOp::Divide, 1);
        case '\\': return op(BinaryOp::IntDivide, 1);
        case '^': return op(BinaryOp::Power, 1);
        case '=': return op(BinaryOp::Equal, 1);
        // The two-character forms are tried first, or "<=" would fall apart into Less and Equal.
        // Both characters must touch: in "1 < = 2" the = stands where an operand is due and raises
        // 1002.
        case '<':
            if (m_i + 1 < m_n && m_s[m_i + 1] == '=')
                return op(BinaryOp::LessEqual, 2);
            if (m_i + 1 < m_n && m_s[m_i + 1] == '>')
                return op(BinaryOp::NotEqual, 2);
            return op(BinaryOp::Less, 1);
        case '>':
            if (m_i + 1 < m_n && m_s[m_i + 1] == '=')
                return op(BinaryOp::GreaterEqual, 2);
            return op(BinaryOp::Greater, 1);
        case '(': return simple(Tok::Open);
        case ')': return simple(Tok::Close);
        case ',': return simple(Tok::Comma);
        case '.': return simple(Tok::Dot);
        default: raise(err::InvalidCharacter);
        }
    }

    // Blanks, tabs, comments ("'" to the end of the line) and line continuations (" _" + line break).
    void skipBlanks()
    {
        while (m_i < m_n) {
            const char16_t c = m_s[m_i];
            if (c == ' ' || c == '\t') {
                ++m_i;
            } else if (c == '\'') {
                while (m_i < m_n && m_s[m_i] != '\r' && m_s[m_i] != '\n')
                    ++m_i;
            } else if (c == '_') {
                // No name starts with an underscore, so here it can only be a continuation;
                // directly behind a name, name() has already taken it as part of that name. CR LF
                // counts as one break. An underscore followed by something else, or by the end of
                // the text, raises 1032.
                qsizetype j = m_i + 1;
                while (j < m_n && (m_s[j] == ' ' || m_s[j] == '\t'))
                    ++j;
                if (j < m_n && (m_s[j] == '\r' || m_s[j] == '\n')) {
                    if (m_s[j] == '\r' && j + 1 < m_n && m_s[j + 1] == '\n')
                        ++j;
                    m_i = j + 1;
                } else {
                    raise(err::InvalidCharacter);
                }
            } else {
                return;
            }
        }
    }

    void simple(Tok t)
    {
        m_tok.type = t;
        ++m_i;
    }

    void op(BinaryOp o, int length)
    {
        m_tok.type = Tok::Operator;
        m_tok.op = o;
        m_i += length;
    }

    // The characters are gathered as ASCII and converted by from_chars, which ignores the locale.
    // Without point and exponent, wholeNumber() picks the type: 12 is an Integer, 40000 a Long,
    // 3000000000 a Double. "1." and "1e2" are Doubles although their values are whole.
    void number()
    {
        std::string digits;
        bool whole = true;
        while (m_i < m_n && isDigit(m_s[m_i]))
            digits += char(m_s[m_i++]);
        if (m_i < m_n && m_s[m_i] == '.') {
            whole = false;
            digits += '.';
            ++m_i;
            while (m_i < m_n && isDigit(m_s[m_i]))
                digits += char(m_s[m_i++]);
        }
        // An exponent only when digits follow the E (and its sign).
        if (m_i < m_n && (m_s[m_i] | 0x20) == 'e') {
            // j looks ahead while m_i stays put. In "1e+x" the number ends as 1 and the next token
            // starts at the e.
            qsizetype j = m_i + 1;
            if (j < m_n && (m_s[j] == '+' || m_s[j] == '-'))
                ++j;
            if (j < m_n && isDigit(m_s[j])) {
                whole = false;
                digits += 'e';
                for (qsizetype k = m_i + 1; k < j; ++k)
                    digits += char(m_s[k]);
                m_i = j;
                while (m_i < m_n && isDigit(m_s[m_i]))
                    digits += char(m_s[m_i++]);
            }
        }
        double v = 0;
        const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        // 1e400 does not fit a Double; from_chars reports it as out of range, and 1031 is raised.
        if (res.ec != std::errc() || !std::isfinite(v))
            raise(err::InvalidNumber);
        m_tok.type = Tok::Number;
        m_tok.value = whole ? wholeNumber(v) : Value::number(v);
        m_tok.value.setLiteral(true);
    }

    // &H and &O: up to 16 bits an Integer, up to 32 a Long (so &HFFFF is -1);
    // the Long suffix & makes it a Long (&H8000& is 32768).
    void radixNumber(bool hex)
    {
        // Skips the & and the letter. next() has already seen one valid digit behind them, so the
        // loop runs at least once.
        m_i += 2;
        uint64_t v = 0;
        while (m_i < m_n && (hex ? isHexDigit(m_s[m_i]) : (m_s[m_i] >= '0' && m_s[m_i] <= '7'))) {
            const char16_t c = m_s[m_i++];
            v = v * (hex ? 16 : 8) + uint64_t(isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
            // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication
            // and cannot wrap in 64 bits. Leading zeros do no harm, since the value is tested and
            // not the number of digits.
            if (v > 0xFFFFFFFFull)
                raise(err::Overflow);
        }
        const bool longSuffix = m_i < m_n && m_s[m_i] == '&';
        if (longSuffix)
            ++m_i;
        m_tok.type = Tok::Number;
        // The casts keep the bits and read them as signed: 0x8000 becomes -32768, and 0x10000 no
        // longer fits 16 bits and is the Long 65536. With the suffix &HFFFF& is 65535, but
        // &HFFFFFFFF& is still -1, as a Long has no more bits.
        m_tok.value = v <= 0xFFFF && !longSuffix ? Value::integer(int16_t(uint16_t(v)))
                                                 : Value::longValue(int32_t(uint32_t(v)));
        m_tok.value.setLiteral(true);
    }

    // Starts on the opening quote. A doubled quote stands for one quote: "a""b" copies a, adds a
    // quote, copies b and ends at the last quote, giving a"b. A text must close on its own line,
    // otherwise 1033 is raised.
    void textLiteral()
    {
        QString t;
        ++m_i;
        while (true) {
            if (m_i >= m_n || m_s[m_i] == '\r' || m_s[m_i] == '\n')
                raise(err::UnterminatedString);
            if (m_s[m_i] == '"') {
                if (m_i + 1 < m_n && m_s[m_i + 1] == '"') {
                    t += u'"';
                    m_i += 2;
                    continue;
                }
                ++m_i;
                break;
            }
            // Copy the run up to the next quote or line break at once.
            qsizetype j = m_i;
            while (j < m_n && m_s[j] != '"' && m_s[j] != '\r' && m_s[j] != '\n')
                ++j;
            t += QStringView(m_s + m_i, j - m_i);
            m_i = j;
        }
        checkTextLength(t.size());
        m_tok.type = Tok::Text;
        m_tok.value = Value::string(std::move(t));
        m_tok.value.setLiteral(true);
    }

    // parseDate() is only asked whether the text is a date, so a bad literal fails with 1002 while
    // compiling. Its result is dropped and the token keeps the text, which primary() stores under
    // NodeKind::DateLiteral.
    void dateLiteral()
    {
        const qsizetype start = ++m_i;
        while (m_i < m_n && m_s[m_i] != '#' && m_s[m_i] != '\r' && m_s[m_i] != '\n')
            ++m_i;
        if (m_i >= m_n || m_s[m_i] != '#')
            raise(err::SyntaxError);
        const QString inner = QString::fromUtf16(m_s + start, m_i - start);
        ++m_i;
        if (!text::parseDate(inner))
            raise(err::SyntaxError);
        m_tok.type = Tok::Date;
        m_tok.value = Value::string(inner);
    }

    // Records only where the name stands; what it means is looked up later by tokenName(). A
    // non-ASCII letter ends the name, and the following next() raises 1032 on it.
    void name()
    {
        const qsizetype start = m_i;
        while (m_i < m_n && (isAsciiLetter(m_s[m_i]) || isDigit(m_s[m_i]) || m_s[m_i] == '_'))
            ++m_i;
        m_tok.type = Tok::Name;
        m_tok.at = start;
        m_tok.length = m_i - start;
    }

    // [any name]: never one of ours, so it evaluates to Empty.
    void bracketName()
    {
        // The recorded range leaves out the brackets, so nameOf() gives the bare name. The
        // bracketed mark keeps tokenName() from looking it up: [And] is an ordinary name and no
        // operator.
        const qsizetype start = ++m_i;
        while (m_i < m_n && m_s[m_i] != ']' && m_s[m_i] != '\r' && m_s[m_i] != '\n')
            ++m_i;
        if (m_i >= m_n || m_s[m_i] != ']')
            raise(err::SyntaxError);
        m_tok.type = Tok::Name;
        m_tok.at = start;
        m_tok.length = m_i - start;
        m_tok.bracketed = true;
        ++m_i;
    }

    // Looks up the current token anew on each call. A token that is no plain name gives the
    // default NameInfo, which the callers treat as an unknown name.
    NameInfo tokenName() const
    {
        if (m_tok.type != Tok::Name || m_tok.bracketed)
            return {};
        // A name longer than this buffer counts as unknown, so a name added to the lookup has to
        // fit into 32 characters. The narrowing to char loses nothing, because name() accepts
        // ASCII only.
        char buf[32];
        if (m_tok.length > qsizetype(sizeof buf))
            return {};
        for (qsizetype k = 0; k < m_tok.length; ++k)
            buf[k] = char(m_s[m_tok.at + k]);
        return lookupName(std::string_view(buf, size_t(m_tok.length)));
    }

    // The binary operator at the current token, if it is one.
    bool binaryOperator(BinaryOp* o) const
    {
        if (m_tok.type == Tok::Operator) {
            *o = m_tok.op;
            return true;
        }
        const NameInfo info = tokenName();
        if (info.kind != NameKind::Operator || info.index == 7)   // Not is no binary operator
            return false;
        // Indexed by the number lookupName() gives an operator word, so the order here must match
        // the lookup: 0 is And, 6 is Is. Not has 7, beyond the table, and must be turned away
        // before this line.
        static constexpr BinaryOp kWords[] = {BinaryOp::And, BinaryOp::Or, BinaryOp::Xor, BinaryOp::Eqv,
                                              BinaryOp::Imp, BinaryOp::Mod, BinaryOp::Is};
        *o = kWords[info.index];
        return true;
    }

    // ---- tree ----

    int32_t add(Node n, std::initializer_list<int32_t> children)
    {
        // A leaf has depth 1, a parent one more than its deepest child. Nesting alone would not
        // bound this, because a chain grows the tree without deeper recursion in the parser:
        // 1+1+1+1 is ((1+1)+1)+1 with depth 4. A chain of 1000 operands just passes, one more
        // raises 28.
        int depth = 1;
        for (int32_t c : children)
            if (c >= 0)
                depth = std::max(depth, m_depth[size_t(c)] + 1);
        if (depth > kMaxTreeDepth)
            raise(err::OutOfStack);
        // nodes and m_depth run in parallel, index for index, so whatever appends to one must
        // append to the other.
        m_p.nodes.push_back(n);
        m_depth.push_back(depth);
        return int32_t(m_p.nodes.size() - 1);
    }

    // Each constant gets a slot of its own, even when the same value occurs twice; operand()
    // relies on that when it negates a literal in place. named lends only its position in the
    // source.
    int32_t constant(Value v, NodeKind kind = NodeKind::Constant, const Node* named = nullptr)
    {
        m_p.constants.push_back(std::move(v));
        Node n;
        n.kind = kind;
        n.a = int32_t(m_p.constants.size() - 1);
        if (named) {
            n.nameAt = named->nameAt;
            n.nameLength = named->nameLength;
        }
        return add(n, {});
    }

    // ---- grammar ----

    struct Nesting {
        // Counts for as long as the object lives, so a normal return and an exception both undo
        // it. A parenthesis costs one level, through expression(); a sign, Not or an argument list
        // costs two, their own guard and that of expression(). The outermost expression is level
        // 1, so 199 nested parentheses pass and the 200th raises 28.
        explicit Nesting(int& d) : depth(d)
        {
            if (++depth > kMaxNesting)
                raise(err::OutOfStack);
        }
        ~Nesting() { --depth; }
        int& depth;
    };

    // Takes one operand, then each operator that binds at least as tightly as minPrecedence.
    // Parsing the right side one level higher groups equals to the left: 8-3-2 is (8-3)-2 = 3. In
    // 1+2*3 the + (9) asks for expression(10), which takes the * (12) along; in 2*3+1 the * asks
    // for expression(13), which leaves the + to the loop here.
    int32_t expression(int minPrecedence)
    {
        Nesting guard(m_nesting);
        int32_t left = operand();
        BinaryOp o;
        while (binaryOperator(&o) && precedence(o) >= minPrecedence) {
            next();
            const int32_t right = expression(precedence(o) + 1);
            Node n;
            n.kind = NodeKind::Binary;
            n.op = uint8_t(o);
            n.a = left;
            n.b = right;
            left = add(n, {left, right});
        }
        return left;
    }

    // Signs and Not are accepted wherever an operand may stand, however tightly the operator to
    // the left binds: 2 ^ -1 is 2 ^ (-1). A plus sign leaves no node, so +x is x itself.
    int32_t operand()
    {
        if (m_tok.type == Tok::Operator && (m_tok.op == BinaryOp::Subtract || m_tok.op == BinaryOp::Add)) {
            const bool minus = m_tok.op == BinaryOp::Subtract;
            next();
            Nesting guard(m_nesting);
            const int32_t x = expression(kSignOperand);
            if (!minus)
                return x;
            // A minus sign before a number literal makes a negative literal.
            Node& inner = m_p.nodes[size_t(x)];
            // Parentheses leave no node, so -(5) is folded like -5. Texts and Empty are not
            // number-like: -"5" and -foo with an unknown foo get a Unary node instead.
            if (inner.kind == NodeKind::Constant && m_p.constants[size_t(inner.a)].isNumberLike()) {
                Value& c = m_p.constants[size_t(inner.a)];
                c = unary(UnaryOp::Negate, c);
                c.setLiteral(true);
                return x;
            }
            Node n;
            n.kind = NodeKind::Unary;
            n.op = uint8_t(UnaryOp::Negate);
            n.a = x;
            return add(n, {x});
        }
        // The 7 is the index that binaryOperator() refuses. Not Not x works because expression()
        // comes back to this method.
        if (tokenName().kind == NameKind::Operator && tokenName().index == 7) {   // Not
            next();
            Nesting guard(m_nesting);
            const int32_t x = expression(kNotOperand);
            Node n;
            n.kind = NodeKind::Unary;
            n.op = uint8_t(UnaryOp::Not);
            n.a = x;
            return add(n, {x});
        }
        return primary();
    }

    // Grouping survives only in the shape of the tree. Only names go on to members(), so the dot
    // in (1).x is left over and run() raises 1025.
    int32_t primary()
    {
        switch (m_tok.type) {
        case Tok::Number:
        case Tok::Text: {
            const int32_t c = constant(m_tok.value);
            next();
            return c;
        }
        case Tok::Date: {
            const int32_t c = constant(m_tok.value, NodeKind::DateLiteral);
            next();
            return c;
        }
        case Tok::Open: {
            next();
            const int32_t x = expression(1);
            if (m_tok.type != Tok::Close)
                raise(err::ExpectedCloseParen);
            next();
            return x;
        }
        case Tok::Name: return members(nameReference());
        default: raise(err::SyntaxError);
        }
    }

    // Literals and named constants become their value at once. Blocked names and unknown calls
    // still compile, so their error arises only if the node is evaluated. The position is taken
    // from m_tok before next() replaces it.
    int32_t nameReference()
    {
        const NameInfo info = tokenName();
        Node n;
        n.nameAt = int32_t(m_tok.at);
        n.nameLength = int32_t(m_tok.length);
        switch (info.kind) {
        case NameKind::Literal:
        case NameKind::Constant: {
            const Value v = namedConstant(info.index);
            next();
            // Only a Constant turns into a call here; after a Literal the parenthesis is left
            // unread for the caller.
            if (info.kind == NameKind::Constant && m_tok.type == Tok::Open) {
                n.kind = NodeKind::UnknownCall;   // a constant called like a function
                return call(n);
            }
            return constant(v, NodeKind::Constant, &n);
        }
        case NameKind::Operator:
        case NameKind::Statement: raise(err::SyntaxError);
        case NameKind::Blocked:
            next();
            n.kind = NodeKind::Blocked;
            n.b = info.index;
            if (m_tok.type == Tok::Open)
                return call(n);
            return add(n, {});
        case NameKind::Function:
            next();
            n.kind = NodeKind::Call;
            n.fn = info.index;
            return call(n);
        case NameKind::Unknown:
            next();
            if (m_tok.type == Tok::Open) {
                n.kind = NodeKind::UnknownCall;
                return call(n);
            }
            return constant(Value(), NodeKind::Constant, &n);   // an unknown name is Empty
        }
        return -1;
    }

    // The argument list, when one follows.
    int32_t call(Node n)
    {
        // Arguments are collected locally, because calls nested in them append their own slots to
        // m_p.args meanwhile. Appended together at the end, they form one unbroken run: in
        // f(g(1,2),3) g gets slots 0 and 1, and f gets a = 2 with b = 2.
        std::vector<int32_t> args;
        if (m_tok.type == Tok::Open) {
            Nesting guard(m_nesting);
            next();
            if (m_tok.type != Tok::Close) {
                while (true) {
                    // With minArgs 1, f(1,) gets two arguments, the second missing, while f(,1)
                    // raises 1002 because no argument stands before the gap. f() does not reach
                    // this loop and has none.
                    if (m_tok.type == Tok::Comma || m_tok.type == Tok::Close) {
                        // An argument left out: only where the builtin takes an optional one.
                        if (n.kind != NodeKind::Call || int(args.size()) < builtin(n.fn).minArgs)
                            raise(err::SyntaxError);
                        args.push_back(constant(Value::missing()));
                    } else {
                        args.push_back(expression(1));
                    }
                    if (m_tok.type == Tok::Comma) {
                        next();
                        continue;
                    }
                    if (m_tok.type != Tok::Close)
                        raise(err::ExpectedCloseParen);
                    break;
                }
            }
            next();
        }
        n.a = int32_t(m_p.args.size());
        // A Blocked node already carries its error number in b, which the argument count must not
        // overwrite.
        n.b = n.kind == NodeKind::Blocked ? n.b : int32_t(args.size());
        m_p.args.insert(m_p.args.end(), args.begin(), args.end());
        int depth = 1;
        for (int32_t x : args)
            depth = std::max(depth, m_depth[size_t(x)] + 1);
        if (depth > kMaxTreeDepth)
            raise(err::OutOfStack);
        m_p.nodes.push_back(n);
        m_depth.push_back(depth);
        return int32_t(m_p.nodes.size() - 1);
    }

    // ".name" after a value: there are no objects, so evaluating it raises 424.
    int32_t members(int32_t base)
    {
        while (m_tok.type == Tok::Dot) {
            next();
            // Only the kind of token is tested, so a word such as And can be a member's name.
            if (m_tok.type != Tok::Name)
                raise(err::SyntaxError);
            Node n;
            n.kind = NodeKind::Member;
            n.a = base;
            // The node takes over its base's name, so in a.b.c both Member nodes report a. b
            // refers into nodes, so it must be read before call() or add() appends and may move
            // the array.
            const Node& b = m_p.nodes[size_t(base)];
            n.nameAt = b.nameAt;
            n.nameLength = b.nameLength;
            next();
            if (m_tok.type == Tok::Open) {
                Node args;
                // With a kind other than Call, call() refuses a left-out argument, so x.y(1,)
                // raises 1002.
                args.kind = NodeKind::UnknownCall;
                call(args);   // parsed for its syntax; never evaluated
            }
            base = add(n, {base});
        }
        return base;
    }

    const char16_t* m_s;
    qsizetype m_n;
    // Index of the next unread character, just behind the current token.
    qsizetype m_i = 0;
    Program& m_p;
    Token m_tok;
    int m_nesting = 0;
    std::vector<int> m_depth;   // tree depth of each node
};

} // namespace

// The parser reads out.source and not the argument, because the nodes hold positions in that
// string and nameOf() cuts names from it. When an error is raised, out may be partly filled, even
// with a root, so it is usable only after a normal return.
void compileInto(const QString& source, Program& out)
{
    out.source = source;
    out.nodes.clear();
    out.constants.clear();
    out.args.clear();
    out.root = -1;
    Parser(out.source, out).run();
}

} // namespace script::detail
