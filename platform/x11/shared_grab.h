#pragma once
// Whole-screen pictures through the X server's shared memory: the server
// writes the pixels straight into memory the program has mapped, instead of
// sending them down the socket (33 MB at 3840x2160) into memory the
// allocator hands out fresh, page by page, while the picture arrives. The
// memory can be made, its pages touched, ahead of the grab.
#include <QImage>
#include <QRect>
#include <QSize>
#include <xcb/xcb.h>

#include <memory>

namespace qorv::platform {

class SharedGrab
{
public:
    explicit SharedGrab(xcb_connection_t *c);

    // Memory for one grab of `size` pixels of `root`, ready before it is
    // needed. False where the server shares no memory.
    bool prepare(xcb_window_t root, QSize size);
    // `region` of `root` into the prepared memory (made now when none of that
    // size is ready). The picture keeps the memory until it is released. A
    // null image where the server refuses, or the region does not fit it.
    QImage grab(xcb_window_t root, const QRect &region);
    // Whether memory for a grab of `size` is ready.
    bool ready(QSize size) const;

    struct Segment;

private:
    bool available();

    xcb_connection_t *c_;
    std::shared_ptr<Segment> ready_;
    int available_ = -1;
};

} // namespace qorv::platform
