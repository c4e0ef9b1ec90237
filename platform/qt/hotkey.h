#pragma once
// Where the window system has no global hot keys for us: every key is refused.
#include "platform/hotkey.h"

#include <memory>

namespace qorv::platform {

std::unique_ptr<GlobalHotKeys> makeNoHotKeys();

} // namespace qorv::platform
