#pragma once
// A full disk without a mount: while a limit stands, a write of this
// process that would take a file past `bytes` writes what fits and fails
// with EFBIG (SIGXFSZ is ignored meanwhile), as a write onto a disk that
// has run out of room fails with ENOSPC. The limit is the process's: it
// holds for every file, so a test puts it between the size of the file it
// means and the sizes of the files written beside it.
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace testfiles {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit small = m_old;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*m_handler)(int);
    struct rlimit m_old {};
};

// f run under a limit of `bytes`; f's result.
inline bool withFileSizeLimit(rlim_t bytes, const std::function<bool()>& f)
{
    const FileSizeLimit limit(bytes);
    return f();
}

} // namespace testfiles
