#pragma once
// The command channel in place of DDE: one local socket per service in a
// directory that only the user can open.
//
// Wire format of one message (client -> server), then the answer:
//   offset  size  content
//   0       4     payload length n, unsigned, big-endian (at most maxPayload)
//   4       n     the command text, UTF-8
//   -- server -> client --
//   0       1     acknowledgement: ackAccepted or ackRefused
// One connection carries exactly one message; the server closes it after the
// acknowledgement.
#include <QByteArray>
#include <QString>
#include <optional>

class QIODevice;

namespace ipc {

inline constexpr char ackAccepted = 1;
inline constexpr char ackRefused = 0;
inline constexpr quint32 maxPayload = 16 * 1024 * 1024;

// The channel folder of this user and this program folder, created with mode
// 0700 when missing: $VELK_CHANNEL_DIR (tests), else
// $XDG_RUNTIME_DIR/velk/<key>, else /tmp/velk-<uid>/<key>, where <key> stands
// for the program folder (programFolderKey). The programs of one program
// folder meet there; another program folder has a channel of its own.
// Empty (with *error set) when the folder is not a real directory owned by
// this user and closed to everyone else.
QString channelDirectory(QString* error = nullptr);
// 16 hex digits of a hash of the program folder's canonical path.
QByteArray programFolderKey();

// Socket path of a service name such as "velkX|MDIFDDE" (the "|" becomes ".").
QString socketPath(const QString& service, QString* error = nullptr);

QByteArray encodeFrame(const QString& text);

// Reassembles one frame from bytes that arrive in pieces.
class FrameReader {
public:
    // Appends what the device has to offer; returns true once a whole frame
    // is in. A declared length above maxPayload marks the frame bad.
    bool feed(QIODevice* device);
    bool feed(const QByteArray& bytes);
    bool complete() const { return m_complete; }
    bool bad() const { return m_bad; }
    QString text() const;

private:
    QByteArray m_buffer;
    bool m_complete = false;
    bool m_bad = false;
};

} // namespace ipc
