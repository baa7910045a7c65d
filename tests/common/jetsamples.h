#pragma once
// The Jet samples of the shared test data (read-only, see its README): each
// test reads a copy of its own. The programs find the reader jetread in their
// program folder only: a test's program folder gets a link to the built one.
#include "tests/common/filebytes.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>

#include "platform/winui/programfolder.h"

namespace jetsamples {

#ifdef VELK_SHARED_TEST_DATA_DIR
inline QString path(const char* name) { return QStringLiteral(VELK_SHARED_TEST_DATA_DIR "/jet/") + QLatin1String(name); }

inline QByteArray bytes(const char* name) { return testfiles::bytesOf(path(name)); }

// A copy of the sample at to (writable, the sample's bytes).
inline bool copyTo(const char* name, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(path(name), to)
           && QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
#endif

// Northwind (nwind.mdb) with one part of a long value (a picture's, on page
// 25 of 2048 bytes) pointing at itself as its next part: libmdb would gather
// it for good, asking for more memory each time round.
inline QByteArray loopedLongValue(QByteArray b)
{
    const qsizetype page = 25 * 2048;
    const qsizetype row = page + (quint8(b[page + 10]) | (quint8(b[page + 11]) << 8)) % 2048;
    const quint32 self = 25u << 8;
    for (int i = 0; i < 4; ++i)
        b[row + i] = char(self >> (8 * i));
    return b;
}

// The built reader, linked into programFolder where the programs look for it.
inline bool putReader(const QString& programFolder)
{
    const QString to = programFolder + QStringLiteral("/jetread");
    return QFile::exists(to) || QFile::link(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/jetread"), to);
}

#ifdef VELK_STALLED_READER
// In place of the built reader, one that never ends by itself (see
// tests/common/stalledreader): a reading there is still at work when 取消
// comes or its program is killed, however fast the machine. It writes a line
// into its target first (readerBegan).
inline bool putStalledReader(const QString& programFolder)
{
    const QString to = programFolder + QStringLiteral("/jetread");
    QFile::remove(to);
    return QFile::link(QStringLiteral(VELK_STALLED_READER), to);
}

// The stalled reader has begun on target.
inline bool readerBegan(const QString& target) { return QFileInfo(target).size() > 0; }
#endif

#ifdef VELK_SHARED_TEST_DATA_DIR
// Northwind with its pages 300 to 600 zeroed: refused by the reader for what
// it holds, at once, on any machine.
inline QByteArray unreadable()
{
    QByteArray b = bytes("nwind.mdb");
    std::fill(b.begin() + 300 * 2048, b.begin() + 600 * 2048, '\0');
    return b;
}

// A Jet 4 sample (flowmeter-jet4.mdb, tanks-jet4.mdb) cut short on a page
// boundary, after its sixth page: libmdb alone reads such a file as one
// without any table, without a word.
inline QByteArray cutShort(const char* name) { return bytes(name).left(6 * 4096); }

// A temporary program folder holding the reader, the program folder while it
// lasts; copies of samples and other files in it.
class ReaderFolder {
public:
    ReaderFolder()
    {
        EXPECT_TRUE(putReader(dir.path()));
        winui::setProgramFolder(dir.path());
    }
    ~ReaderFolder() { winui::setProgramFolder(QString()); }
    QString path() const { return dir.path(); }
    QString file(const QString& name) const { return dir.filePath(name); }
    QString copy(const char* name) const
    {
        const QString to = file(QStringLiteral("sample-") + QLatin1String(name));
        EXPECT_TRUE(copyTo(name, to)) << name;
        return to;
    }
    QString written(const QString& name, const QByteArray& bytes) const
    {
        testfiles::writeBytes(file(name), bytes);
        return file(name);
    }

private:
    QTemporaryDir dir;
};
#endif

} // namespace jetsamples
