#include "platform/screen_choice.h"

#include "platform/x11/xcb_reply.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>

namespace qorv::platform {
namespace {

// One pixel of the root window: XWayland refuses it (BadMatch), an X server
// that owns the screen hands it over.
bool rootReadable(xcb_connection_t *c)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_get_image_reply_t> img(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, 1, 1, ~0u), &error));
    std::free(error); // expected on XWayland: not a stray error to report
    return img != nullptr;
}

} // namespace

ScreenBackend chooseScreenBackend(bool xConnection, bool xGivesScreen)
{
    if (!xConnection)
        return ScreenBackend::Qt;
    return xGivesScreen ? ScreenBackend::X11 : ScreenBackend::Portal;
}

ScreenBackend sessionScreenBackend()
{
    static const ScreenBackend chosen = [] {
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t *c = x11 ? x11->connection() : nullptr;
        return chooseScreenBackend(c != nullptr, c && rootReadable(c));
    }();
    return chosen;
}

void preferX11Windows()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace qorv::platform
