#include "common/heapwarmup.h"

#include <cstdint>
#include <cstdlib>
#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace common {

HeapWarmup::HeapWarmup(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kMmapThreshold = std::size_t(32) << 20;
    constexpr std::size_t kTrimThreshold = std::size_t(64) << 20;
    if (bytes == 0 || bytes >= kMmapThreshold)
        return;
    (void)mallopt(M_MMAP_THRESHOLD, int(kMmapThreshold));
    (void)mallopt(M_TRIM_THRESHOLD, int(kTrimThreshold));
    // The block takes the heap's top up by `bytes`; freed, it is the top's
    // free space, which the next blocks are cut from.
    void* block = std::malloc(bytes);
    if (!block)
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto first = std::uintptr_t(block);
    const std::uintptr_t start = (first + page - 1) & ~(page - 1);
    const std::uintptr_t end = (first + bytes) & ~(page - 1);
    std::free(block);
    if (end <= start)
        return;
    try {
        // Refused where the kernel predates it (EINVAL) or where part of the
        // range was given back meanwhile (ENOMEM): the pages then come one
        // fault at a time, as without this.
        m_thread = std::thread([start, end] { (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE); });
    } catch (const std::system_error&) {
        // No thread to be had: the heap comes a page at a time.
    }
#else
    (void)bytes;
#endif
}

HeapWarmup::~HeapWarmup()
{
    // A program ending early (a second start handing its document over, an
    // empty settings block) does not wait for pages it will never use.
    if (m_thread.joinable())
        m_thread.detach();
}

void HeapWarmup::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace common
