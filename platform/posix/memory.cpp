// glibc keeps freed heap pages mapped for reuse; malloc_trim hands back the
// free ones. It can do so fully only for the main heap: a thread's own arena
// keeps its free top (a whole screen, when the X reader thread received the
// snapshot), so every thread is made to allocate from the main heap. Set at
// load time, before Qt starts its threads; they allocate little, and rarely
// at the same moment as the interface thread.
#include "platform/memory.h"

#include <malloc.h>

namespace qorv::platform {
namespace {

[[maybe_unused]] const int oneArena = ::mallopt(M_ARENA_MAX, 1);

} // namespace

void returnFreedMemory()
{
    ::malloc_trim(0);
}

} // namespace qorv::platform
