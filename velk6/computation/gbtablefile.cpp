#include "velk6/computation/gbtablefile.h"

#include "platform/text/syserror.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace computation {
namespace {

constexpr char magic[4] = {'G', 'B', 'T', 'B'};
constexpr uint16_t formatVersion = 1;
constexpr int headerSize = 40;

void put16(QByteArray& out, uint16_t v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

uint32_t get32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

const std::array<uint32_t, 256>& crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

QByteArray header(const GbGrid& g, uint32_t payloadSize)
{
    QByteArray h;
    h.reserve(headerSize);
    h.append(magic, 4);
    put16(h, formatVersion);
    put16(h, uint16_t(g.fileNumber()));
    put32(h, uint32_t(g.storedRows()));
    put32(h, uint32_t(g.storedColumns()));
    put32(h, uint32_t(g.firstDensity));
    put32(h, uint32_t(g.densityStep));
    put32(h, uint32_t(g.storedFirstTemp()));
    put32(h, uint32_t(g.storedTempStep()));
    put32(h, payloadSize);
    return h;
}

} // namespace

uint32_t crc32(const char* data, std::size_t size, uint32_t crc)
{
    const auto& t = crcTable();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = t[(crc ^ uint8_t(data[i])) & 0xff] ^ (crc >> 8);
    return ~crc;
}

QString gbTableFileName(GbTableId id)
{
    return QStringLiteral("d%1.dll").arg(static_cast<int>(id));
}

GbTable::GbTable(GbTableId id)
    : m_grid(&gbGrid(id))
    , m_rowShift(-m_grid->firstStoredRow())
    , m_rows(m_grid->storedRows())
    , m_stride(m_grid->storedColumns())
    , m_cells(std::size_t(m_grid->storedRows()) * std::size_t(m_grid->storedColumns()), 0)
    , m_slopes(m_cells.size(), 0.0)
{
}

void GbTable::setSlope(std::size_t at)
{
    const bool last = (at + 1) % std::size_t(m_stride) == 0;
    m_slopes[at] = last ? 0.0 : (double(m_cells[at + 1]) - double(m_cells[at])) / m_grid->densityStep;
}

void GbTable::setCell(int row, int column, int32_t value)
{
    const std::size_t at = index(row, column);
    m_cells[at] = value;
    setSlope(at);
    if (column > 0)
        setSlope(at - 1);
}

QByteArray GbTable::encode() const
{
    const uint32_t payloadSize = uint32_t(m_cells.size() * 4);
    QByteArray out = header(*m_grid, payloadSize);
    QByteArray payload;
    payload.reserve(int(payloadSize));
    for (int32_t v : m_cells)
        put32(payload, uint32_t(v));
    uint32_t crc = crc32(out.constData(), std::size_t(out.size()));
    crc = crc32(payload.constData(), std::size_t(payload.size()), crc);
    put32(out, crc);
    out.append(payload);
    return out;
}

GbTableLoad GbTableLoad::decode(GbTableId id, const QByteArray& bytes)
{
    GbTableLoad load;
    const QString name = gbTableFileName(id);
    const GbGrid& g = gbGrid(id);
    const qsizetype payloadSize = qsizetype(g.storedRows()) * g.storedColumns() * 4;
    const qsizetype expected = headerSize + payloadSize;

    const auto incomplete = [&] {
        load.error = QStringLiteral("标准表文件%1不完整（%2字节，应为%3字节），请重新安装。")
                         .arg(name).arg(bytes.size()).arg(expected);
        return load;
    };
    const auto foreign = [&](const QString& why) {
        load.error = QStringLiteral("%1不是本系统的标准表文件（%2），请重新安装。").arg(name, why);
        return load;
    };
    if (std::memcmp(bytes.constData(), magic, std::size_t(std::min<qsizetype>(bytes.size(), 4))) != 0)
        return foreign(QStringLiteral("文件标记不符"));
    if (bytes.size() < headerSize)
        return incomplete();
    const QByteArray want = header(g, uint32_t(payloadSize));
    if (std::memcmp(bytes.constData(), want.constData(), 36) != 0)
        return foreign(QStringLiteral("表头与表%1的网格不符").arg(static_cast<int>(id)));
    if (bytes.size() < expected)
        return incomplete();
    if (bytes.size() > expected) {
        load.error = QStringLiteral("标准表文件%1长度不符（%2字节，应为%3字节），请重新安装。")
                         .arg(name).arg(bytes.size()).arg(expected);
        return load;
    }
    uint32_t crc = crc32(bytes.constData(), 36);
    crc = crc32(bytes.constData() + headerSize, std::size_t(payloadSize), crc);
    if (crc != get32(bytes.constData() + 36)) {
        load.error = QStringLiteral("标准表文件%1已损坏（校验和不符），请重新安装。").arg(name);
        return load;
    }
    GbTable table(id);
    const char* p = bytes.constData() + headerSize;
    for (auto& v : table.m_cells) {
        v = int32_t(get32(p));
        p += 4;
    }
    for (std::size_t at = 0; at < table.m_cells.size(); ++at)
        table.setSlope(at);
    load.table = std::move(table);
    return load;
}

GbTableLoad GbTableLoad::readFile(GbTableId id, const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        GbTableLoad load;
        load.error = QStringLiteral("缺文件") + gbTableFileName(id);
        return load;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        const int why = errno;
        GbTableLoad load;
        load.error = QStringLiteral("无法读取标准表文件%1：%2").arg(gbTableFileName(id), text::fileErrorReason(file, why));
        return load;
    }
    return decode(id, file.readAll());
}

} // namespace computation
