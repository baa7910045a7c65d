/*
 * Holds a workbook's zip container as a map from part path to bytes: unpacks it, packs it again,
 * and follows or rewrites the relationship parts that link one part to another. Part paths carry
 * no leading slash, and relation targets are held in that same form in memory; they turn relative
 * only when written out. Reading and both ways of writing go through libzip, whose function table
 * must be loaded first, so each zip entry point begins with that check. Both writers share one
 * step that registers entries, and libzip pulls the entries' data only when the archive is closed,
 * so everything handed over must live until then.
 */
#include "platform/workbook/package.h"

#include "platform/workbook/xmlwriter.h"
#include "platform/workbook/ziplib.h"

#include "platform/text/syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <pugixml.hpp>

#include <cerrno>
#include <unistd.h>

namespace workbook {

// An override for the exact path wins over the default for the extension. The extension is looked
// up in lower case, so the keys of `defaults` must be lower case too. A part with neither gives an
// empty string.
QString PartStore::contentType(const QString& path) const
{
    auto it = overrides.constFind(path);
    if (it != overrides.constEnd())
        return it.value();
    QString ext = QFileInfo(path).suffix().toLower();
    return defaults.value(ext);
}

// Finds the first unused numbered name like the given one. With drawing1 and drawing2 taken,
// "drawing1.xml" gives "drawing3.xml"; a gap in the numbers is filled first. The name is not
// reserved: until the caller inserts the part, a second call returns the same path.
QString PartStore::freePath(const QString& like) const
{
    // "xl/drawings/drawing1.xml" -> stem "xl/drawings/drawing", ext ".xml"
    qsizetype slash = like.lastIndexOf(u'/');
    qsizetype dot = like.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder, and with neither present both are -1; in
    // both cases the name has no extension and the number goes at its end.
    if (dot <= slash)
        dot = like.size();
    QString stem = like.left(dot), ext = like.mid(dot);
    // The old number goes first, so "drawing12" counts from "drawing1" again rather than growing
    // into "drawing121".
    while (!stem.isEmpty() && stem.back().isDigit())
        stem.chop(1);
    for (int n = 1;; ++n) {
        QString p = stem + QString::number(n) + ext;
        if (!parts.contains(p))
            return p;
    }
}

namespace package {

// Compares just the last segment of the type, since the transitional and strict forms of Office
// Open XML use different prefixes before the same final word. A type without a slash gives -1 + 1
// = 0 and is compared whole.
bool rel::is(const QString& type, const char* shortName)
{
    qsizetype slash = type.lastIndexOf(u'/');
    return QStringView(type).mid(slash + 1) == QLatin1String(shortName);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty path stands for the package
// itself and gives "_rels/.rels".
QString relsPathFor(const QString& partPath)
{
    qsizetype slash = partPath.lastIndexOf(u'/');
    QString dir = slash < 0 ? QString() : partPath.left(slash + 1);
    return dir + QStringLiteral("_rels/") + partPath.mid(slash + 1) + QStringLiteral(".rels");
}

// Turns a target as written in a relationship part into a key of the parts map. From
// "xl/worksheets/sheet1.xml", "../drawings/drawing1.xml" becomes "xl/drawings/drawing1.xml"; a
// target with a leading slash counts from the package root instead.
QString resolveTarget(const QString& fromPart, const QString& target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    qsizetype slash = fromPart.lastIndexOf(u'/');
    QString dir = slash < 0 ? QString() : fromPart.left(slash + 1);
    QString p = QDir::cleanPath(dir + target);
    // Steps above the package root are dropped: from "xl/workbook.xml", "../../a.xml" cleans to
    // "../a.xml" and ends as "a.xml".
    while (p.startsWith(QLatin1String("../")))
        p = p.mid(3);
    return p;
}

// The reverse of resolveTarget: from "xl/worksheets/sheet1.xml" to "xl/drawings/drawing1.xml"
// gives "../drawings/drawing1.xml". A part at the root, or the package itself, needs no change to
// the path.
QString relativeTarget(const QString& fromPart, const QString& toPath)
{
    qsizetype slash = fromPart.lastIndexOf(u'/');
    QString dir = slash < 0 ? QString() : fromPart.left(slash);
    if (dir.isEmpty())
        return toPath;
    // The slash put before both paths makes them absolute, so QDir compares them as text and the
    // process's current directory plays no part.
    QString rel = QDir(u'/' + dir).relativeFilePath(u'/' + toPath);
    return rel;
}

// Reads relations in document order, with internal targets resolved against the owner. XML that
// does not parse gives an empty list, which a caller cannot tell from a part without relations.
QList<Relation> parseRels(const QByteArray& xml, const QString& ownerPart)
{
    QList<Relation> out;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return out;
    QString owner = ownerPart;
    for (auto r : doc.document_element().children()) {
        // pugixml keeps namespace prefixes in names, so matching the end accepts both
        // "Relationship" and a prefixed "p:Relationship".
        if (std::string_view(r.name()).ends_with("Relationship") == false)
            continue;
        Relation x;
        x.id = QString::fromUtf8(r.attribute("Id").value());
        x.type = QString::fromUtf8(r.attribute("Type").value());
        QString target = QString::fromUtf8(r.attribute("Target").value());
        x.external = QLatin1String(r.attribute("TargetMode").value()) == QLatin1String("External");
        // An external target is an address outside the package and must stay as written; path
        // cleaning would alter it.
        x.target = x.external ? target : resolveTarget(owner, target);
        out.append(x);
    }
    return out;
}

// The inverse of parseRels: ids, types and order are kept, and internal targets are made relative
// to `ownerPart`. That must be the part the result is stored for, or the relative paths lead
// elsewhere.
QByteArray writeRels(const QList<Relation>& rels, const QString& ownerPart)
{
    xml::Writer w;
    w.declaration();
    w.start("Relationships");
    w.attr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
    for (const auto& r : rels) {
        w.start("Relationship");
        w.attr("Id", r.id);
        w.attr("Type", r.type);
        w.attr("Target", r.external ? r.target : relativeTarget(ownerPart, r.target));
        if (r.external)
            w.attr("TargetMode", "External");
        w.end("Relationship");
    }
    w.end("Relationships");
    return w.bytes();
}

namespace {
// libzip once an entry point below has made sure it is loaded.
const ziplib::Functions& zl() { return ziplib::loaded(); }

// Limits on unpacked size: 512 MiB for one entry and 1 GiB for the whole archive, whatever the
// size of the packed file.
constexpr zip_uint64_t kMaxEntry = 512ull << 20;
constexpr zip_uint64_t kMaxTotal = 1024ull << 20;
// What a file can hold unpacked: workbook parts pack 5 to 30 times; beyond 100
// times the file's size (and a floor for small files) it is a packing bomb,
// whose unpacked parts would take memory out of all proportion to the file.
constexpr zip_uint64_t kMaxRatio = 100;
constexpr zip_uint64_t kSmallFileFloor = 16ull << 20;

// libzip's reason in Chinese: its own texts are English, and the system's
// part of them is worded by text::systemErrorText.
QString zipErrorText(zip_error_t* e)
{
    // The system code is an errno only when libzip marks the error as ZIP_ET_SYS; for other kinds
    // it may be a zlib code, which must not be worded as a system error.
    const int sys = zl().zip_error_system_type(e) == ZIP_ET_SYS ? zl().zip_error_code_system(e) : 0;
    const QString system = sys > 0 ? QStringLiteral("：") + text::systemErrorText(sys) : QString();
    switch (const int code = zl().zip_error_code_zip(e)) {
    case ZIP_ER_NOZIP: return QStringLiteral("不是 zip 压缩包");
    case ZIP_ER_INCONS: return QStringLiteral("压缩包的目录与内容不一致");
    case ZIP_ER_CRC: return QStringLiteral("压缩包中的数据校验不符");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("压缩包中的数据已损坏");
    case ZIP_ER_EOF: return QStringLiteral("压缩包意外结束");
    case ZIP_ER_MULTIDISK: return QStringLiteral("不支持分卷压缩包");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("不支持压缩包中的压缩方式");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("压缩包已加密");
    case ZIP_ER_MEMORY: return QStringLiteral("内存不足");
    case ZIP_ER_READ: return QStringLiteral("读取错误") + system;
    case ZIP_ER_WRITE: return QStringLiteral("写入错误") + system;
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: return QStringLiteral("文件定位错误") + system;
    case ZIP_ER_OPEN: return QStringLiteral("无法打开文件") + system;
    case ZIP_ER_TMPOPEN: return QStringLiteral("无法建立临时文件") + system;
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE: return QStringLiteral("无法完成文件") + system;
    case ZIP_ER_CANCELLED: return QStringLiteral("已取消");
    default: return QStringLiteral("压缩包错误 %1").arg(code) + system;
    }
}
QString zipErrorText(zip_t* za) { return zipErrorText(zl().zip_get_error(za)); }
} // namespace

// Unpacks the archive into `entries`, checking each entry's size before memory is taken for it.
// The map is not cleared first, and after a failure it keeps the parts read up to then, so the
// Result must be looked at before the map is used.
Result readZip(const QByteArray& bytes, QMap<QString, QByteArray>& entries)
{
    QString unloaded;
    if (!ziplib::functions(&unloaded))
        return Result::failure(unloaded);
    zip_error_t err;
    zl().zip_error_init(&err);
    // The 0 tells libzip not to free the buffer. It reads straight from `bytes`, which has to stay
    // unchanged until the archive is discarded below.
    zip_source_t* src = zl().zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &err);
    if (!src) {
        QString m = zipErrorText(&err);
        zl().zip_error_fini(&err);
        return Result::failure(m);
    }
    zip_t* za = zl().zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!za) {
        QString m = zipErrorText(&err);
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it and frees it.
        zl().zip_source_free(src);
        zl().zip_error_fini(&err);
        return Result::failure(m);
    }
    zl().zip_error_fini(&err);
    Result result;
    zip_uint64_t total = 0;
    // A 100 KiB file would get about 10 MiB by the ratio and is raised to the 16 MiB floor; 1 MiB
    // gets 100 MiB; 20 MiB would get 2000 MiB and is held to 1 GiB.
    const zip_uint64_t budget = std::min(kMaxTotal, std::max(kSmallFileFloor, kMaxRatio * zip_uint64_t(bytes.size())));
    zip_int64_t n = zl().zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n && result.ok(); ++i) {
        zip_stat_t st;
        zl().zip_stat_init(&st);
        if (zl().zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            result = Result::failure(QStringLiteral("压缩包目录损坏"));
            break;
        }
        QString name = QString::fromUtf8(st.name);
        // Folder entries hold no data and are no parts.
        if (name.endsWith(u'/'))
            continue;
        // The entry limit is tested first, so the sum that follows adds at most 512 MiB to a total
        // already within the budget and cannot overflow.
        if (st.size > kMaxEntry || total + st.size > budget) {
            result = Result::failure(QStringLiteral("压缩包中的 %1 解压后过大(超出文件本身所能容纳的 %2 倍)").arg(name).arg(kMaxRatio));
            break;
        }
        zip_file_t* f = zl().zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!f) {
            result = Result::failure(QStringLiteral("无法读取压缩包中的 %1").arg(name));
            break;
        }
        // One byte more than the header says: an entry whose data runs on past
        // its stated size (or stops short of it, or fails its checksum) is
        // damaged, never cut to the size its header claims.
        QByteArray data;
        data.resize(qsizetype(st.size) + 1);
        zip_int64_t got = 0;
        // For a stated size of 10 the buffer has 11 bytes. A sound entry delivers 10 and then 0,
        // and reaching that end is what makes libzip check the checksum; an entry that runs on
        // fills byte 11 and fails the comparison below.
        while (got <= zip_int64_t(st.size)) {
            zip_int64_t n = zl().zip_fread(f, data.data() + got, st.size + 1 - zip_uint64_t(got));
            if (n <= 0) {
                // A failed read needs a mark of its own: for an entry stated as empty, a count
                // left at 0 would pass as complete.
                if (n < 0)
                    got = -1;
                break;
            }
            got += n;
        }
        zl().zip_fclose(f);
        if (got < 0 || zip_uint64_t(got) != st.size) {
            result = Result::failure(QStringLiteral("压缩包中的 %1 已损坏(大小与记录不符或校验失败)").arg(name));
            break;
        }
        data.resize(qsizetype(st.size));
        total += st.size;
        // Keys carry no leading slash, the form resolveTarget produces, so relation targets find
        // their parts.
        if (name.startsWith(u'/'))
            name = name.mid(1);
        // A later entry of the same name replaces the earlier one.
        entries.insert(name, std::move(data));
    }
    // Closes the archive without writing and frees the source with it.
    zl().zip_discard(za);
    return result;
}

