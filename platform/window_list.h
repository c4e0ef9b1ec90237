#pragma once
// The other programs' top-level windows as the desktop stacks them: what a
// click on the frozen screen can take whole. A snapshot, asked once when a
// capture starts; tests script it.
#include <QRect>
#include <qwindowdefs.h>

#include <memory>
#include <vector>

namespace qorv::platform {

class WindowList
{
public:
    virtual ~WindowList() = default;
    // The frames of the windows shown now, as a person sees them, in screen
    // coordinates (device pixels), topmost first. Left out: unmapped,
    // minimised, hidden and cloaked windows, the desktop's own background
    // windows, and `leaveOut` (one of ours). Empty where the system tells
    // nothing of other programs' windows.
    virtual std::vector<QRect> stackedWindows(WId leaveOut) const = 0;
};

// Where no window geometry reaches us (a Wayland desktop behind XWayland,
// offscreen tests).
class NoWindowList final : public WindowList
{
public:
    std::vector<QRect> stackedWindows(WId) const override { return {}; }
};

// This session's, as the session file chose it (session.h).
std::unique_ptr<WindowList> makeWindowList();

} // namespace qorv::platform
