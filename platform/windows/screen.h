#pragma once
// The screen through GDI: the virtual screen of every monitor.
#include "platform/screen.h"

#include <memory>

namespace qorv::platform {

std::unique_ptr<ScreenSource> makeGdiScreen();

} // namespace qorv::platform