namespace {

// What each of our zip sources has: the error libzip asks for, the one
// callback that reaches the object, and its end (libzip frees it). Source
// answers the other commands.
template <class Source>
class ZipSourceObject {
public:
    ZipSourceObject() { zl().zip_error_init(&m_error); }
    ~ZipSourceObject() { zl().zip_error_fini(&m_error); }

    // libzip hands back the pointer given at creation as void*, so that must be a Source* and not
    // a pointer to this base. After ZIP_SOURCE_FREE the object is gone; whoever created it may
    // delete it only if libzip never accepted it.
    static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* source = static_cast<Source*>(self);
        switch (cmd) {
        case ZIP_SOURCE_ERROR:
            return zl().zip_error_to_data(&source->m_error, data, len);
        case ZIP_SOURCE_FREE:
            delete source;
            return 0;
        default:
            return source->command(data, len, cmd);
        }
    }

protected:
    // Stores the reason for a later ZIP_SOURCE_ERROR and returns -1, the value that makes libzip
    // ask for it.
    zip_int64_t failed(int zipError, int systemError)
    {
        zl().zip_error_set(&m_error, zipError, systemError);
        return -1;
    }

    zip_error_t m_error;
};

// A FilePart as a zip source: the head, the file, the tail, one after the other.
class FilePartSource : public ZipSourceObject<FilePartSource> {
public:
    // The part and the callback are kept by reference, so both must outlive the closing of the
    // archive, when the data is read.
    FilePartSource(const FilePart& part, const std::function<void()>& reading)
        : m_part(part), m_reading(reading), m_file(part.file)
    {
    }

private:
    friend class ZipSourceObject<FilePartSource>;

