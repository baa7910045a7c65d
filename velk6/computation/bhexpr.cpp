#include "velk6/computation/bhexpr.h"

#include "velk6/computation/functiontable.h"

#include "platform/script/evaluator.h"

namespace computation {

namespace {

bool asciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

const QString kBh = QStringLiteral("BH(");
const QString kCase = QStringLiteral("CASE(");
const QString kCend = QStringLiteral(")CEND");

// Table tests: "BH()" is the table number, "BH(n)" whether n is that number.
// A "BH(" after a letter, or one without a ")" after it, ends the step.
void replaceTableTests(QString& text, int currentTable)
{
    const QString table = QString::number(currentTable);
    for (;;) {
        const qsizetype s = text.indexOf(kBh);
        if (s < 0)
            return;
        if (s > 0 && asciiLetter(text[s - 1]))
            return;
        const qsizetype c = text.indexOf(u')', s);
        if (c < 0)
            return;
        const QString n = trimBlanks(text.mid(s + kBh.size(), c - s - kBh.size()));
        const QString value = n.isEmpty() ? table : (table == n ? QStringLiteral("True") : QStringLiteral("False"));
        // The value never holds "BH(", so every round removes at least one.
        text.replace(text.mid(s, c - s + 1), value);
    }
}

bool quoted(const QString& p)
{
    return !p.isEmpty() && p.front() == u'"' && p.back() == u'"';
}

// The replacement of one choice block from its inner text.
QString chooseValue(const QString& inner, script::Evaluator& evaluator)
{
    QStringList parts = inner.split(u'|');
    for (QString& p : parts)
        p = trimBlanks(p);
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const script::Result<bool> holds = evaluator.isTrue(parts[i]);
        // A condition the evaluator cannot read does not hold.
        if (!holds || !*holds)
            continue;
        if (i + 1 >= parts.size())
            return {};
        const QString& p = parts[i + 1];
        if (!quoted(p)) {
            const script::Result<QString> v = evaluator.evalText(p);
            return v ? *v : QString();
        }
        if (p.count(u'"') <= 2)
            return p;
        const script::Result<QString> v = evaluator.evalText(p);
        return QLatin1Char('"') + (v ? *v : QString()) + QLatin1Char('"');
    }
    return QStringLiteral("0");
}

void replaceChoiceBlocks(QString& text, script::Evaluator& evaluator)
{
    // A value may itself be text that holds ")CEND"; every honest round
    // removes one, so the rounds are bounded by those the text came with.
    qsizetype rounds = text.count(kCend);
    while (rounds-- > 0) {
        const qsizetype s = text.indexOf(kCase);
        const qsizetype b = text.indexOf(u'|');
        const qsizetype e = text.indexOf(kCend);
        if (s < 0 || b <= s || e <= b)
            return;
        if (s > 0 && asciiLetter(text[s - 1]))
            return;
        const qsizetype end = e + kCend.size();
        if (end < text.size() && asciiLetter(text[end]))
            return;
        const QString block = text.mid(s, end - s);
        const QString inner = text.mid(s + kCase.size(), e - s - kCase.size());
        text.replace(block, chooseValue(inner, evaluator));
    }
}

} // namespace

QString evalBH(const QString& expression, int currentTable, int formatVersion, script::Evaluator& evaluator)
{
    if (formatVersion <= 2)
        return expression;
    QString text = expression;
    replaceTableTests(text, currentTable);
    replaceChoiceBlocks(text, evaluator);
    return text;
}

} // namespace computation
