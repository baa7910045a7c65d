/*
 * Splits a formula into tokens, joins tokens back into text, and builds three edits on that pair:
 * prefixing function names for storage, renaming or dropping a sheet, and shifting relative
 * references. A reference token is written back from its parsed fields, any other token from its
 * text, so an edit has to change the one that counts for the token's kind. The reference readers
 * work on a trial position and move the caller's index on success, which lets the tokenizer try
 * one reading after another from the same place.
 */
#include "platform/workbook/formula.h"

#include <QHash>

namespace workbook::formula {

namespace {

// Decides where a word ends, and also whether a would-be reference runs on into a longer word. Any
// character above 127 counts, so an unquoted Chinese sheet or defined name stays in one piece.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\' || c == u'?' || c.unicode() > 127;
}

// On failure `i` and `col` keep their values, but `abs` is written either way. Letters are limited
// to ASCII, so an accented letter ends the column.
bool readColumn(const QString& s, qsizetype& i, int& col, bool& abs)
{
    qsizetype p = i;
    abs = p < s.size() && s[p] == u'$';
    if (abs)
        ++p;
    qsizetype ls = p;
    while (p < s.size() && s[p].unicode() < 128 && s[p].isLetter())
        ++p;
    auto c = parseColumnLetters(QStringView(s).mid(ls, p - ls));
    if (!c)
        return false;
    col = *c;
    i = p;
    return true;
}

bool readRow(const QString& s, qsizetype& i, int& row, bool& abs)
{
    qsizetype p = i;
    abs = p < s.size() && s[p] == u'$';
    if (abs)
        ++p;
    qsizetype ds = p;
    while (p < s.size() && s[p].unicode() < 128 && s[p].isDigit())
        ++p;
    // At most seven digits, leading zeros included, so that the value always fits an int before
    // the range check.
    if (p == ds || p - ds > 7)
        return false;
    int r = QStringView(s).mid(ds, p - ds).toInt();
    if (r < 1 || r > kMaxRows)
        return false;
    // Rows are written from 1 and held from 0: "$12" gives row 11 with `abs` set.
    row = r - 1;
    i = p;
    return true;
}

// One cell reference "$A$1" at s[i...]; advances i when it matched.
bool readCell(const QString& s, qsizetype& i, CellAddress& a, bool& absCol, bool& absRow)
{
    qsizetype p = i;
    int col = 0, row = 0;
    if (!readColumn(s, p, col, absCol) || !readRow(s, p, row, absRow))
        return false;
    // What follows may show that this was no cell. In "LOG10(" the letters and digits read as
    // column LOG, row 10, and the parenthesis turns it back into a function name; "A1B" is refused
    // as a longer word.
    if (p < s.size() && (isNameChar(s[p]) || s[p] == u'('))
        return false;
    a = {row, col};
    i = p;
    return true;
}

// A reference (cell, area, whole columns or rows) at s[i...].
bool readReference(const QString& s, qsizetype& i, Token& t)
{
    qsizetype p = i;
    CellAddress a;
    // A failed attempt can leave absolute flags behind in `t`. That does no harm as long as
    // refText and shift read just the flags that belong to the token's shape.
    if (readCell(s, p, a, t.absCol1, t.absRow1)) {
        t.range = {a, a};
        t.shape = Token::CellRef;
        qsizetype q = p;
        if (q < s.size() && s[q] == u':') {
            ++q;
            CellAddress b;
            // The colon is taken only together with a second cell. In "A1:INDEX(B1,2)" the
            // reference ends after A1, and the colon becomes an operator token. The corners stay
            // in the order written, so "B2:A1" is not turned round.
            if (readCell(s, q, b, t.absCol2, t.absRow2)) {
                t.range.last = b;
                t.shape = Token::Area;
                p = q;
            }
        }
        i = p;
        return true;
    }
    p = i;
    int c1, c2;
    bool a1, a2;
    if (readColumn(s, p, c1, a1) && p < s.size() && s[p] == u':') {
        qsizetype q = p + 1;
        // The same check on what follows as for a cell: without it "A:B5" would be split into the
        // columns A:B and a stray 5.
        if (readColumn(s, q, c2, a2) && !(q < s.size() && (isNameChar(s[q]) || s[q] == u'('))) {
            t.shape = Token::Columns;
            // Whole columns span the full row range, 0 to kMaxRows - 1. The shape, not the range,
            // is what tells them from an area that happens to cover the same cells.
            t.range = {{0, c1}, {kMaxRows - 1, c2}};
            t.absCol1 = a1;
            t.absCol2 = a2;
            i = q;
            return true;
        }
    }
    p = i;
    int r1, r2;
    if (readRow(s, p, r1, a1) && p < s.size() && s[p] == u':') {
        qsizetype q = p + 1;
        if (readRow(s, q, r2, a2) && !(q < s.size() && isNameChar(s[q]))) {
            t.shape = Token::Rows;
            // "1:3" becomes rows 0 to 2 across the full column range.
            t.range = {{r1, 0}, {r2, kMaxCols - 1}};
            t.absRow1 = a1;
            t.absRow2 = a2;
            i = q;
            return true;
        }
    }
    return false;
}

QString refText(const Token& t)
{
    // The text comes from the numbers, so the spelling may differ from the source: "A01" is read
    // as row 0 and written as "A1".
    auto cell = [](CellAddress a, bool ac, bool ar) {
        return (ac ? QStringLiteral("$") : QString()) + columnLetters(a.col) + (ar ? QStringLiteral("$") : QString())
               + QString::number(a.row + 1);
    };
    QString body;
    switch (t.shape) {
    case Token::CellRef:
        body = cell(t.range.first, t.absCol1, t.absRow1);
        break;
    case Token::Area:
        body = cell(t.range.first, t.absCol1, t.absRow1) + u':' + cell(t.range.last, t.absCol2, t.absRow2);
        break;
    case Token::Columns:
        body = (t.absCol1 ? QStringLiteral("$") : QString()) + columnLetters(t.range.first.col) + u':'
               + (t.absCol2 ? QStringLiteral("$") : QString()) + columnLetters(t.range.last.col);
        break;
    case Token::Rows:
        body = (t.absRow1 ? QStringLiteral("$") : QString()) + QString::number(t.range.first.row + 1) + u':'
               + (t.absRow2 ? QStringLiteral("$") : QString()) + QString::number(t.range.last.row + 1);
        break;
    }
    if (!t.hasSheet)
        return body;
    // `sheet` holds the name without its quotes and with doubled apostrophes made single, so the
    // quoting has to be applied again here.
    return quoteSheetName(t.sheet) + u'!' + body;
}

} // namespace

