#pragma once
// The screen and the pointer as the X server (or a test) sees them, in the
// screen's own device pixels, whatever scale factor Qt applies to widgets.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qorv::platform {

class ScreenSource
{
public:
    virtual ~ScreenSource() = default;
    // Width and height of the whole screen.
    virtual QSize size() const = 0;
    // The whole screen in screen coordinates: every monitor lies inside it.
    // Its corner is (0, 0) except where a monitor lies left of or above the
    // primary one and the system counts from the primary's corner (Windows).
    virtual QRect desktop() const { return {QPoint(0, 0), size()}; }
    // The screen content of `region` (clipped to the screen), without the
    // pointer's image. A null image when nothing of it lies on the screen or
    // the server gave nothing.
    virtual QImage grab(const QRect &region) const = 0;
    // The whole screen as it is now. A source that receives the screen as a
    // stream waits here for a picture painted after this call.
    virtual QImage grabAll() const { return grab(desktop()); }
    // A whole-screen grab follows soon: a source may get ready for it
    // meanwhile (memory for the picture). What the grab hands back is the
    // same either way.
    virtual void expectGrabAll() {}
    // Pointer position in screen coordinates.
    virtual QPoint pointer() const = 0;
    // Puts the pointer at `to`, in the same coordinates, for keys that move
    // it a pixel at a time. Where only Qt's logical positions reach the
    // pointer it may land a device pixel off at a scale factor.
    virtual void movePointer(QPoint to);
    // The monitors showing parts of the screen, in the same coordinates. A
    // source that knows of none shows the whole screen on one.
    virtual std::vector<QRect> monitors() const { return {desktop()}; }

    // Whether pointer() follows the pointer over the whole desktop. Where it
    // does not (a Wayland desktop whose screen sharing tells nothing of the
    // pointer), it is exact only over our own windows, and pick mode reads a
    // still picture under windows of its own instead. May wait for the
    // desktop's first answer.
    virtual bool pointerEverywhere() const { return true; }
    // One still picture of the whole screen as it is now, without the
    // pointer; a null image when none can be had (the person has then been
    // told why, as when the screen is lost).
    virtual QImage stillPicture() { return grabAll(); }

    // The tools hold the screen while they need it: pick mode, and a capture
    // from its click to its end. A source whose watching shows on the desktop
    // (a screen-sharing indicator) watches only while held; where looking is
    // free these do nothing. Every hold is paired with one release.
    virtual void hold() {}
    virtual void release() {}

    // Each handler runs on the interface thread when the screen stopped being
    // available while held: the desktop refused it, has no way to give it, or
    // took it away. `why` is the message for the person. Reported at most once
    // per stretch of holding.
    void whenUnavailable(std::function<void(const QString &why)> handler)
    {
        unavailable_.push_back(std::move(handler));
    }

protected:
    void reportUnavailable(const QString &why) const
    {
        for (const auto &handler : unavailable_)
            handler(why);
    }

private:
    std::vector<std::function<void(const QString &)>> unavailable_;
};

// The screen of this session, as the session file chose it (session.h): the
// X server, the desktop portal behind XWayland, GDI on Windows, or Qt's own
// view where there is none of them (offscreen tests).
std::unique_ptr<ScreenSource> makeScreenSource();

} // namespace qorv::platform
