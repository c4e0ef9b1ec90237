#pragma once
// Which screen backend this session gets, decided once at start-up: on Linux
// in x11/screen_choice.cpp (makeScreenSource() and makeGlobalHotKeys() follow
// it); Windows has one backend only (windows/screen_choice.cpp).
namespace qorv::platform {

enum class ScreenBackend {
    X11,    // the X server hands us its screen
    Portal, // an X server that does not (XWayland): the desktop portal's
    Qt,     // no X server at all (offscreen tests): Qt's own view
};

ScreenBackend chooseScreenBackend(bool xConnection, bool xGivesScreen);

// This session's backend; the X server is asked at the first call only.
ScreenBackend sessionScreenBackend();

// Before the application object exists: run as an X client where an X server
// is at hand (on a Wayland desktop, XWayland), since only there can a window
// place itself; the person's own QT_QPA_PLATFORM wins.
void preferX11Windows();

} // namespace qorv::platform
