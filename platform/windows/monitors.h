#pragma once
// The monitors of the virtual screen, in physical pixels counted from the
// primary monitor's corner, as the system lists them.
#include <QRect>

#include <vector>

namespace qorv::platform::windows {

std::vector<QRect> displayMonitors();

} // namespace qorv::platform::windows
