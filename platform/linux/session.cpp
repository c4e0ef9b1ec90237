// The one place on Linux that chooses the backend, once, at the first call
// after the application object exists, and composes it:
//   an X server that owns the screen: its screen, the Alt+A grab, its
//     window manager through EWMH;
//   XWayland (a Wayland desktop, whose X server hands out no screen): the
//     desktop portal's screen sharing and screenshots over the X server's
//     monitors and pointer, the portal's global shortcuts with the X grab
//     until the desktop binds the key, the compositor as the manager of our
//     X windows, and on sway its IPC besides;
//   no X server at all (offscreen tests): Qt's own view, no hot keys, no
//     window-manager requests.
#include "platform/session.h"

#include "platform/linux/backend_choice.h"
#include "platform/qt/hotkey.h"
#include "platform/qt/screen.h"
#include "platform/qt/window_manager.h"
#include "platform/sway/ipc.h"
#include "platform/sway/window_manager.h"
#include "platform/wayland/hotkey.h"
#include "platform/wayland/restore_token.h"
#include "platform/wayland/screen.h"
#include "platform/x11/hotkey.h"
#include "platform/x11/screen.h"
#include "platform/x11/window_list.h"
#include "platform/x11/window_manager.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace qorv::platform {
namespace {

// This session's backend; the X server is asked at the first call only.
ScreenBackend sessionBackend()
{
    static const ScreenBackend chosen = [] {
        const bool connected = x11Connected();
        return chooseScreenBackend(connected, connected && x11GivesScreen());
    }();
    return chosen;
}

std::unique_ptr<WindowManager> chooseWindowManager()
{
    switch (sessionBackend()) {
    case ScreenBackend::X11: return std::make_unique<X11WindowManager>();
    case ScreenBackend::Portal:
        if (sway::running())
            return std::make_unique<SwayWindowManager>();
        return std::make_unique<XWaylandWindowManager>();
    case ScreenBackend::Qt: break;
    }
    return std::make_unique<QtWindowManager>();
}

} // namespace

ScreenBackend chooseScreenBackend(bool xConnection, bool xGivesScreen)
{
    if (!xConnection)
        return ScreenBackend::Qt;
    return xGivesScreen ? ScreenBackend::X11 : ScreenBackend::Portal;
}

void preferX11Windows()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

std::unique_ptr<ScreenSource> makeScreenSource()
{
    switch (sessionBackend()) {
    case ScreenBackend::X11: return makeX11Screen();
    case ScreenBackend::Portal:
        return makePortalScreen(makeX11Screen(), RestoreTokenStore(RestoreTokenStore::defaultPath()));
    case ScreenBackend::Qt: break;
    }
    return makeQtScreen();
}

std::unique_ptr<GlobalHotKeys> makeGlobalHotKeys()
{
    std::unique_ptr<GlobalHotKeys> grab = makeX11HotKeys();
    if (!grab)
        return makeNoHotKeys();
    // On a Wayland desktop the X grab sees the key only while one of our
    // windows has focus: the desktop's own shortcuts, where it has them.
    if (sessionBackend() == ScreenBackend::Portal)
        return makePortalHotKeys(std::move(grab));
    return grab;
}

std::unique_ptr<WindowList> makeWindowList()
{
    // A Wayland compositor tells an X client nothing of the other programs'
    // windows: there a click takes the monitor.
    if (sessionBackend() == ScreenBackend::X11)
        return makeX11WindowList();
    return std::make_unique<NoWindowList>();
}

WindowManager &windowManager()
{
    static const std::unique_ptr<WindowManager> chosen = chooseWindowManager();
    return *chosen;
}

} // namespace qorv::platform
