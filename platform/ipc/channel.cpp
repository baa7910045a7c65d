#include "platform/ipc/channel.h"

#include "platform/winui/programfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ipc {

namespace {

// The folder must be ours, a directory (not a link to one) and closed to
// group and others; a folder we own with looser rights is closed again.
bool checkPrivateDirectory(const QByteArray& path, QString* error)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = QStringLiteral("%1 is not a directory").arg(QString::fromLocal8Bit(path));
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        if (error)
            *error = QStringLiteral("%1 belongs to another user").arg(QString::fromLocal8Bit(path));
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("%1 is open to other users").arg(QString::fromLocal8Bit(path));
        return false;
    }
    return true;
}

} // namespace

QString channelDirectory(QString* error)
{
    QByteArray path = qgetenv("VELK_CHANNEL_DIR");
    if (path.isEmpty()) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        struct stat st {};
        if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && st.st_uid == ::geteuid())
            path = runtime + "/velk";
        else
            path = "/tmp/velk-" + QByteArray::number(static_cast<qulonglong>(::geteuid()));
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        if (!checkPrivateDirectory(path, error))
            return {};
        path += '/' + programFolderKey();
    }
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (!checkPrivateDirectory(path, error))
        return {};
    return QString::fromLocal8Bit(path);
}

QByteArray programFolderKey()
{
    // The same folder reached through a link or a trailing separator is one folder.
    const QString folder = winui::programFolder();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray bytes = QFile::encodeName(canonical.isEmpty() ? QDir::cleanPath(folder) : canonical);
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
}

QString socketPath(const QString& service, QString* error)
{
    const QString dir = channelDirectory(error);
    if (dir.isEmpty())
        return {};
    QString name = service;
    name.replace(QLatin1Char('|'), QLatin1Char('.'));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return dir + QLatin1Char('/') + name;
}

QByteArray encodeFrame(const QString& text)
{
    const QByteArray payload = text.toUtf8();
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
    frame.append(payload);
    return frame;
}

bool FrameReader::feed(QIODevice* device)
{
    return feed(device->readAll());
}

bool FrameReader::feed(const QByteArray& bytes)
{
    if (m_complete || m_bad)
        return m_complete;
    m_buffer.append(bytes);
    if (m_buffer.size() < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (length > maxPayload) {
        m_bad = true;
        return false;
    }
    if (static_cast<quint64>(m_buffer.size()) >= 4ull + length) {
        m_buffer.truncate(4 + static_cast<qsizetype>(length));
        m_complete = true;
    }
    return m_complete;
}

QString FrameReader::text() const
{
    return m_complete ? QString::fromUtf8(m_buffer.constData() + 4, m_buffer.size() - 4) : QString();
}

} // namespace ipc
