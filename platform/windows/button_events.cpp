// Windows' mouse button messages, read before Qt turns them into its own:
// their positions are the client area's device pixels.
#include "platform/button_events.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>
#include <windowsx.h>

namespace qorv::platform {
namespace {

class Watcher final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        bool press = true;
        Qt::MouseButton button = Qt::NoButton;
        switch (msg->message) {
        case WM_LBUTTONUP: press = false; [[fallthrough]];
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: button = Qt::LeftButton; break;
        case WM_RBUTTONUP: press = false; [[fallthrough]];
        case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: button = Qt::RightButton; break;
        case WM_MBUTTONUP: press = false; [[fallthrough]];
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: button = Qt::MiddleButton; break;
        default: return false;
        }
        const POINT inWindow{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        POINT screen = inWindow;
        ClientToScreen(msg->hwnd, &screen);
        buttonEventLog().add({press, button, std::uint32_t(msg->time), QPoint(screen.x, screen.y),
                              std::uintptr_t(msg->hwnd), QPoint(inWindow.x, inWindow.y)});
        return false;
    }
};

} // namespace

std::unique_ptr<QAbstractNativeEventFilter> makeButtonWatcher()
{
    return std::make_unique<Watcher>();
}

} // namespace qorv::platform
