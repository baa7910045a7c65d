#pragma once
// The main heap made ready ahead of use while a program starts. Each page a
// program first touches costs a fault of its own, and on this kind of
// virtual machine a first touch costs more again: some 10 us for the fault
// and several more for the host's own mapping of the page. velk6's main
// thread took some 2,300 such faults before its window showed a document
// (the window's backing store, the widgets, the record set's cache).
//
// The heap is grown at once by the size given. Where the kernel gives
// transparent huge pages on request ("madvise" or "always" mode), the range
// asks for them: the first touch of each 2 MB maps all of it with one fault,
// and the host maps it as one. The next blocks are cut from the first huge
// page on. No thread is needed: mapping the pages ahead on one made Qt's own
// start wait for it, and planbay's dialog came some 5% later than with the
// faults of a few huge pages on the main thread.
//
// Where the kernel gives none (or when asked for small pages), a thread maps
// the small pages a few hundred at a time, at a tenth of the cost of a fault
// a page and beside the main thread, which then finds them there.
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
    enum class PageSize { HugeWhereGiven, Small };
    // `bytes`: how much of the heap is made ready (with one huge page more,
    // for their alignment); under 30 MB, so that the block that grows the
    // heap comes from it.
    explicit HeapWarmup(std::size_t bytes, PageSize pages = PageSize::HugeWhereGiven);
    // Leaves a thread still mapping to end with the process.
    ~HeapWarmup();
    HeapWarmup(const HeapWarmup&) = delete;
    HeapWarmup& operator=(const HeapWarmup&) = delete;
    // Until the small pages are mapped (or the mapping was refused); at once
    // for huge pages.
    void wait();

private:
    std::thread m_thread;
};

} // namespace common
