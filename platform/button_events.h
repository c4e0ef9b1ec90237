#pragma once
// Where a mouse button went down or came up, as the window system reported
// it: device pixels, from the system's own event. Qt's event for it is not
// enough. Its position for a widget is rounded to whole logical units (a
// device pixel off at a scale factor). And the X server may tell the release
// of a click followed at once by a move (a quick flick away) at the move's
// position in the copy it makes for the master pointer, which Qt reads,
// while the device's own report has it where the button came up; Qt then
// even makes a move with the button still held out of it, a drag that never
// was. Matched to Qt's event by its kind, button and time.
#include <QAbstractNativeEventFilter>
#include <QMouseEvent>
#include <QPoint>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace qorv::platform {

struct ButtonEvent {
    bool press = true;
    Qt::MouseButton button = Qt::NoButton;
    std::uint32_t time = 0; // the system's milliseconds, as Qt's timestamp
    QPoint screen;          // on the screen
    std::uintptr_t window = 0;
    QPoint inWindow; // in that native window's client area
    // The physical device's own report, not a copy the system made of it.
    bool fromDevice = true;
};

// The last button events seen; Qt hands over each one soon after, when it
// has read a few more from the system at most.
class ButtonEventLog
{
public:
    void add(const ButtonEvent &e);
    // The latest of `press`'s kind for `button` at `time`, the device's own
    // report before a copy.
    std::optional<ButtonEvent> find(bool press, Qt::MouseButton button, std::uint32_t time) const;
    // Whether `screen` (within `slack` pixels) is where a copy put the
    // release of `button` at `time` that the device itself reported
    // elsewhere.
    bool releaseCopiedAt(Qt::MouseButton button, std::uint32_t time, QPoint screen, int slack) const;

private:
    static constexpr std::size_t kept = 32;
    std::array<ButtonEvent, kept> events_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

namespace native {

// Starts watching the system's button events for buttonEvent() (once; later
// calls do nothing). Where the system's events are not ours to see (another
// platform plugin, offscreen) nothing is watched.
void watchButtonEvents();
// The system's event that Qt's press, double-click or release `event` was
// made from; unknown where it was not seen.
std::optional<ButtonEvent> buttonEvent(const QMouseEvent &event);
// Whether Qt's move `event`, at `screen` (device pixels), with a button
// held, was made from a release of that button that the device reported
// elsewhere: no move happened with the button down.
bool moveMadeFromRelease(const QMouseEvent &event, QPoint screen, int slack);

} // namespace native

// What the backends share: the log they fill and buttonEvent() reads, and
// each backend's watcher of the system's events that fills it (none where
// the system's events are not ours to see).
ButtonEventLog &buttonEventLog();
std::unique_ptr<QAbstractNativeEventFilter> makeButtonWatcher();

} // namespace qorv::platform
