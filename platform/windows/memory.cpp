// Windows' heap gives large freed blocks back to the system by itself (they
// are separate virtual allocations), so there is nothing to trim.
#include "platform/memory.h"

namespace qorv::platform {

void returnFreedMemory() {}

} // namespace qorv::platform
