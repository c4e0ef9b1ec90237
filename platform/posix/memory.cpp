// glibc keeps freed heap pages mapped for reuse; malloc_trim hands back the
// free ones. It can do so fully only for the main heap: a thread's own arena
// keeps its free top (a whole screen, when the X reader thread received the
// snapshot), so every thread is made to allocate from the main heap. Set at
// load time, before Qt starts its threads; they allocate little, and rarely
// at the same moment as the interface thread.
//
// A capture allocates several pictures of the whole desktop (the snapshot,
// the frozen canvas, the dimmed layer), about 32 MiB each at 3840x2160. Left
// to glibc's own thresholds they were mapped afresh for every capture, and
// the kernel's zeroing of their pages at first touch took about a third of
// the time from the click to the dimmed screen at that size. Kept in the
// heap, a capture reuses the pages of the one before; returnFreedMemory()
// gives them back once the program has sat idle. The bounds cover two 4K
// monitors side by side.
#include "platform/memory.h"

#include <malloc.h>

namespace qorv::platform {
namespace {

[[maybe_unused]] const int oneArena = ::mallopt(M_ARENA_MAX, 1);
[[maybe_unused]] const int desktopsInHeap = ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
[[maybe_unused]] const int keptUntilIdle = ::mallopt(M_TRIM_THRESHOLD, 128 << 20);

} // namespace

void returnFreedMemory()
{
    ::malloc_trim(0);
}

} // namespace qorv::platform
