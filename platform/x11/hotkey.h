#pragma once
// Global hot keys as a passive grab on the X server's root window.
#include "platform/hotkey.h"

#include <memory>

namespace qorv::platform {

// The X grab; null where the program is no X client.
std::unique_ptr<GlobalHotKeys> makeX11HotKeys();

} // namespace qorv::platform
