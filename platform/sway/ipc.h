#pragma once
// sway, as the manager of our X windows under XWayland: it centres a floating
// X window on every configure request and ignores the EWMH move request, so
// a program that places its window itself has to ask through sway's own IPC
// socket ($SWAYSOCK). It also publishes no frame extents; its IPC tree tells
// the title bar and border around our window.
#include <QMargins>
#include <QPoint>

#include <cstdint>
#include <optional>

namespace qorv::platform::sway {

// Whether sway manages our windows (its IPC socket is named in the session).
bool running();
// The title bar and border sway draws around the X window `window`, from its
// tree; nothing when sway does not answer or does not know the window.
std::optional<QMargins> frameOf(uint32_t window);
// Moves the floating X window's outer frame (title bar included) to
// `topLeft`. False when sway refused or did not answer.
bool moveFrame(uint32_t window, QPoint topLeft);
// Makes the X window full-screen on its monitor, or over every monitor at
// once (sway's global full screen; it knows no _NET_WM_FULLSCREEN_MONITORS).
bool fullScreen(uint32_t window, bool everywhere);
// Whether the X window is full-screen so now (sway lists the change a moment
// after the command).
bool isFullScreen(uint32_t window, bool everywhere);

// Gives the X window the keyboard; whether it has it (sway lists the change
// a moment after the command).
bool focus(uint32_t window);
bool isFocused(uint32_t window);

} // namespace qorv::platform::sway
