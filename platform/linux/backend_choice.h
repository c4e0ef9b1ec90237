#pragma once
// Which backend a Linux desktop session gets, from what its X server does
// (decided once, at start-up, in linux/session.cpp).
namespace qorv::platform {

enum class ScreenBackend {
    X11,    // the X server hands us its screen
    Portal, // an X server that does not (XWayland): the desktop portal's
    Qt,     // no X server at all (offscreen tests): Qt's own view
};

ScreenBackend chooseScreenBackend(bool xConnection, bool xGivesScreen);

} // namespace qorv::platform
