#include "platform/x11/shared_grab.h"

#include "platform/x11/xcb_util.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>

namespace qorv::platform {

struct SharedGrab::Segment {
    xcb_connection_t *c = nullptr;
    xcb_shm_seg_t seg = 0;
    void *addr = nullptr;
    size_t bytes = 0;

    ~Segment()
    {
        // The server lets go of it by itself when the connection closes; a
        // picture released after that only unmaps its side.
        if (seg && xcb::connection() == c) {
            xcb_shm_detach(c, seg);
            xcb_flush(c);
        }
        if (addr)
            shmdt(addr);
    }

    static std::shared_ptr<Segment> make(xcb_connection_t *c, size_t bytes)
    {
        auto s = std::make_shared<Segment>();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return nullptr;
        s->addr = shmat(id, nullptr, 0);
        if (s->addr == reinterpret_cast<void *>(-1)) {
            s->addr = nullptr;
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        s->bytes = bytes;
        s->c = c;
        s->seg = xcb_generate_id(c);
        xcb_generic_error_t *error = xcb_request_check(c, xcb_shm_attach_checked(c, s->seg, uint32_t(id), 0));
        // Marked for removal once both sides are attached: it goes away with
        // the last of them, also if the program ends abruptly.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            s->seg = 0;
            return nullptr;
        }
        // Every page touched now: otherwise the picture's arrival pays for
        // each of them.
        const long page = sysconf(_SC_PAGESIZE);
        auto *p = static_cast<volatile unsigned char *>(s->addr);
        for (size_t i = 0; i < bytes; i += size_t(page > 0 ? page : 4096))
            p[i] = 0;
        return s;
    }

    // The server touches its side of the pages once, writing the screen into
    // them, so that the grab that counts only copies.
    void warmServerSide(xcb_window_t root, QSize size)
    {
        xcb_discard_reply(c, xcb_shm_get_image(c, root, 0, 0, uint16_t(size.width()), uint16_t(size.height()), ~0u,
                                               XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0).sequence);
        xcb_flush(c);
    }
};

SharedGrab::SharedGrab(xcb_connection_t *c)
    : c_(c)
{
}

bool SharedGrab::available()
{
    if (available_ < 0) {
        XcbReply<xcb_shm_query_version_reply_t> v(xcb_shm_query_version_reply(c_, xcb_shm_query_version(c_), nullptr));
        available_ = v ? 1 : 0;
    }
    return available_ == 1;
}

bool SharedGrab::prepare(xcb_window_t root, QSize size)
{
    if (size.isEmpty() || !available())
        return false;
    if (!ready(size)) {
        ready_ = Segment::make(c_, size_t(size.width()) * size_t(size.height()) * 4);
        if (ready_)
            ready_->warmServerSide(root, size);
    }
    return ready_ != nullptr;
}

bool SharedGrab::ready(QSize size) const
{
    return ready_ && !size.isEmpty() && ready_->bytes == size_t(size.width()) * size_t(size.height()) * 4;
}

QImage SharedGrab::grab(xcb_window_t root, const QRect &region)
{
    if (region.isEmpty() || !available())
        return {};
    if (!ready(region.size()))
        ready_ = Segment::make(c_, size_t(region.width()) * size_t(region.height()) * 4);
    if (!ready_)
        return {};
    std::shared_ptr<Segment> s = std::move(ready_);
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        c_,
        xcb_shm_get_image(c_, root, int16_t(region.x()), int16_t(region.y()), uint16_t(region.width()),
                          uint16_t(region.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, s->seg, 0),
        &error));
    std::free(error); // taken here, so it is not reported as a stray X error
    // Four bytes a pixel, rows unpadded: laid out as the picture wants it.
    if (!reply || (reply->depth != 24 && reply->depth != 32) || reply->size != s->bytes)
        return {};
    auto *keep = new std::shared_ptr<Segment>(s);
    return QImage(static_cast<uchar *>(s->addr), region.width(), region.height(), region.width() * 4,
                  QImage::Format_RGB32, [](void *p) { delete static_cast<std::shared_ptr<Segment> *>(p); }, keep);
}

} // namespace qorv::platform
