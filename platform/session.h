#pragma once
// The one place that knows which backend this desktop session gets. It is
// chosen once, at the first call after the application object exists, by
// the session file of the system being built: linux/session.cpp (the X
// server, the desktop portal behind XWayland, sway's IPC on sway, or Qt's
// own view where there is no X server), windows/session.cpp, or
// qt/session.cpp where the system has no backend of ours. The tools never
// ask which one runs: they get the screen source (makeScreenSource(),
// screen.h), the hot keys (makeGlobalHotKeys(), hotkey.h), the other
// programs' windows (makeWindowList(), window_list.h) and the
// window-manager requests (native_geometry.h, window_effects.h) it composed.
namespace qorv::platform {

class WindowManager;

// Before the application object exists: run as an X client where an X server
// is at hand (on a Wayland desktop, XWayland), since only there can a window
// place itself; the person's own QT_QPA_PLATFORM wins. Nothing elsewhere.
void preferX11Windows();

// The window-manager requests of this session.
WindowManager &windowManager();

} // namespace qorv::platform
