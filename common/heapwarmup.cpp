#include "common/heapwarmup.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(__GLIBC__)
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace common {

#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
namespace {

// The size of a transparent huge page on x86-64 and most arm64 kernels.
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
// A part of the top before the first huge page smaller than this is left to
// the next blocks (a small request may come from the allocator's bins).
constexpr std::uintptr_t kHeadHeldFrom = std::uintptr_t(64) << 10;
// The block that holds that part: kept here, where a leak check sees it.
void* heldHead = nullptr;

// Whether the kernel maps huge pages into a range that asks for them: its
// mode is "always" or "madvise" ("always [madvise] never", the one in
// brackets).
bool hugePagesOnRequest()
{
    const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char modes[128];
    const ssize_t n = ::read(fd, modes, sizeof modes - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    modes[n] = 0;
    return std::strstr(modes, "[always]") || std::strstr(modes, "[madvise]");
}

} // namespace
#endif

HeapWarmup::HeapWarmup(std::size_t bytes, PageSize pages)
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kMmapThreshold = std::size_t(32) << 20;
    constexpr std::size_t kTrimThreshold = std::size_t(64) << 20;
    if (bytes == 0 || bytes + kHugePage >= kMmapThreshold)
        return;
    (void)mallopt(M_MMAP_THRESHOLD, int(kMmapThreshold));
    (void)mallopt(M_TRIM_THRESHOLD, int(kTrimThreshold));
    // The block takes the heap's top up by `bytes` and one huge page more,
    // so that the huge pages whole within it hold `bytes`; freed, it is the
    // top's free space, which the next blocks are cut from.
    const std::size_t grown = bytes + kHugePage;
    void* block = std::malloc(grown);
    if (!block)
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto first = std::uintptr_t(block);
    const std::uintptr_t start = (first + page - 1) & ~(page - 1);
    const std::uintptr_t end = (first + grown) & ~(page - 1);
    const std::uintptr_t hugeStart = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t hugeEnd = (first + grown) & ~(kHugePage - 1);
    std::free(block);
    if (end <= start)
        return;
    if (pages == PageSize::HugeWhereGiven && hugePagesOnRequest() && hugeEnd > hugeStart
        && madvise(reinterpret_cast<void*>(hugeStart), hugeEnd - hugeStart, MADV_HUGEPAGE) == 0) {
        // The next blocks are cut from the first huge page on: the part of
        // the top before it, in small pages, is held by a block that is
        // never written (it takes no memory) and never given back.
        const std::size_t before = hugeStart - first;
        if (before >= kHeadHeldFrom && !heldHead)
            heldHead = std::malloc(before - 2 * sizeof(std::size_t));
        return;
    }
    try {
        m_thread = std::thread([start, end] {
            // A call maps its range holding the process's memory map for
            // reading; the main thread's mmap, mprotect and munmap (a plugin
            // loaded, a thread's stack, a file mapped) wait for it. In steps
            // of 256 KB, each some 0.1 ms, they wait no longer than that.
            constexpr std::uintptr_t kStep = std::uintptr_t(256) << 10;
            for (std::uintptr_t at = start; at < end; at += kStep) {
                // Refused where the kernel predates it (EINVAL): the pages
                // then come one fault at a time, as without this. A part
                // given back meanwhile (ENOMEM) is passed over.
                if (madvise(reinterpret_cast<void*>(at), std::min(kStep, end - at), MADV_POPULATE_WRITE) != 0
                    && errno == EINVAL)
                    return;
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the heap comes a page at a time.
    }
#else
    (void)bytes;
    (void)pages;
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
