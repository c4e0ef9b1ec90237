#pragma once
// The windows the X window manager stacks, from its EWMH lists.
#include "platform/window_list.h"

namespace qorv::platform {

std::unique_ptr<WindowList> makeX11WindowList();

} // namespace qorv::platform
