#pragma once
// Top-level window geometry in the screen's device pixels, straight from the
// window system. Qt's own positions are logical and, with a scale factor or
// monitors of different scales, cannot name every device pixel: a one-pixel
// frame border at scale 2 is half a logical pixel. Where the window system
// offers nothing of the kind these answer "unknown" and the caller falls back
// to Qt's logical geometry.
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace qorv::platform::native {

// The outer frame (client area plus the window manager's frame).
std::optional<QRect> frameGeometry(const QWidget *window);
// Moves the outer frame's top-left corner to `topLeft`; returns once the
// window is there (or the window manager has had its chance), so that a read
// right after sees the new place. False when not available here.
bool moveFrame(QWidget *window, QPoint topLeft);
// Places and sizes the client area exactly over `area`.
bool setClientGeometry(QWidget *window, const QRect &area);

// The monitors, in device pixels, across which a window covering several of
// them is shown as one native window per monitor; empty where one native
// window may span them all. A system that gives each monitor a scale of its
// own gives a window the scale of one of them only.
std::vector<QRect> monitorsToSplitAcross();
// The monitors as the system has them now, in device pixels.
std::vector<QRect> monitorsNow();
// The window system moved one of our windows on its own, as it moves those
// on a monitor that went away. Where Qt may not have heard of a monitor that
// came or went, it reads them again once control is back in the event loop
// (never inside the move: Qt may be reading them right then), and the
// screens it adds or removes then (QGuiApplication::screenRemoved) go.
void monitorsMayHaveChanged();

// Whether the window system places a window that is shown again anew rather
// than where it was hidden.
bool placesShownWindowsAnew();
// Where it does: runs `act` once the window system has placed the window
// just shown, and again while `act` answers false, for a few seconds at most.
void whenPlacedAnew(QWidget *window, std::function<bool()> act);

// Keeps the window out of taskbars and pagers; call before it is first shown.
bool skipTaskbar(QWidget *window);

} // namespace qorv::platform::native
