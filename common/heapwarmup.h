#pragma once
// The main heap made resident ahead of use while a program starts. Each page
// a program first touches costs a fault of its own; on a virtual machine a
// fault of a fresh page takes some 15-20 us, and velk6's main thread took
// some 2,300 of them before its window showed a document (the window's
// backing store, the widgets, the record set's cache). The heap is grown at
// once by the size given and a thread maps its pages a few hundred at a
// time, at a tenth of that cost a page and beside the main thread, which
// then finds them there.
//
// The range is asked for in huge pages (2 MB) where the kernel gives them on
// request (transparent huge pages in "madvise" or "always" mode). Each is
// mapped at once, so the thread is done in about a millisecond instead of
// several, and the main thread's work on the heap misses the address cache
// less: with the range in huge pages velk6 showed a document some 10 ms
// sooner, measured against itself in turn. Where the kernel gives none,
// the range takes small pages as before.
//
// To keep the grown heap, the allocator's mmap and trim thresholds are set to
// the upper limits glibc's own dynamic thresholds reach (32 MB and 64 MB):
// blocks up to 32 MB come from the heap, and a heap whose free top stays
// under 64 MB keeps it. Nothing is written to the pages: a block handed out
// while the thread maps them keeps what is written to it.
#include <cstddef>
#include <thread>

namespace common {

class HeapWarmup {
public:
    // `bytes`: how much of the heap is made resident (with one huge page
    // more, for their alignment); under 30 MB, so that the block that grows
    // the heap comes from it.
    explicit HeapWarmup(std::size_t bytes);
    // Leaves a thread still mapping to end with the process.
    ~HeapWarmup();
    HeapWarmup(const HeapWarmup&) = delete;
    HeapWarmup& operator=(const HeapWarmup&) = delete;
    // Until the pages are mapped (or the mapping was refused).
    void wait();

private:
    std::thread m_thread;
};

} // namespace common
