/*
 * Converts edit-box text to the form a record stores and back, and brings time entries into one
 * written form. committedValue encodes through storedEditText first and parses the result when the
 * caption asks for a time; shownEditText undoes the encoding.
 */
#include "velk6/entrybar/committext.h"

#include "platform/text/vbdate.h"

namespace velk6::entrybar {

QString timeSwitchEntry() { return QStringLiteral("(切换时间  ——可按 Ctrl+t)"); }

QString storedEditText(const QString& text)
{
    QString v = text;
    v.replace(QChar(9), QChar(29));
    v.replace(QLatin1String("\r\n"), QString(QChar(28)));
    return v;
}

QString shownEditText(const QString& stored)
{
    QString v = stored;
    // Chr(3) and Chr(4) are shown as Tab and CR LF too, so text that held them comes back from a
    // commit with Chr(29) and Chr(28).
    v.replace(QChar(3), QChar(9)).replace(QChar(29), QChar(9));
    v.replace(QChar(4), QLatin1String("\r\n")).replace(QChar(28), QLatin1String("\r\n"));
    return v;
}

QVariant committedValue(const QString& fieldCaption, const QString& text)
{
    const QString value = storedEditText(text);
    if (!fieldCaption.contains(QStringLiteral("时间")) || value == timeSwitchEntry())
        return value;
    if (value.isEmpty())
        return QVariant();   // a cleared time is Null
    const auto dt = text::parseDate(value);
    return dt ? text::plainDateTimeText(*dt) : value;
}

bool isVesselCaption(const QString& c)
{
    static const QStringList captions{QStringLiteral("罐号"), QStringLiteral("管线号"), QStringLiteral("流量计号"),
                                      QStringLiteral("表号／舱号"), QStringLiteral("船名"), QStringLiteral("车船号")};
    return captions.contains(c);
}

} // namespace velk6::entrybar
