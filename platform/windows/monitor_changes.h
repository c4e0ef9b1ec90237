#pragma once
// Keeps Qt's list of screens as the system lists the monitors now. Qt puts a
// window on one of its screens and gives it that screen's scale, so a window
// on a monitor Qt has not heard of lands on another one, at the wrong scale.
// Qt 6.4 reads the monitors again on WM_DISPLAYCHANGE only when the primary
// monitor's resolution in it changed, which a monitor plugged in beside the
// primary one leaves as it was; Wine sends no WM_DISPLAYCHANGE at all when
// its X server's outputs come and go.
namespace qorv::platform::windows {

// Where Qt's screens differ from the system's monitors, has Qt read them
// again; its screens are added and removed before this returns.
void bringQtScreensUpToDate();

// The same once control is back in the event loop: for a window that has
// just been moved. Qt itself moves the windows off a monitor it removes
// while it reads the monitors, and a second reading started from such a
// move, inside the first, removes that screen a second time: the program
// hangs there.
void bringQtScreensUpToDateLater();

// From now on, every WM_DISPLAYCHANGE brings Qt's screens up to date once Qt
// has handled it itself. Later calls do nothing more.
void followDisplayChanges();

} // namespace qorv::platform::windows
