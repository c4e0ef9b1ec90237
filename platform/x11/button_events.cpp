// The X server's button events, read before Qt turns them into its own: the
// core protocol's, and the XInput 2 ones Qt asks for where the server has
// them.
#include "platform/button_events.h"

#include "platform/x11/xcb_util.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <cmath>
#include <cstring>

namespace qorv::platform {
namespace {

Qt::MouseButton qtButton(std::uint32_t x)
{
    switch (x) {
    case 1: return Qt::LeftButton;
    case 2: return Qt::MiddleButton;
    case 3: return Qt::RightButton;
    default: return Qt::NoButton; // the wheel's steps and the rest
    }
}

template <typename T>
T field(const void *event, std::size_t offset)
{
    T v;
    std::memcpy(&v, static_cast<const char *>(event) + offset, sizeof v);
    return v;
}

// XInput 2's fixed-point 16.16 coordinates; the device pixel the pointer is on.
int pixelOf(std::int32_t fixed)
{
    return int(std::floor(fixed / 65536.0));
}

class Watcher final : public QAbstractNativeEventFilter
{
public:
    explicit Watcher(std::uint8_t xinputOpcode)
        : xinput_(xinputOpcode)
    {
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *ev = static_cast<const xcb_generic_event_t *>(message);
        const std::uint8_t kind = ev->response_type & 0x7f;
        if (kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE) {
            const auto *b = static_cast<const xcb_button_press_event_t *>(message);
            add(kind == XCB_BUTTON_PRESS, b->detail, b->time, QPoint(b->root_x, b->root_y), b->event,
                QPoint(b->event_x, b->event_y), false);
        } else if (kind == XCB_GE_GENERIC && xinput_ && field<std::uint8_t>(message, 1) == xinput_) {
            // The device event as xcb hands it over: the protocol's, with the
            // full sequence number put in after its first 32 bytes. Qt asks
            // for the master pointer's events and, for scrolling, for some
            // physical devices' own: a press or release comes once from
            // each. A physical device's own report has its own id as the
            // source.
            const auto evtype = field<std::uint16_t>(message, 8);
            constexpr std::uint16_t pressed = 4, released = 5;
            if (evtype == pressed || evtype == released)
                add(evtype == pressed, field<std::uint32_t>(message, 16), field<std::uint32_t>(message, 12),
                    QPoint(pixelOf(field<std::int32_t>(message, 36)), pixelOf(field<std::int32_t>(message, 40))),
                    field<std::uint32_t>(message, 24),
                    QPoint(pixelOf(field<std::int32_t>(message, 44)), pixelOf(field<std::int32_t>(message, 48))),
                    field<std::uint16_t>(message, 10) == field<std::uint16_t>(message, 56));
        }
        return false;
    }

private:
    static void add(bool press, std::uint32_t button, std::uint32_t time, QPoint screen, xcb_window_t window,
                    QPoint inWindow, bool fromDevice)
    {
        if (const Qt::MouseButton b = qtButton(button); b != Qt::NoButton)
            buttonEventLog().add({press, b, time, screen, window, inWindow, fromDevice});
    }

    std::uint8_t xinput_;
};

std::uint8_t xinputOpcode(xcb_connection_t *c)
{
    static const char name[] = "XInputExtension";
    XcbReply<xcb_query_extension_reply_t> r(
        xcb_query_extension_reply(c, xcb_query_extension(c, std::strlen(name), name), nullptr));
    return r && r->present ? r->major_opcode : 0;
}

} // namespace

std::unique_ptr<QAbstractNativeEventFilter> makeButtonWatcher()
{
    xcb_connection_t *c = xcb::connection();
    return c ? std::make_unique<Watcher>(xinputOpcode(c)) : nullptr;
}

} // namespace qorv::platform