    zip_int64_t command(void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
                return failed(ZIP_ER_OPEN, 0);
            // The size is fixed at opening. Bytes appended to the file later are left out, and a
            // file that has shrunk makes read() fail.
            m_fileSize = m_file.size();
            m_offset = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return read(static_cast<char*>(data), len);
        case ZIP_SOURCE_CLOSE:
            m_file.close();
            return 0;
        case ZIP_SOURCE_STAT: {
            if (len < sizeof(zip_stat_t))
                return failed(ZIP_ER_INVAL, 0);
            zip_stat_t* st = static_cast<zip_stat_t*>(data);
            zl().zip_stat_init(st);
            // libzip may ask for the size before it opens the source; the size on disk serves
            // until then.
            const qint64 fileSize = m_file.isOpen() ? m_fileSize : QFileInfo(m_part.file).size();
            st->size = zip_uint64_t(m_part.head.size() + fileSize + m_part.tail.size());
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_SEEK: {
            // libzip records its own error in m_error here, so -1 is returned without going
            // through failed().
            const zip_int64_t at = zl().zip_source_seek_compute_offset(m_offset, total(), data, len, &m_error);
            if (at < 0)
                return -1;
            m_offset = zip_uint64_t(at);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(m_offset);
        case ZIP_SOURCE_SUPPORTS:
            return zl().zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            return failed(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    zip_uint64_t total() const { return zip_uint64_t(m_part.head.size() + m_fileSize + m_part.tail.size()); }

    // Fills the buffer across the borders of the three pieces and returns less than `len` only at
    // the end. With a head of 100 bytes, a file of 1000 and a tail of 50, a read of 200 from
    // offset 0 takes 100 from the head and then 100 from the file; offset 1120 is byte 20 of the
    // tail.
    zip_int64_t read(char* out, zip_uint64_t len)
    {
        const zip_uint64_t head = zip_uint64_t(m_part.head.size());
        const zip_uint64_t file = zip_uint64_t(m_fileSize);
        zip_uint64_t done = 0;
        while (done < len && m_offset < total()) {
            zip_uint64_t n = 0;
            if (m_offset < head) {
                n = std::min(len - done, head - m_offset);
                std::memcpy(out + done, m_part.head.constData() + m_offset, n);
            } else if (m_offset < head + file) {
                const qint64 at = qint64(m_offset - head);
                // Reads in sequence already stand at the right place; a seek is needed only after
                // the offset has been moved.
                if (m_file.pos() != at && !m_file.seek(at))
                    return failed(ZIP_ER_SEEK, 0);
                const qint64 got = m_file.read(out + done, qint64(std::min(len - done, head + file - m_offset)));
                if (got <= 0)
                    return failed(ZIP_ER_READ, 0);   // shorter than when it was opened
                n = zip_uint64_t(got);
                m_unreported += n;
                // Reports after at least 1 MiB of file data since the last call. Head and tail
                // bytes do not count, and a remainder below 1 MiB goes unreported.
                if (m_unreported >= (1 << 20) && m_reading) {
                    m_unreported = 0;
                    m_reading();
                }
            } else {
                n = std::min(len - done, total() - m_offset);
                std::memcpy(out + done, m_part.tail.constData() + (m_offset - head - file), n);
            }
            done += n;
            m_offset += n;
        }
        return zip_int64_t(done);
    }

    const FilePart& m_part;
    const std::function<void()>& m_reading;
    zip_uint64_t m_unreported = 0;
    QFile m_file;
    qint64 m_fileSize = 0;
    zip_uint64_t m_offset = 0;
};

// Registers entries without reading them. An entry named in `fileParts` takes its data from there
// and its own byte array is ignored; the others are used in place without a copy. Hence `entries`
// and `fileParts` must stay alive and unchanged until zip_close.
Result addEntries(zip_t* za, const QList<std::pair<QString, QByteArray>>& entries,
                  const QHash<QString, FilePart>& fileParts = {}, const std::function<void()>& reading = {})
{
    for (const auto& [name, data] : entries) {
        zip_source_t* s = nullptr;
        if (auto part = fileParts.constFind(name); part != fileParts.constEnd()) {
            auto* source = new FilePartSource(part.value(), reading);
            s = zl().zip_source_function(za, &FilePartSource::callback, source);
            // Without a zip source there is nobody to send ZIP_SOURCE_FREE, so the object is
            // deleted by hand.
            if (!s)
                delete source;
        } else {
            s = zl().zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        }
        if (!s)
            return Result::failure(zipErrorText(za));
        // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry instead of failing.
        zip_int64_t idx = zl().zip_file_add(za, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // The archive takes over the source only when the add succeeds.
            zl().zip_source_free(s);
            return Result::failure(zipErrorText(za));
        }
        // Level 5: as small as 6 on sheet XML (whose repeats are short and
        // near), in half the time; 6 searches four times as long a chain.
        zl().zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 5);
        // Zip times start in 1980 and are stored as local time; the added 86400 seconds, one day,
        // keep zones behind UTC from falling before that start.
        zl().zip_file_set_mtime(za, zip_uint64_t(idx), 315532800 + 86400, 0);  // fixed: same content, same bytes
    }
    return {};
}
} // namespace

namespace {
// The archive's writer over an open file: libzip writes, seeks back to fill in
// the entries' headers, and commits into that file itself, without a
// temporary file of its own.
class FileTarget : public ZipSourceObject<FileTarget> {
public:
    // The descriptor is borrowed: it is not closed here, and pwrite with an own offset leaves its
    // file position alone.
    explicit FileTarget(int fd) : m_fd(fd) {}

private:
    friend class ZipSourceObject<FileTarget>;

    zip_int64_t command(void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return zl().zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
                ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE,
                ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        // libzip takes exactly this pair, ZIP_ER_READ with ENOENT, to mean that the archive does
        // not exist yet; another error would make the open fail.
        case ZIP_SOURCE_STAT:
            // A new archive: nothing to read first.
            return failed(ZIP_ER_READ, ENOENT);
        case ZIP_SOURCE_BEGIN_WRITE:
            if (::ftruncate(m_fd, 0) != 0)
                return failed(ZIP_ER_WRITE, errno);
            m_offset = m_size = 0;
            return 0;
        case ZIP_SOURCE_WRITE: {
            const char* bytes = static_cast<const char*>(data);
            zip_uint64_t done = 0;
            while (done < len) {
                const ssize_t n = ::pwrite(m_fd, bytes + done, size_t(len - done), off_t(m_offset + done));
                if (n < 0 && errno == EINTR)
                    continue;
                // A write of 0 bytes is treated as a full disk; otherwise the loop could go round
                // without end.
                if (n <= 0)
                    return failed(ZIP_ER_WRITE, n < 0 ? errno : ENOSPC);
                done += zip_uint64_t(n);
            }
            m_offset += done;
            // Seeking back to fill in a header must not shrink the file: after 1000 bytes, a seek
            // to 14 and a write of 4 leave the offset at 18 and the size at 1000.
            m_size = std::max(m_size, m_offset);
            return zip_int64_t(done);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t at = zl().zip_source_seek_compute_offset(m_offset, m_size, data, len, &m_error);
            if (at < 0)
                return -1;
            m_offset = zip_uint64_t(at);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return zip_int64_t(m_offset);
        case ZIP_SOURCE_COMMIT_WRITE:
            // Cut to what was written; flushing is the caller's.
            if (::ftruncate(m_fd, off_t(m_size)) != 0)
                return failed(ZIP_ER_WRITE, errno);
            return 0;
        // Nothing is undone here, so after a failure the file may hold part of an archive.
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
            return 0;   // the caller drops the file
        default:
            return failed(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    int m_fd;
    zip_uint64_t m_offset = 0;
    zip_uint64_t m_size = 0;
};
} // namespace

// Writes a new archive into the open file, replacing its contents. Data is read and packed inside
// zip_close, so a file part that cannot be read shows up there and `reading` is called from there.
// The descriptor stays open and unflushed.
Result writeZipFile(int fd, const QList<std::pair<QString, QByteArray>>& entries,
                    const QHash<QString, FilePart>& fileParts, const std::function<void()>& reading)
{
    QString unloaded;
    if (!ziplib::functions(&unloaded))
        return Result::failure(unloaded);
    zip_error_t err;
    zl().zip_error_init(&err);
    auto* target = new FileTarget(fd);
    zip_source_t* src = zl().zip_source_function_create(&FileTarget::callback, target, &err);
    if (!src) {
        delete target;
        QString m = zipErrorText(&err);
        zl().zip_error_fini(&err);
        return Result::failure(m);
    }
    zip_t* za = zl().zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        // Freeing the source sends ZIP_SOURCE_FREE, which deletes `target`; a delete here as well
        // would free it twice.
        zl().zip_source_free(src);
        QString m = zipErrorText(&err);
        zl().zip_error_fini(&err);
        return Result::failure(m);
    }
    zl().zip_error_fini(&err);
    Result r = addEntries(za, entries, fileParts, reading);
    if (!r) {
        zl().zip_discard(za);
        return r;
    }
    // A failed close leaves the archive open, so its error can still be read, and it must then be
    // discarded.
    if (zl().zip_close(za) != 0) {
        QString m = zipErrorText(za);
        zl().zip_discard(za);
        return Result::failure(m);
    }
    return {};
}

// Packs into a growing memory source of libzip's and copies the result to `out`, which is left
// untouched if packing fails.
Result writeZipBytes(QByteArray& out, const QList<std::pair<QString, QByteArray>>& entries)
{
    QString unloaded;
    if (!ziplib::functions(&unloaded))
        return Result::failure(unloaded);
    zip_error_t err;
    zl().zip_error_init(&err);
    zip_source_t* src = zl().zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!src)
        return Result::failure(zipErrorText(&err));
    // A successful close drops the archive's hold on the source. The extra reference keeps the
    // packed bytes alive so they can be read back.
    zl().zip_source_keep(src);
    zip_t* za = zl().zip_open_from_source(src, ZIP_TRUNCATE, &err);
    if (!za) {
        zl().zip_source_free(src);
        return Result::failure(zipErrorText(&err));
    }
    Result r = addEntries(za, entries);
    if (!r || zl().zip_close(za) != 0) {
        // `r` still holding success means the close failed, and its reason must be fetched before
        // the discard. Otherwise the reason from addEntries stands.
        if (r)
            r = Result::failure(zipErrorText(za));
        zl().zip_discard(za);
        zl().zip_source_free(src);
        return r;
    }
    out.clear();
    if (zl().zip_source_open(src) == 0) {
        // The end position gives the packed size, so `out` gets its full length before a single
        // read from the start.
        zl().zip_source_seek(src, 0, SEEK_END);
        zip_int64_t size = zl().zip_source_tell(src);
        zl().zip_source_seek(src, 0, SEEK_SET);
        out.resize(qsizetype(size));
        zl().zip_source_read(src, out.data(), zip_uint64_t(size));
        zl().zip_source_close(src);
    }
    zl().zip_source_free(src);
    return {};
}

// Copies a part, and through its relations every internal part it reaches, into `to` under free
// names. Pass the same `done` for parts that may share others: a shared image is then copied once.
// A part missing from `from` gives an empty string.
QString cloneCarriedPart(const PartStore& from, const QString& path, PartStore& to,
                         QMap<QString, QString>& done)
{
    if (auto it = done.constFind(path); it != done.constEnd())
        return it.value();
    if (!from.parts.contains(path))
        return {};
    QString copy = to.freePath(path);
    // Noted before the relations are followed, so parts that refer to each other in a circle find
    // this entry instead of recursing forever.
    done.insert(path, copy);
    to.parts.insert(copy, from.parts.value(path));
    if (from.overrides.contains(path))
        to.overrides.insert(copy, from.overrides.value(path));
    QString ext = QFileInfo(path).suffix().toLower();
    // The extension's default is carried over only where the target has none; one already there is
    // kept, as other parts rely on it.
    if (!to.overrides.contains(copy) && !to.defaults.contains(ext) && from.defaults.contains(ext))
        to.defaults.insert(ext, from.defaults.value(ext));
    QString rels = relsPathFor(path);
    if (from.parts.contains(rels)) {
        // Targets are resolved against the old path, then written relative to the new one. The ids
        // stay the same, so references by id inside the copied bytes still hold.
        QList<Relation> list = parseRels(from.parts.value(rels), path);
        for (auto& r : list) {
            if (r.external)
                continue;
            // A target that was not found keeps its old path, and the relation is still written.
            QString c = cloneCarriedPart(from, r.target, to, done);
            if (!c.isEmpty())
                r.target = c;
        }
        to.parts.insert(relsPathFor(copy), writeRels(list, copy));
    }
    return copy;
}

} // namespace package
} // namespace workbook
