#pragma once
// Returns memory the program has freed to the system. Large pictures freed
// in bulk (a capture's screen-sized ones) otherwise stay counted against the
// program while it sits idle.
namespace qorv::platform {

void returnFreedMemory();

} // namespace qorv::platform