// Never fails: what it can't read becomes a Bad token. Each token's text is the exact slice it
// consumed, spaces included, so the texts joined in order give the input again. Each branch must
// move `i` forward or the loop would not end. Digits are tested before names because isNameChar
// accepts digits too.
QList<Token> tokenize(const QString& s)
{
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        Token t;
        qsizetype start = i;
        QChar c = s[i];
        if (c == u' ' || c == u'\n' || c == u'\r' || c == u'\t') {
            while (i < n && (s[i] == u' ' || s[i] == u'\n' || s[i] == u'\r' || s[i] == u'\t'))
                ++i;
            t.kind = Token::Space;
        } else if (c == u'"') {
            ++i;
            while (i < n) {
                if (s[i] == u'"') {
                    // A doubled quote is a quote inside the string, so "a""b" is one token; its
                    // text keeps the quotes as written.
                    if (i + 1 < n && s[i + 1] == u'"') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // With no closing quote the rest of the formula becomes one Bad token.
            t.kind = i < n ? Token::String : Token::Bad;
            if (i < n)
                ++i;
        } else if (c == u'#') {
            static const char* errs[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
            t.kind = Token::Bad;
            for (const char* e : errs) {
                qsizetype len = qsizetype(strlen(e));
                if (QStringView(s).mid(i, len).compare(QLatin1String(e), Qt::CaseInsensitive) == 0) {
                    i += len;
                    t.kind = Token::Error;
                    break;
                }
            }
            // A "#" that starts none of the known errors is passed over alone, and the text after
            // it is read afresh.
            if (t.kind == Token::Bad)
                ++i;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            // A row range "1:3" is a reference; otherwise a number.
            qsizetype p = i;
            if (readReference(s, p, t) && t.shape == Token::Rows) {
                i = p;
                t.kind = Token::Ref;
            } else {
                while (i < n && (s[i].isDigit() || s[i] == u'.'))
                    ++i;
                if (i < n && (s[i] == u'E' || s[i] == u'e')) {
                    // The exponent is looked at ahead of `i` and taken only if a digit follows.
                    // "1E+5" is one number, while "1E+A1" gives 1, the name E, the operator and
                    // the cell A1.
                    qsizetype p2 = i + 1;
                    if (p2 < n && (s[p2] == u'+' || s[p2] == u'-'))
                        ++p2;
                    if (p2 < n && s[p2].isDigit()) {
                        i = p2;
                        while (i < n && s[i].isDigit())
                            ++i;
                    }
                }
                t.kind = Token::Number;
            }
        } else if (c == u'\'' || c == u'$' || c == u'[' || isNameChar(c)) {
            // Optional sheet prefix: 'quoted name'! or name!
            qsizetype p = i;
            QString sheet;
            bool hasSheet = false;
            if (s[p] == u'\'') {
                ++p;
                while (p < n) {
                    if (s[p] == u'\'') {
                        if (p + 1 < n && s[p + 1] == u'\'') {
                            sheet += u'\'';
                            p += 2;
                            continue;
                        }
                        break;
                    }
                    sheet += s[p++];
                }
                // Quotes count as a sheet prefix only with "!" right behind them. Otherwise the
                // quoted run is one Bad token, appended here because `continue` skips the common
                // append at the end of the loop.
                if (p + 1 < n && s[p] == u'\'' && s[p + 1] == u'!') {
                    p += 2;
                    hasSheet = true;
                } else {
                    t.kind = Token::Bad;
                    i = std::min(p + 1, n);
                    t.text = s.mid(start, i - start);
                    out.append(t);
                    continue;
                }
            } else {
                qsizetype q = p;
                // Brackets are allowed in a prefix, so "[1]Sheet1!A1" has the sheet "[1]Sheet1".
                // If no "!" follows, `p` stays at the start and the word is read again without
                // them.
                while (q < n && (isNameChar(s[q]) || s[q] == u'[' || s[q] == u']'))
                    ++q;
                if (q < n && s[q] == u'!' && q > p) {
                    sheet = s.mid(p, q - p);
                    hasSheet = true;
                    p = q + 1;
                }
            }
            qsizetype r = p;
            // Tried before the word is read, since "A1" would also pass as a name.
            if (readReference(s, r, t)) {
                t.kind = Token::Ref;
                t.sheet = sheet;
                t.hasSheet = hasSheet;
                i = r;
            } else if (!hasSheet && s[p] == u'$') {
                t.kind = Token::Bad;
                i = p + 1;
            } else {
                qsizetype q = p;
                while (q < n && isNameChar(s[q]))
                    ++q;
                if (q == p) {
                    t.kind = Token::Bad;
                    // After a prefix that ends the formula, as in "Sheet1!", `p` equals `n` and
                    // `i` ends up one past it; mid() clips the slice and the loop stops.
                    i = p + 1;
                } else {
                    QString word = s.mid(p, q - p);
                    // Tested before TRUE and FALSE, so "TRUE(" is a function. The parenthesis is
                    // left for a token of its own, which keeps the text of a Func token to the
                    // bare name.
                    if (!hasSheet && q < n && s[q] == u'(') {
                        t.kind = Token::Func;
                    } else if (!hasSheet && (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                                             || word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)) {
                        t.kind = Token::Bool;
                    } else {
                        // The text of a Name includes its sheet prefix, which `sheet` holds as
                        // well; whoever changes one must change the other.
                        t.kind = Token::Name;
                        t.sheet = sheet;
                        t.hasSheet = hasSheet;
                    }
                    i = q;
                }
            }
        } else if (c == u'(') {
            t.kind = Token::Open;
            ++i;
        } else if (c == u')') {
            t.kind = Token::Close;
            ++i;
        } else if (c == u',') {
            t.kind = Token::Comma;
            ++i;
        } else if (c == u';') {
            t.kind = Token::Semicolon;
            ++i;
        } else if (c == u'{') {
            t.kind = Token::ArrayOpen;
            ++i;
        } else if (c == u'}') {
            t.kind = Token::ArrayClose;
            ++i;
        } else if (c == u'<' || c == u'>') {
            t.kind = Token::Op;
            ++i;
            // Joins "<=", ">=" and "<>" into one operator; "><" stays two.
            if (i < n && (s[i] == u'=' || (c == u'<' && s[i] == u'>')))
                ++i;
        } else if (QStringLiteral("+-*/^&=%:").contains(c)) {
            t.kind = Token::Op;
            ++i;
        } else {
            t.kind = Token::Bad;
            ++i;
        }
        t.text = s.mid(start, i - start);
        out.append(t);
    }
    return out;
}

QString joinTokens(const QList<Token>& tokens)
{
    QString out;
    for (const Token& t : tokens)
        out += t.kind == Token::Ref ? refText(t) : t.text;
    return out;
}

namespace {

// The functions Excel stores as future functions.
const QHash<QString, QString>& storedPrefixes()
{
    // Built once, on the first call, and only read afterwards. The keys are upper-case names
    // without prefix, so callers strip and upper-case a name before looking it up.
    static const QHash<QString, QString> table = [] {
        const char* plain[] = {
            "ACOT", "ACOTH", "AGGREGATE", "ARABIC", "BASE", "BETA.DIST", "BETA.INV", "BINOM.DIST", "BINOM.DIST.RANGE",
            "BINOM.INV", "BITAND", "BITLSHIFT", "BITOR", "BITRSHIFT", "BITXOR", "CEILING.MATH", "CEILING.PRECISE",
            "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV", "CHISQ.INV.RT", "CHISQ.TEST", "COMBINA", "CONCAT",
            "CONFIDENCE.NORM", "CONFIDENCE.T", "COT", "COTH", "COVARIANCE.P", "COVARIANCE.S", "CSC", "CSCH", "DAYS",
            "DECIMAL", "ERF.PRECISE", "ERFC.PRECISE", "EXPON.DIST", "F.DIST", "F.DIST.RT", "F.INV", "F.INV.RT", "F.TEST",
            "FILTERXML", "FLOOR.MATH", "FLOOR.PRECISE", "FORECAST.ETS", "FORECAST.ETS.CONFINT", "FORECAST.ETS.SEASONALITY",
            "FORECAST.ETS.STAT", "FORECAST.LINEAR", "FORMULATEXT", "GAMMA", "GAMMA.DIST", "GAMMA.INV", "GAMMALN.PRECISE",
            "GAUSS", "HYPGEOM.DIST", "IFNA", "IFS", "IMCOSH", "IMCOT", "IMCSC", "IMCSCH", "IMSEC", "IMSECH", "IMSINH",
            "IMTAN", "ISFORMULA", "ISOWEEKNUM", "LOGNORM.DIST", "LOGNORM.INV", "MAXIFS", "MINIFS", "MODE.MULT",
            "MODE.SNGL", "MUNIT", "NEGBINOM.DIST", "NETWORKDAYS.INTL", "NORM.DIST", "NORM.INV", "NORM.S.DIST",
            "NORM.S.INV", "NUMBERVALUE", "PDURATION", "PERCENTILE.EXC", "PERCENTILE.INC", "PERCENTRANK.EXC",
            "PERCENTRANK.INC", "PERMUTATIONA", "PHI", "POISSON.DIST", "QUARTILE.EXC", "QUARTILE.INC", "RANK.AVG",
            "RANK.EQ", "RRI", "SEC", "SECH", "SHEET", "SHEETS", "SKEW.P", "STDEV.P", "STDEV.S", "SWITCH", "T.DIST",
            "T.DIST.2T", "T.DIST.RT", "T.INV", "T.INV.2T", "T.TEST", "TEXTJOIN", "UNICHAR", "UNICODE", "VAR.P", "VAR.S",
            "WEBSERVICE", "WEIBULL.DIST", "WORKDAY.INTL", "XOR", "Z.TEST", "XLOOKUP", "XMATCH", "UNIQUE", "SEQUENCE",
            "RANDARRAY", "SORTBY", "LET", "LAMBDA", "TEXTBEFORE", "TEXTAFTER", "TEXTSPLIT", "VSTACK", "HSTACK", "TOCOL",
            "TOROW", "WRAPROWS", "WRAPCOLS", "TAKE", "DROP", "CHOOSEROWS", "CHOOSECOLS", "EXPAND", "ANCHORARRAY",
            "SINGLE"};
        QHash<QString, QString> t;
        for (const char* n : plain)
            t.insert(QLatin1String(n), QStringLiteral("_xlfn."));
        // These two carry both prefixes: "SORT" is stored as "_xlfn._xlws.SORT".
        for (const char* n : {"SORT", "FILTER"})
            t.insert(QLatin1String(n), QStringLiteral("_xlfn._xlws."));
        return t;
    }();
    return table;
}

QString strippedName(QString name)
{
    // The order matters: "_xlws." comes to the front of "_xlfn._xlws.SORT" only once "_xlfn." is
    // gone.
    for (QLatin1String p : {QLatin1String("_xlfn."), QLatin1String("_xlws.")})
        if (name.startsWith(p, Qt::CaseInsensitive))
            name.remove(0, p.size());
    return name;
}

// Each function name of the formula through `rename`; the text as it was when none changes.
template <typename F>
QString renameFunctions(const QString& formula, F rename)
{
    if (!formula.contains(u'('))
        return formula;
    QList<Token> tokens = tokenize(formula);
    bool changed = false;
    for (Token& t : tokens)
        if (t.kind == Token::Func) {
            QString n = rename(t.text);
            if (n != t.text) {
                t.text = n;
                changed = true;
            }
        }
    // Joining would respell references, so a formula in which no name changed is returned
    // untouched.
    return changed ? joinTokens(tokens) : formula;
}

} // namespace

QString withStoredPrefixes(const QString& formula)
{
    // Most formulas call none of them: a look at the word before each "(" decides.
    bool any = false;
    for (qsizetype i = formula.indexOf(u'('); i > 0 && !any; i = formula.indexOf(u'(', i + 1)) {
        qsizetype b = i;
        while (b > 0 && isNameChar(formula[b - 1]))
            --b;
        // This is a rough test on raw text, which a string containing "IFS(" also passes. The
        // tokens decide afterwards, and the string is left alone.
        any = b < i && storedPrefixes().contains(strippedName(formula.mid(b, i - b)).toUpper());
    }
    if (!any)
        return formula;
    return renameFunctions(formula, [](const QString& name) {
        // Stripping before adding keeps a second run from doubling the prefix: "_xlfn.IFNA" goes
        // to "IFNA" and back. The letter case is kept, so "ifna" becomes "_xlfn.ifna".
        const QString bare = strippedName(name);
        auto it = storedPrefixes().constFind(bare.toUpper());
        return it == storedPrefixes().constEnd() ? name : *it + bare;
    });
}

// An empty `newName` means the sheet is gone, and what pointed to it becomes #REF!. The whole
// prefix is compared, ignoring case, so renaming "Sheet1" leaves "[1]Sheet1!A1" as it is.
QString renameSheet(const QString& formula, const QString& oldName, const QString& newName)
{
    // A quoted sheet name doubles its apostrophes ('O''Brien'!A1).
    if (!formula.contains(oldName, Qt::CaseInsensitive)
        && !formula.contains(QString(oldName).replace(u'\'', QLatin1String("''")), Qt::CaseInsensitive))
        return formula;
    QList<Token> tokens = tokenize(formula);
    bool changed = false;
    for (Token& t : tokens) {
        if ((t.kind == Token::Ref || t.kind == Token::Name) && t.hasSheet
            && t.sheet.compare(oldName, Qt::CaseInsensitive) == 0) {
            changed = true;
            if (newName.isEmpty()) {
                // The kind must change along with the text, or joinTokens would still write a Ref
                // from its fields.
                t.kind = Token::Error;
                t.text = QStringLiteral("#REF!");
            } else {
                t.sheet = newName;
                if (t.kind == Token::Name) {
                    // The last "!" is the separator, since a quoted sheet name may contain one, as
                    // in 'a!b'!Total, and the name after it cannot.
                    qsizetype bang = t.text.lastIndexOf(u'!');
                    t.text = quoteSheetName(newName) + t.text.mid(bang);
                }
            }
        }
    }
    return changed ? joinTokens(tokens) : formula;
}

// Moves the parts without "$", as when a formula is copied to another cell: one row down,
// "A1+$B$2" becomes "A2+$B$2". Defined names are left as they are.
QString shift(const QString& formula, int rows, int columns)
{
    if (rows == 0 && columns == 0)
        return formula;
    QList<Token> tokens = tokenize(formula);
    for (Token& t : tokens) {
        if (t.kind != Token::Ref)
            continue;
        bool bad = false;
        auto move = [&](int& v, bool abs, int d, int max) {
            if (abs)
                return;
            v += d;
            if (v < 0 || v >= max)
                bad = true;
        };
        // Whole columns must skip the row move: their last row is kMaxRows - 1, so a shift down by
        // one would push each of them out of range.
        if (t.shape != Token::Columns) {
            move(t.range.first.row, t.absRow1, rows, kMaxRows);
            // A single cell has no second pair of flags of its own, so the last corner follows the
            // first.
            if (t.shape == Token::CellRef)
                t.range.last.row = t.range.first.row;
            else
                move(t.range.last.row, t.absRow2, rows, kMaxRows);
        }
        if (t.shape != Token::Rows) {
            move(t.range.first.col, t.absCol1, columns, kMaxCols);
            if (t.shape == Token::CellRef)
                t.range.last.col = t.range.first.col;
            else
                move(t.range.last.col, t.absCol2, columns, kMaxCols);
        }
        // One corner off the sheet spoils the whole reference, and its sheet prefix goes too:
        // "Sheet1!A1" moved up a row becomes "#REF!".
        if (bad) {
            t.kind = Token::Error;
            t.text = QStringLiteral("#REF!");
        }
    }
    return joinTokens(tokens);
}

} // namespace workbook::formula
