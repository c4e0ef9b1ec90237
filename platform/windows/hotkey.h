#pragma once
// Global hot keys through RegisterHotKey.
#include "platform/hotkey.h"

#include <memory>

namespace qorv::platform {

std::unique_ptr<GlobalHotKeys> makeWin32HotKeys();

} // namespace qorv::platform
