#include "platform/db/textstarts.h"

#include "platform/db/connectionimpl.h"

#include <algorithm>

namespace db {

namespace {

// The bytes of the first kShownTextChars characters (UTF-16 units) of the
// UTF-8 at p, which holds kShownTextBytes bytes: ending before a pair that
// would be cut. -1 when those bytes are not all well-formed UTF-8 (the
// decoder then puts replacement characters of its own in).
qsizetype shownStartBytes(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    qsizetype at = 0;
    int units = 0;
    while (units < kShownTextChars) {
        const unsigned char b = u[at];
        int length = 1;
        unsigned char low = 0x80, high = 0xBF;   // the bounds of the second byte
        if (b < 0x80)
            length = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            length = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3, low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4, low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
        else
            return -1;
        if (at + length > kShownTextBytes)
            return -1;
        for (int k = 1; k < length; ++k)
            if (u[at + k] < (k == 1 ? low : 0x80) || u[at + k] > (k == 1 ? high : 0xBF))
                return -1;
        const int adds = length == 4 ? 2 : 1;
        if (units + adds > kShownTextChars)
            break;
        units += adds;
        at += length;
    }
    return at;
}

// The start of a text of more than kShownTextBytes bytes of UTF-8 (p holds
// at least that many): its first kShownTextChars characters, never half a
// surrogate pair, in no more room than they take.
QString shownStart(const char* p)
{
    // Well-formed, only the bytes of the characters kept are decoded.
    if (const qsizetype bytes = shownStartBytes(p); bytes >= 0)
        return QString::fromUtf8(p, bytes);
    QString text = QString::fromUtf8(p, kShownTextBytes);
    qsizetype keep = std::min<qsizetype>(text.size(), kShownTextChars);
    if (keep > 0 && keep < text.size() && text.at(keep - 1).isHighSurrogate())
        --keep;
    text.truncate(keep);
    text.squeeze();
    return text;
}

} // namespace

QVariant shownColumnValue(sqlite3_stmt* st, int i)
{
    if (sqlite3_column_type(st, i) != SQLITE_TEXT || sqlite3_column_bytes(st, i) <= kShownTextBytes)
        return columnValue(st, i);
    return QVariant(shownStart(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
}

TextStarts::~TextStarts()
{
    for (sqlite3_blob* b : m_blobs)
        sqlite3_blob_close(b);
}

std::optional<QString> TextStarts::read(sqlite3* db, int slot, const QByteArray& table, const QByteArray& column, qint64 key)
{
    sqlite3_blob*& b = m_blobs[size_t(slot)];
    const int rc = b ? sqlite3_blob_reopen(b, key)
                     : sqlite3_blob_open(db, "main", table.constData(), column.constData(), key, 0, &b);
    if (rc != SQLITE_OK)
        return std::nullopt;
    const int bytes = sqlite3_blob_bytes(b);
    const int take = int(std::min<qsizetype>(bytes, kShownTextBytes));
    m_start.resize(take);
    if (take > 0 && sqlite3_blob_read(b, m_start.data(), take, 0) != SQLITE_OK)
        return std::nullopt;
    return bytes > kShownTextBytes ? shownStart(m_start.constData()) : QString::fromUtf8(m_start.constData(), bytes);
}

} // namespace db
