#pragma once
// A small XML writer into a byte buffer, for the parts the layer writes itself.
#include <QByteArray>
#include <QString>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace workbook::xml {

class Writer {
public:
    Writer() { m_out.reserve(4096); }
    void declaration() { m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"; }
    void start(const char* name) { closeStart(); m_out += '<'; m_out += name; m_open = true; }
    void attr(const char* name, const QString& value) { attrRaw(name); escape(value.toUtf8(), true); m_out += '"'; }
    void attr(const char* name, const QByteArray& value) { attrRaw(name); escape(value, true); m_out += '"'; }
    void attr(const char* name, const char* value) { attrRaw(name); escape(QByteArray(value), true); m_out += '"'; }
    void attr(const char* name, int value) { attrRaw(name); m_out += QByteArray::number(value); m_out += '"'; }
    void attr(const char* name, double value) { attrRaw(name); appendNumber(value); m_out += '"'; }
    void attrBool(const char* name, bool value) { attrRaw(name); m_out += value ? '1' : '0'; m_out += '"'; }
    // A value known to need no escaping (a cell reference).
    void attrPlain(const char* name, const char* value, qsizetype size) { attrRaw(name); m_out.append(value, size); m_out += '"'; }
    void text(const QString& s) { closeStart(); escape(s.toUtf8(), false); }
    void text(const QByteArray& s) { closeStart(); escape(s, false); }
    void number(double v)
    {
        closeStart();
        appendNumber(v);
    }
    void appendNumber(double v)
    {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        m_out.append(buf, r.ptr - buf);
    }
    void end(const char* name)
    {
        if (m_open) {
            m_out += "/>";
            m_open = false;
            return;
        }
        m_out += "</";
        m_out += name;
        m_out += '>';
    }
    void raw(const QByteArray& xml) { closeStart(); m_out += xml; }
    void element(const char* name, const QString& value) { start(name); text(value); end(name); }
    QByteArray& bytes() { closeStart(); return m_out; }

private:
    void attrRaw(const char* name) { m_out += ' '; m_out += name; m_out += "=\""; }
    void closeStart() { if (m_open) { m_out += '>'; m_open = false; } }
    static bool plain(char c, bool attribute)
    {
        return uchar(c) >= 0x20 && c != '_' && c != '<' && c != '>' && c != '&' && !(attribute && c == '"');
    }
    void escape(const QByteArray& s, bool attribute)
    {
        for (qsizetype i = 0; i < s.size(); ++i) {
            // Runs of bytes that need nothing go in at once.
            qsizetype end = i;
            while (end < s.size() && plain(s[end], attribute))
                ++end;
            if (end > i) {
                m_out.append(s.constData() + i, end - i);
                i = end;
                if (i == s.size())
                    break;
            }
            char c = s[i];
            switch (c) {
            case '_':
                // A text that itself reads as an escape keeps its underscore escaped.
                if (i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' && isHex(s.mid(i + 2, 4)))
                    m_out += "_x005F_";
                else
                    m_out += c;
                break;
            case '<': m_out += "&lt;"; break;
            case '>': m_out += "&gt;"; break;
            case '&': m_out += "&amp;"; break;
            case '"': if (attribute) m_out += "&quot;"; else m_out += c; break;
            case '\n': if (attribute) m_out += "&#10;"; else m_out += c; break;
            case '\r': m_out += "&#13;"; break;
            case '\t': if (attribute) m_out += "&#9;"; else m_out += c; break;
            default:
                if (uchar(c) < 0x20) {
                    char buf[10];
                    std::snprintf(buf, sizeof buf, "_x%04X_", unsigned(uchar(c)));
                    m_out += buf;
                } else {
                    m_out += c;
                }
            }
        }
    }
    static bool isHex(const QByteArray& h)
    {
        for (char c : h)
            if (!std::isxdigit(uchar(c)))
                return false;
        return true;
    }
    QByteArray m_out;
    bool m_open = false;
};

} // namespace workbook::xml

namespace workbook::xml {
inline QString unescapeControls(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}
} // namespace workbook::xml
