#pragma once
// The file calls of a test program, seen before the system makes them. A
// program's own definition of a C library function comes before the
// library's, so a test executable built with filecalls.cpp makes write(2),
// fsync(2) and fdatasync(2) through it: while a Watch stands, each such call
// on a regular file is shown to the watch first, which can make it fail as
// a disk that gives up does (EIO for a flush), or act at that moment as
// another program would (another user's save halfway through a write).
// While no watch stands, and for whatever the watch itself does, the calls
// go straight to the C library.
#include <QString>
#include <functional>

namespace filecalls {

enum class Call { Write, Fsync, Fdatasync };

// The call, the file's path and, for a write, the offset it starts at.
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

} // namespace filecalls
