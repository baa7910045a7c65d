#include "platform/text/gbk.h"

#include "platform/text/vberror.h"

#include <cstdint>
#include <memory>

namespace text {

namespace {

#include "gbk_table.inc"

constexpr int kTrails = 191;          // trail bytes 0x40..0xFE
constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kEuro = 0x20AC;    // single byte 0x80

inline bool isLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
inline bool isTrail(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

inline char16_t pair(uint8_t lead, uint8_t trail)
{
    return kGbkPairs[(lead - 0x81) * kTrails + (trail - 0x40)];
}

// Unicode (BMP) -> GBK code: 0 = none, < 0x100 a single byte, else lead << 8 | trail.
struct EncodeTable {
    uint16_t code[0x10000] = {};
    EncodeTable()
    {
        for (int lead = 0xFE; lead >= 0x81; --lead)       // lowest code wins
            for (int trail = 0xFE; trail >= 0x40; --trail) {
                char16_t u = pair(uint8_t(lead), uint8_t(trail));
                if (u != 0)
                    code[u] = uint16_t(lead << 8 | trail);
            }
        for (int b = 0; b < 0x80; ++b)
            code[b] = uint16_t(b);
        code[kEuro] = 0x80;
        code[0] = 0;   // NUL is handled apart (code 0 means "none" here)
    }
};

const EncodeTable& encodeTable()
{
    static const std::unique_ptr<EncodeTable> table = std::make_unique<EncodeTable>();
    return *table;
}

} // namespace

GbkDecoded decodeGbk(QByteArrayView bytes)
{
    GbkDecoded r;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    r.text.resize(n);   // never more characters than bytes
    auto* out = reinterpret_cast<char16_t*>(r.text.data());
    qsizetype o = 0;
    auto bad = [&](qsizetype at) {
        if (r.badSequences++ == 0)
            r.firstBadOffset = at;
        out[o++] = kReplacement;
    };
    qsizetype i = 0;
    while (i < n) {
        // ASCII runs are the common case.
        while (i < n && p[i] < 0x80)
            out[o++] = p[i++];
        if (i >= n)
            break;
        const uint8_t b = p[i];
        if (b == 0x80) {
            out[o++] = kEuro;
            ++i;
        } else if (b == 0xFF) {
            bad(i);
            ++i;
        } else if (i + 1 < n && isTrail(p[i + 1])) {
            const char16_t u = pair(b, p[i + 1]);
            if (u != 0)
                out[o++] = u;
            else
                bad(i);
            i += 2;
        } else {
            // A lead byte at the end or before a byte that cannot follow it:
            // only the lead byte is lost, the next byte is read on its own.
            bad(i);
            ++i;
        }
    }
    r.text.truncate(o);
    return r;
}

QByteArray toGbk(QStringView s, int* unmappable)
{
    const EncodeTable& t = encodeTable();
    QByteArray out;
    out.resize(s.size() * 2);
    char* w = out.data();
    qsizetype o = 0;
    int missing = 0;
    const char16_t* u = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            w[o++] = char(c);
            continue;
        }
        const uint16_t code = t.code[c];
        if (code == 0) {
            // One "?" for a character, also when it takes a surrogate pair.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1]))
                ++i;
            w[o++] = '?';
            ++missing;
        } else if (code < 0x100) {
            w[o++] = char(code);
        } else {
            w[o++] = char(code >> 8);
            w[o++] = char(code & 0xFF);
        }
    }
    out.truncate(o);
    if (unmappable)
        *unmappable = missing;
    return out;
}

uint16_t gbkCode(char16_t c)
{
    return encodeTable().code[c];
}

int gbkLength(QStringView s)
{
    const EncodeTable& t = encodeTable();
    const char16_t* u = s.utf16();
    const qsizetype n = s.size();
    qsizetype len = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            ++len;
        } else {
            const uint16_t code = t.code[c];
            if (code == 0 && QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1]))
                ++i;
            len += code >= 0x100 ? 2 : 1;
        }
    }
    return int(len);
}

int asc(QStringView s)
{
    if (s.isEmpty())
        throw VbError(5);
    const char16_t c = s.front().unicode();
    if (c < 0x80)
        return c;
    const uint16_t code = encodeTable().code[c];
    if (code == 0)
        return '?';
    return code < 0x100 ? code : int16_t(code);
}

QString chr(int code)
{
    if (code < -32768 || code > 65535)
        throw VbError(5);
    if (code < 0)
        code += 0x10000;
    if (code < 0x100) {
        const char b = char(code);
        return decodeGbk(QByteArrayView(&b, 1)).text;
    }
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    return decodeGbk(QByteArrayView(bytes, 2)).text;
}

} // namespace text
