// The heap made ready at start. In huge pages where the kernel gives them:
// the blocks handed out afterwards, the first one included, lie in huge
// pages. In small pages: blocks handed out afterwards find their pages
// mapped before anything touches them, and blocks written while the pages
// are being mapped keep every byte written.
#include "common/heapwarmup.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How many pages of [p, p + bytes) (whole pages only) are resident.
std::size_t residentPages(const void* p, std::size_t bytes, std::size_t* pages)
{
    const auto size = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = (std::uintptr_t(p) + size - 1) & ~(size - 1);
    const std::uintptr_t end = (std::uintptr_t(p) + bytes) & ~(size - 1);
    *pages = (end - start) / size;
    std::vector<unsigned char> in(*pages);
    if (mincore(reinterpret_cast<void*>(start), end - start, in.data()) != 0)
        return 0;
    std::size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

// Whether the kernel gives transparent huge pages to a range that asks.
bool hugePagesOnRequest()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

// The kB of huge pages in the mapping that holds `p` (/proc/self/smaps).
long hugePageKilobytesAround(const void* p)
{
    std::ifstream in("/proc/self/smaps");
    const auto at = std::uintptr_t(p);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("AnonHugePages:", 0) == 0)
            return std::stol(line.substr(14));
    }
    return -1;
}

bool addressSanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

} // namespace

// Where the kernel gives huge pages on request, the heap made ready is in
// huge pages: a block cut from it afterwards lies in a mapping that holds
// them once written, and so does the very next small block (the part of the
// heap's top before the first huge page, when 64 KB or more, is held
// apart). Without the request such a kernel gives the heap small pages only.
// First in this file: the heap a warmup grows must be fresh, as at a
// program's start.
TEST(HeapWarmup, TheNextBlocksLieInHugePagesWhereTheKernelGivesThemOnRequest)
{
    if (addressSanitized())
        GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
    if (!hugePagesOnRequest())
        GTEST_SKIP() << "this kernel gives no transparent huge pages on request";
    common::HeapWarmup warmup(std::size_t(12) << 20);
    warmup.wait();
    auto* first = static_cast<unsigned char*>(std::malloc(128 * 1024));
    auto* block = static_cast<unsigned char*>(std::malloc(std::size_t(6) << 20));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(block, nullptr);
    first[64 * 1024] = 1;
    block[std::size_t(3) << 20] = 1;
    EXPECT_GE(hugePageKilobytesAround(first + 64 * 1024), 2048);
    EXPECT_GE(hugePageKilobytesAround(block + (std::size_t(3) << 20)), 2048);
    std::free(block);
    std::free(first);
}

// In small pages, a block of several MB, as the window's backing store,
// comes from the heap made resident: no page of it faults in when first
// written. Without the warmup such a block is a fresh mapping with no page in.
TEST(HeapWarmup, ABlockAllocatedAfterwardsHasItsPagesInBeforeItIsTouched)
{
    if (addressSanitized())
        GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
    std::size_t pages = 0;
    {
        void* before = std::malloc(std::size_t(3) << 20);
        ASSERT_NE(before, nullptr);
        const std::size_t in = residentPages(before, std::size_t(3) << 20, &pages);
        std::free(before);
        // Each test runs in a process of its own (ctest); after another
        // warmup in the same process the heap has its pages in already.
        if (in >= pages / 2)
            GTEST_SKIP() << "a fresh block of 3 MB already had its pages in: nothing to show";
    }
    common::HeapWarmup warmup(std::size_t(12) << 20, common::HeapWarmup::PageSize::Small);
    warmup.wait();
    void* block = std::malloc(std::size_t(3) << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(residentPages(block, std::size_t(3) << 20, &pages), pages);
    std::free(block);
}

// Blocks of every size cut from the heap while the thread maps it, each
// filled with its own bytes at once: after the mapping, every byte is as
// written.
TEST(HeapWarmup, BlocksWrittenWhileThePagesAreMappedKeepTheirBytes)
{
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::size_t> size(16, 64 * 1024);
    struct Block {
        unsigned char* p;
        std::size_t n;
        unsigned char fill;
    };
    std::vector<Block> blocks;
    {
        common::HeapWarmup warmup(std::size_t(24) << 20, common::HeapWarmup::PageSize::Small);
        for (int i = 0; i < 600; ++i) {
            const std::size_t n = size(random);
            auto* p = static_cast<unsigned char*>(std::malloc(n));
            ASSERT_NE(p, nullptr);
            const auto fill = static_cast<unsigned char>(1 + i % 251);
            std::memset(p, fill, n);
            blocks.push_back({p, n, fill});
        }
        warmup.wait();
    }
    for (const Block& b : blocks) {
        for (std::size_t k = 0; k < b.n; ++k)
            if (b.p[k] != b.fill) {
                ADD_FAILURE() << "a block of " << b.n << " bytes changed at byte " << k;
                break;
            }
        std::free(b.p);
    }
}
