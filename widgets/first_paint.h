#pragma once
// Getting a window's first paint onto the screen sooner.
//
// A window that appears under another one of ours that covers it whole (the
// frozen screen under the dimmed overlay): the paint its first exposure
// asks for waits until the covering window's first exposure has been
// handled, so that what the person sees first is not held up by pixels
// nobody sees yet. The window's pixels end up the same; only their order
// changes.
#include <QSize>

namespace qorv::platform {

class Window;

// Before either window is shown. Where `covering` shows no exposure of its
// own (a window split across monitors) or never shows, the paint is done a
// moment later anyway.
void paintAfter(Window &covered, Window &covering);

// A window about to be shown over `deviceSize` pixels: the memory it paints
// into is made now and its pages touched, while there is time (the first
// paint of a screen-sized window otherwise pays for 8,000 fresh pages at
// 3840x2160). Nothing shows.
void preparePaintMemory(Window &window, QSize deviceSize);

} // namespace qorv::platform
