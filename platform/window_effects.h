#pragma once
// Native window effects that Qt cannot switch without re-creating a window.
class QWidget;

namespace qorv::platform {

// Asks the window manager to add or remove the stay-on-top state of a mapped
// window. Returns false where there is no such window manager protocol.
bool requestStaysOnTop(QWidget *window, bool on);

// Asks the window manager to raise a mapped window and give it the keyboard,
// as a pager or a click on it would. A window that must take input the moment
// it shows (a capture's selection window) is otherwise at the mercy of the
// manager's focus-stealing prevention, which may leave it unfocused beneath
// the window that has the focus.
bool requestActivation(QWidget *window);

// Gives a dialog about to be shown the keyboard once it is on the screen,
// where the window manager may not: sway leaves it with a window full-screen
// across every monitor (a capture's) some of the time, and what the person
// types goes to the window beneath. Elsewhere the manager focuses a new
// dialog itself, and this does nothing.
void focusWhenShown(QWidget *dialog);

// Keeps `window` above `below` from now on (`below` null: no longer), also
// when `window` is already on the screen: the window manager stacks a
// transient over the window it belongs to, and a tiling desktop shows it
// even over a window that fills the screen.
void keepAbove(QWidget *window, QWidget *below);

// True when a compositing manager blends windows, so per-window opacity shows.
bool compositorActive();

} // namespace qorv::platform
