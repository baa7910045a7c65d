/*
 * Runs Jet SQL text through the tokenizer and then along one of three paths: translate parses the
 * tokens and emits the SQLite statement, excelTarget cuts a workbook target out of the statement,
 * and parseCriterion reads a field, an operator and a literal. Errors below these entry points
 * travel as a thrown Failure, which all three catch, so callers see a Result or an empty optional.
 * Only translate has a Catalog to give the tokenizer; the other two pass nullptr.
 */
#include "platform/db/jetsql.h"

#include "platform/db/jetemitter.h"
#include "platform/db/jetvalue.h"

namespace db::jet {

using namespace syntax;

// ---------------------------------------------------------------- catalog

const TableInfo* Catalog::find(const QString& name) const
{
    // A full exact pass comes before the case-blind one, so with tables "ab" and "AB" in that
    // order a search for "AB" gets the second. The pointer returned points into tables and lasts
    // only until that list is changed.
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

Result<Translation> translate(const QString& jetSql, const Catalog& catalog)
{
    try {
        Parsed p = parse(tokenize(jetSql, &catalog), jetSql);
        return emitSql(p.statement, p.parameterCount, catalog);
    } catch (const Failure& f) {
        return f.error;
    }
}

std::optional<ExcelTarget> excelTarget(const QString& jetSql)
{
    try {
        const std::vector<Token> t = tokenize(jetSql, nullptr);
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
        // Works on the original text, since selectSql must keep the statement's own wording: gives
        // the place just past the ] that closes bracketed token i.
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
            // For "SELECT a INTO [Excel 8.0;Database=c.xls].[S] FROM t" the text before INTO is
            // joined to the text after [S], which leaves SELECT a FROM t. The added blank keeps
            // the two halves from running together.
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
        std::vector<Token> t = tokenize(text, nullptr);
        size_t i = 0;
        // From here on t[i] is read without a bounds test: i moves only past a token already seen
        // to be something other than End, which relies on tokenize closing its list with End.
        if (t[i].type != Tok::Ident)
            syntaxError(text, 0);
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
            syntaxError(text, t[i].pos);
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
                syntaxError(text, t[i].pos);
            c.value = *d;
            break;
        }
        case Tok::Ident:
            if (t[i].text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
                c.value = QVariant();
                break;
            }
            // A word other than null is no literal, so comparing one field with another is
            // refused.
            [[fallthrough]];
        default:
            syntaxError(text, t[i].pos);
        }
        ++i;
        if (t[i].type != Tok::End)
            syntaxError(text, t[i].pos);
        return c;
    } catch (const Failure& f) {
        // The wording and detail of the failure are kept, but its code becomes ArgumentWrongType
        // whatever the Failure carried.
        return Error::make(err::ArgumentWrongType, f.error.description, f.error.detail);
    }
}

} // namespace db::jet
