#pragma once
// sway managing our X windows under XWayland: the EWMH requests a Wayland
// compositor takes, and sway's own IPC for what sway does not take through
// X (see ipc.h): moving a floating window, full screen over every monitor,
// the keyboard for a dialog, and its frame, which it does not publish.
#include "platform/x11/window_manager.h"

namespace qorv::platform {

class SwayWindowManager final : public XWaylandWindowManager
{
public:
    bool moveFrame(QWidget *window, QPoint topLeft) override;
    // sway leaves a dialog unfocused beside a window full-screen across
    // every monitor (a capture's) some of the time: it is given the keyboard
    // once shown.
    void focusWhenShown(QWidget *dialog) override;

protected:
    // sway sets no WM_STATE; its tree lists the windows it manages.
    bool manages(xcb_connection_t *c, xcb_window_t w) override;
    // sway sometimes maps such a window as a floating one after all, and
    // asked at map time and then for its global full screen, sometimes
    // leaves it the first monitor's size: there the window is made
    // full-screen through sway's IPC once sway manages it, over every
    // monitor where there are several.
    void coverWholeScreen(QWidget *window, xcb_connection_t *c, xcb_window_t w) override;
};

} // namespace qorv::platform
