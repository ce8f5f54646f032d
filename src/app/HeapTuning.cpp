#include "app/HeapTuning.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace vexlane::HeapTuning {

void atStart()
{
#if defined(__GLIBC__) && defined(__linux__)
    // The start allocates tens of MiB in small blocks on the UI and QML loader threads: the
    // heaps grow in steps of 8 MiB instead of the default 128 KiB, which saves hundreds of
    // heap extensions (each a system call) before the first window. Pages not yet touched
    // take no memory.
    mallopt(M_TOP_PAD, 8 << 20);
#endif
}

void preferLargePages()
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    // A ladder window allocates about 20 MiB in small blocks; page by page, the first one of
    // a process spends a third of its time in page faults. The heap is extended by a
    // reserve marked for 2 MiB pages and the reserve freed again: the blocks that follow are
    // carved from it, and the heap keeps it (blocks up to its size come from the heap, which
    // is trimmed only above twice its size).
    constexpr std::size_t kReserve = std::size_t(32) << 20;
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    mallopt(M_MMAP_THRESHOLD, int(kReserve));
    mallopt(M_TRIM_THRESHOLD, int(2 * kReserve));
    void* reserve = std::malloc(kReserve - 4096);
    if (!reserve)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(reserve);
    const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t to = (start + kReserve - 4096) & ~(kLargePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    // The pages are faulted in now, while nothing waits: the kernel zeroes fresh 2 MiB
    // pages as they are first touched, which took up to 40 % of a first ladder window when
    // it fell to the window (more so on a busy machine, where finding free 2 MiB pages takes
    // longer). One write a 4 KiB page also faults in the small pages the kernel may give
    // where no large one is free.
    constexpr std::uintptr_t kPage = 4096;
    for (std::uintptr_t p = start; p < start + kReserve - 4096; p += kPage)
        *reinterpret_cast<volatile char*>(p) = 0;
    std::free(reserve);
#endif
}

} // namespace vexlane::HeapTuning
