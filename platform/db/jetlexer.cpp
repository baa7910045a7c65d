#include "platform/db/jetlexer.h"

#include "platform/db/jetsql.h"

#include <QSet>

namespace db::jet::syntax {

void fail(int number, const QString& description, const QString& detail)
{
    throw Failure{Error::make(number, description, detail)};
}

void syntaxError(const QString& what, int pos)
{
    fail(err::SyntaxError, QStringLiteral("语法错误 (操作符丢失) 在查询表达式 '%1' 中。").arg(what),
         QStringLiteral("位置 %1").arg(pos + 1));
}

namespace {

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

} // namespace

bool isKeyword(const QString& s) { return keywords().contains(s.toLower()); }

namespace {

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
                    syntaxError(m_s.mid(start), start);
                out.push_back({Tok::String, v, false, start});
            } else if (c == u'#') {
                const qsizetype e = m_s.indexOf(u'#', i + 1);
                if (e < 0)
                    syntaxError(m_s.mid(start), start);
                out.push_back({Tok::Date, m_s.mid(i + 1, e - i - 1), false, start});
                i = e + 1;
            } else if (c == u'[') {
                const qsizetype e = m_s.indexOf(u']', i + 1);
                if (e < 0)
                    syntaxError(m_s.mid(start), start);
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
                        syntaxError(QString(c), start);
                    op = c;
                }
                if (op == QLatin1String("!="))
                    syntaxError(op, start);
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

} // namespace

std::vector<Token> tokenize(const QString& sql, const Catalog* catalog)
{
    return Lexer(sql, catalog).run();
}

} // namespace db::jet::syntax
