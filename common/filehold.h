#pragma once
// A hold that says "this file is in use here" to other processes: velk6 keeps
// one on each working copy it has open, and gaugetab on the tank database, so
// that docshelf, safekeep and the like can refuse to delete or replace it.
//
// The hold is a shared open-file-description lock on one byte far beyond the
// bytes SQLite locks, so it never disturbs the database's own locking; it is
// released when the hold is destroyed or the process ends, a crash included.
#include <QString>

namespace common {

class FileHold {
public:
    FileHold() = default;
    // Takes the hold on an existing file; held() is false when it cannot.
    explicit FileHold(const QString& path);
    ~FileHold();
    FileHold(FileHold&& other) noexcept;
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    // An exclusive hold, for work one process at a time does in a file (a
    // repair in rcdf.tmp): the file is made when missing; held() is false
    // when any other hold, shared or exclusive, stands on it.
    static FileHold exclusive(const QString& path);

    bool held() const { return m_fd >= 0; }
    void release();

private:
    int m_fd = -1;
};

// Whether some process (this one included) holds the file. A missing or
// unreadable file is not held.
bool fileHeld(const QString& path);

// Whether the file is in use anywhere: held as above, locked (a record
// lock of any kind on any byte, or flock), or simply open in a process of
// this user (its descriptors as /proc lists them). A missing file is not in
// use. A copy, deletion or replacement of a file another program may still
// read or write asks this first.
bool fileInUse(const QString& path);

} // namespace common
