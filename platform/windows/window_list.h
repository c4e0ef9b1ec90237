#pragma once
// The top-level windows in z-order, as the compositor shows them.
#include "platform/window_list.h"

namespace qorv::platform {

std::unique_ptr<WindowList> makeWin32WindowList();

} // namespace qorv::platform
