#pragma once
// The file calls of a test program, seen before the system makes them. A
// program's own definition of a C library function comes before the
// library's, so a test executable built with filecalls.cpp makes write(2),
// fsync(2), fdatasync(2), link(2) and statvfs(3) through it. While a Watch
// stands, each write or flush of a regular file and each link is shown to
// the watch first, which can make it fail as a disk that gives up does (EIO
// for a flush) or a file system without hard links does (EPERM for a link),
// or act at that moment as another program would (another user's save
// halfway through a write). While a Room stands, the free room of a folder
// is what the test says. Without them, and for whatever a watch itself
// does, the calls go straight to the C library.
#include <QString>
#include <functional>

namespace filecalls {

enum class Call { Write, Fsync, Fdatasync, Link };

// The call, the file's path (for a link the new name) and, for a write, the
// offset it starts at.
// An errno answered makes the call fail with it; 0 lets the system make it.
// Calls of other threads are shown to it meanwhile: it may wait for one.
using Seen = std::function<int(Call call, const QString& path, qint64 offset)>;

class Watch {
public:
    explicit Watch(Seen seen);
    // Waits for a call still being shown.
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};

// The disk of `folder` as full as bytes() says: statvfs of the folder or of
// a path below it answers that much room free for this user, asked at each
// call; other paths answer as the system does.
class Room {
public:
    Room(const QString& folder, std::function<qint64()> bytes);
    ~Room();
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;
};

} // namespace filecalls
