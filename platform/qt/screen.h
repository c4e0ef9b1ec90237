#pragma once
// Qt's own view of the screen: the monitors as Qt reports them, which every
// backend may use, and the screen source where the window system gives us
// nothing of its own (no X server, as in the offscreen tests).
#include "platform/screen.h"

#include <memory>
#include <vector>

namespace qorv::platform {

// The monitors as Qt reports them, in device pixels.
std::vector<QRect> monitorsOfQt();

// The primary screen as Qt grabs it, the pointer where Qt sees it.
std::unique_ptr<ScreenSource> makeQtScreen();

} // namespace qorv::platform
