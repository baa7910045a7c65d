#pragma once
// A small XML writer into a byte buffer, for the parts the layer writes itself.
// A sheet part is written a few bytes at a time, hundreds of thousands of
// times: each append is a bounds check and a copy, and no more; the part's
// bytes are handed over without a copy of their own.
#include <QByteArray>
#include <QString>
#include <cctype>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace workbook::xml {

class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void declaration() { put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"); }
    void start(const char* name) { closeStart(); put('<'); put(name); m_open = true; }
    void attr(const char* name, const QString& value) { attrRaw(name); escape(value.toUtf8(), true); put('"'); }
    void attr(const char* name, const QByteArray& value) { attrRaw(name); escape(value, true); put('"'); }
    void attr(const char* name, const char* value) { attrRaw(name); escape(value, qsizetype(std::strlen(value)), true); put('"'); }
    void attr(const char* name, int value) { attrRaw(name); appendInteger(value); put('"'); }
    void attr(const char* name, double value) { attrRaw(name); appendNumber(value); put('"'); }
    void attrBool(const char* name, bool value) { attrRaw(name); put(value ? '1' : '0'); put('"'); }
    // A value known to need no escaping (a cell reference).
    void attrPlain(const char* name, const char* value, qsizetype size) { attrRaw(name); put(value, size_t(size)); put('"'); }
    void text(const QString& s) { closeStart(); escape(s.toUtf8(), false); }
    void text(const QByteArray& s) { closeStart(); escape(s, false); }
    void number(double v)
    {
        closeStart();
        appendNumber(v);
    }
    void integer(int v)
    {
        closeStart();
        appendInteger(v);
    }
    void appendNumber(double v)
    {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        put(buf, size_t(r.ptr - buf));
    }
    void appendInteger(int v)
    {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        put(buf, size_t(r.ptr - buf));
    }
    void end(const char* name)
    {
        if (m_open) {
            put("/>", 2);
            m_open = false;
            return;
        }
        put("</", 2);
        put(name);
        put('>');
    }
    void raw(const QByteArray& xml) { closeStart(); put(xml.constData(), size_t(xml.size())); }
    void raw(const char* xml) { closeStart(); put(xml); }
    // Room for at least that many bytes in all.
    void reserve(size_t size)
    {
        if (size > m_room)
            grow(size - m_size);
    }
    void element(const char* name, const QString& value) { start(name); text(value); end(name); }
    // What has been written; the writer is empty afterwards.
    QByteArray bytes()
    {
        closeStart();
        m_buf.truncate(qsizetype(m_size));
        m_size = m_room = 0;
        m_data = nullptr;
        return std::exchange(m_buf, QByteArray());
    }
    // What has been written and not yet taken, for a caller that writes it
    // out piece by piece; take() empties the writer.
    std::string_view pending()
    {
        closeStart();
        return {m_buf.constData(), m_size};
    }
    void take() { m_size = 0; }

private:
    void put(char c)
    {
        if (m_size == m_room)
            grow(1);
        m_data[m_size++] = c;
    }
    void put(const char* p, size_t n)
    {
        if (n > m_room - m_size)
            grow(n);
        std::memcpy(m_data + m_size, p, n);
        m_size += n;
    }
    void put(const char* p) { put(p, std::strlen(p)); }
    void grow(size_t more)
    {
        m_room = std::max({size_t(4096), 2 * m_room, m_size + more});
        m_buf.resize(qsizetype(m_room));
        m_data = m_buf.data();
    }
    void attrRaw(const char* name) { put(' '); put(name); put("=\"", 2); }
    void closeStart() { if (m_open) { put('>'); m_open = false; } }
    static bool plain(char c, bool attribute)
    {
        return uchar(c) >= 0x20 && c != '_' && c != '<' && c != '>' && c != '&' && !(attribute && c == '"');
    }
    void escape(const QByteArray& s, bool attribute) { escape(s.constData(), s.size(), attribute); }
    void escape(const char* s, qsizetype size, bool attribute)
    {
        for (qsizetype i = 0; i < size; ++i) {
            // Runs of bytes that need nothing go in at once.
            qsizetype end = i;
            while (end < size && plain(s[end], attribute))
                ++end;
            if (end > i) {
                put(s + i, size_t(end - i));
                i = end;
                if (i == size)
                    break;
            }
            char c = s[i];
            switch (c) {
            case '_':
                // A text that itself reads as an escape keeps its underscore escaped.
                if (i + 6 < size && s[i + 1] == 'x' && s[i + 6] == '_' && isHex(s + i + 2))
                    put("_x005F_");
                else
                    put(c);
                break;
            case '<': put("&lt;"); break;
            case '>': put("&gt;"); break;
            case '&': put("&amp;"); break;
            case '"': if (attribute) put("&quot;"); else put(c); break;
            case '\n': if (attribute) put("&#10;"); else put(c); break;
            case '\r': put("&#13;"); break;
            case '\t': if (attribute) put("&#9;"); else put(c); break;
            default:
                if (uchar(c) < 0x20) {
                    char buf[10];
                    std::snprintf(buf, sizeof buf, "_x%04X_", unsigned(uchar(c)));
                    put(buf);
                } else {
                    put(c);
                }
            }
        }
    }
    // The four characters at h are hexadecimal digits.
    static bool isHex(const char* h)
    {
        for (int k = 0; k < 4; ++k)
            if (!std::isxdigit(uchar(h[k])))
                return false;
        return true;
    }
    QByteArray m_buf;            // m_size bytes written, then room
    char* m_data = nullptr;      // m_buf's bytes
    size_t m_room = 0;           // m_buf's size
    size_t m_size = 0;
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
