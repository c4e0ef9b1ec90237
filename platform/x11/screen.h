#pragma once
// The X server as the screen source: device pixels straight from the root
// window, the pointer from the server.
#include "platform/screen.h"

#include <memory>

namespace qorv::platform {

// Whether the program runs as an X client (Qt's xcb plugin).
bool x11Connected();
// Whether the X server hands out the screen's pixels; XWayland does not.
bool x11GivesScreen();
// The X server's screen; for an X client only.
std::unique_ptr<ScreenSource> makeX11Screen();

} // namespace qorv::platform
