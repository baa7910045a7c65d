/*
 * Computes what a refresh needs from texts and values alone, without touching a widget.
 * readBackScheme splits a record's opt and IO into scheme parts; withSchemeZeroDigits and
 * withSchemeZeroFunctions put new parts into scheme 0's places and leave the characters of the
 * other schemes as they were.
 */
#include "velk6/entrybar/listingrefresh.h"

#include "velk6/entrybar/helptexts.h"

namespace velk6::entrybar {

int memoryGroupOf(const QString& product, const QStringList& groupTips)
{
    int all = -1;
    for (int i = 0; i < groupTips.size() && i < 5; ++i) {
        for (const QString& entry : groupTips[i].split(u'，')) {
            // A match returns at once, so the lowest matching group wins even over a 全部 noted
            // before it.
            if (product.contains(entry))
                return i;
            if (entry == QStringLiteral("全部"))
                all = i;
        }
    }
    return all >= 0 ? all : 0;
}

bool nullMarked(const QString& field, const QVariant& value, const QString& text)
{
    if (field == QStringLiteral("备注"))
        return false;
    return value.isNull() || text.contains(u'\r') || text.contains(u'\n');
}

QString nullTip() { return QStringLiteral("发现NULL值或换行回车符！若影响正常运行可用<编辑>.<清查>清除"); }

QString markedCaption(const QString& field, bool marked)
{
    return marked ? QStringLiteral("  ") + field.trimmed() + QStringLiteral("  ") : field.trimmed();
}

SchemeReadBack readBackScheme(const QString& optText, const QString& io, int formatVersion)
{
    SchemeReadBack r;
    QString opt;
    r.optMessage = optShortageMessage(optText, formatVersion, &opt);
    // Without a padded text the stored one is read as it stands.
    if (opt.isEmpty())
        opt = optText;
    auto digitRow = [&](int row, int position) {
        // A missing or non-digit character leaves the row at nullopt, which is not the same as
        // switched off.
        const QChar c = position <= opt.size() ? opt[position - 1] : QChar();
        if (c.isDigit())
            r.methods[std::size_t(row)] = c != u'0';
    };
    // Format 2 has no characters for rows 7, 8, 21 and 22: row 9 reads position 7 and row 20
    // position 18.
    if (formatVersion == 2) {
        for (int row = 1; row <= 6; ++row)
            digitRow(row, row);
        for (int row = 9; row <= 20; ++row)
            digitRow(row, row - 2);
    } else {
        for (int row = 1; row <= 22; ++row)
            digitRow(row, row);
    }
    for (int p = 23; p <= 27; ++p)
        r.digits += p <= opt.size() ? opt[p - 1] : u'0';
    r.functionPart = opt.mid(50);
    if (!r.functionPart.isEmpty()) {
        QStringList pieces = r.functionPart.split(QChar(4));
        // Chr(7) stands for a comma and Chr(5) for an apostrophe; functionPart keeps them escaped.
        for (int i = 0; i < pieces.size() && i < 20; ++i)
            pieces[i] = pieces[i].replace(QChar(7), u',').replace(QChar(5), u'\'');
        r.functions = pieces;
    }
    r.ioEmpty = io.isEmpty();
    if (!r.ioEmpty) {
        r.ioMessage = ioShortageMessage(io);
        for (int row = 0; row < 14; ++row)
            r.inputs[std::size_t(row)] = row < io.size() && io[row] == u'1';
        r.decimals = io.mid(14, 53);
    }
    return r;
}

QString withSchemeZeroDigits(QString schemeDigits, const QString& digits)
{
    for (int i = 0; i < 5 && i < digits.size(); ++i) {
        const int p = 4 * i;
        // A text of 10 characters takes only the digits for indexes 0, 4 and 8.
        if (p < schemeDigits.size())
            schemeDigits[p] = digits[i];
    }
    return schemeDigits;
}

QString withSchemeZeroFunctions(const QString& schemeFunctions, const QString& part)
{
    // Without a Chr(3) the whole text counts as scheme 0's and is replaced.
    const qsizetype end = schemeFunctions.indexOf(QChar(3));
    return part + (end >= 0 ? schemeFunctions.mid(end) : QString());
}

} // namespace velk6::entrybar
