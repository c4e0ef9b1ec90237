// Screen pixels and pointer position straight from the X server: device
// pixels, no scale factor, and only the region asked for is transferred.
#include "platform/x11/screen.h"

#include "platform/qt/screen.h"
#include "platform/x11/shared_grab.h"
#include "platform/x11/xcb_util.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qorv::platform {
namespace {

template <typename T>
using Reply = XcbReply<T>;

class XcbScreen final : public ScreenSource
{
public:
    explicit XcbScreen(xcb_connection_t *c)
        : c_(c)
        , screen_(xcb_setup_roots_iterator(xcb_get_setup(c)).data)
        , shared_(c)
    {
    }

    QSize size() const override
    {
        // The root window's size changes only with the monitors, which Qt
        // follows already: the server is asked again only when they change,
        // not on every magnifier tick. (Qt's logical sizes cannot say it with
        // monitors of different scales.)
        std::vector<QRect> now = monitorsOfQt();
        if (now != monitorsAsked_ || rootSize_.isEmpty()) {
            monitorsAsked_ = std::move(now);
            rootSize_ = askRootSize();
        }
        return rootSize_;
    }

    std::vector<QRect> monitors() const override
    {
        std::vector<QRect> all = monitorsOfQt();
        return all.empty() ? ScreenSource::monitors() : all;
    }

    QImage grab(const QRect &region) const override
    {
        if (region.isEmpty() || region.x() < 0 || region.y() < 0)
            return grabClipped(region);
        // The common case, a region inside the screen, costs one round trip;
        // the server refuses a region that reaches past the screen's edge.
        if (QImage img = fetch(region); !img.isNull())
            return img;
        return grabClipped(region);
    }

    void expectGrabAll() override { shared_.prepare(screen_->root, size()); }

    QImage grabAll() const override
    {
        // Through shared memory when it was made ready beforehand; the
        // picture is the same as the socket brings.
        const QRect all(QPoint(0, 0), size());
        if (shared_.ready(all.size())) {
            if (QImage img = shared_.grab(screen_->root, all); !img.isNull())
                return img;
        }
        return grab(all);
    }

    QPoint pointer() const override
    {
        Reply<xcb_query_pointer_reply_t> p(
            xcb_query_pointer_reply(c_, xcb_query_pointer(c_, screen_->root), nullptr));
        return p ? QPoint(p->root_x, p->root_y) : QPoint();
    }

    void movePointer(QPoint to) override
    {
        // Root coordinates are device pixels: exact at any scale factor.
        xcb_warp_pointer(c_, XCB_NONE, screen_->root, 0, 0, 0, 0, int16_t(to.x()), int16_t(to.y()));
        xcb_flush(c_);
    }

private:
    QSize askRootSize() const
    {
        XcbReply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(c_, xcb_get_geometry(c_, screen_->root), nullptr));
        if (!g)
            return {screen_->width_in_pixels, screen_->height_in_pixels};
        return {g->width, g->height};
    }

    QImage grabClipped(const QRect &region) const
    {
        const QRect r = region.intersected(QRect(QPoint(0, 0), size()));
        return r.isEmpty() ? QImage() : fetch(r);
    }

    QImage fetch(const QRect &r) const
    {
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_get_image_reply_t> img(xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, int16_t(r.x()), int16_t(r.y()),
                          uint16_t(r.width()), uint16_t(r.height()), ~0u),
            &error));
        std::free(error); // taken here, so it is not reported as a stray X error
        if (!img)
            return {};
        if (img->depth != 24 && img->depth != 32)
            return fallback(r);
        const uint8_t *data = xcb_get_image_data(img.get());
        const int length = xcb_get_image_data_length(img.get());
        const int stride = length / r.height();
        if (stride < r.width() * 4)
            return fallback(r);
        if (stride == r.width() * 4) {
            // The reply holds the pixels laid out as the image wants them:
            // hand it over instead of copying a whole screen's worth.
            auto *pixels = const_cast<uint8_t *>(data);
            return QImage(pixels, r.width(), r.height(), stride, QImage::Format_RGB32,
                          [](void *reply) { std::free(reply); }, img.release());
        }
        QImage out(r.size(), QImage::Format_RGB32);
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(out.scanLine(y), data + y * stride, size_t(r.width()) * 4);
        return out;
    }

    // Unusual visuals: let Qt convert, at the cost of a whole-screen grab.
    static QImage fallback(const QRect &r)
    {
        QScreen *s = QGuiApplication::primaryScreen();
        if (!s)
            return {};
        return s->grabWindow(0).toImage().copy(r).convertToFormat(QImage::Format_RGB32);
    }

    xcb_connection_t *c_;
    xcb_screen_t *screen_;
    mutable std::vector<QRect> monitorsAsked_;
    mutable QSize rootSize_;
    mutable SharedGrab shared_;
};

} // namespace

bool x11Connected()
{
    return xcb::connection() != nullptr;
}

bool x11GivesScreen()
{
    // One pixel of the root window: XWayland refuses it (BadMatch), an X
    // server that owns the screen hands it over.
    xcb_connection_t *c = xcb::connection();
    const xcb_screen_t *screen = c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data : nullptr;
    if (!screen)
        return false;
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_get_image_reply_t> img(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, 1, 1, ~0u), &error));
    std::free(error); // expected on XWayland: not a stray error to report
    return img != nullptr;
}

std::unique_ptr<ScreenSource> makeX11Screen()
{
    return std::make_unique<XcbScreen>(xcb::connection());
}

} // namespace qorv::platform
