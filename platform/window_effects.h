#pragma once
// Native window effects that Qt cannot switch without re-creating a window.
class QWidget;

namespace qorv::platform {

// Asks the window manager to add or remove the stay-on-top state of a mapped
// window. Returns false where there is no such window manager protocol.
bool requestStaysOnTop(QWidget *window, bool on);

// True when a compositing manager blends windows, so per-window opacity shows.
bool compositorActive();

} // namespace qorv::platform
