#pragma once
// The screen and the pointer as the X server (or a test) sees them, in the
// screen's own device pixels, whatever scale factor Qt applies to widgets.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

namespace qorv::platform {

class ScreenSource
{
public:
    virtual ~ScreenSource() = default;
    // Width and height of the whole screen.
    virtual QSize size() const = 0;
    // The screen content of `region` (clipped to the screen), without the
    // pointer's image. A null image when nothing of it lies on the screen or
    // the server gave nothing.
    virtual QImage grab(const QRect &region) const = 0;
    QImage grabAll() const { return grab(QRect(QPoint(0, 0), size())); }
    // Pointer position in screen coordinates.
    virtual QPoint pointer() const = 0;
};

// The native screen of this session; a Qt-only fallback where there is none.
std::unique_ptr<ScreenSource> makeScreenSource();

} // namespace qorv::platform
