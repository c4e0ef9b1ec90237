#pragma once
// A window hidden and shown again comes back where it was. A Wayland
// compositor places a window that is shown again as if it were new (an X
// window manager leaves it where it was; see
// native::placesShownWindowsAnew()): once it has placed it, the window goes
// back. A move the program asks for meanwhile (pick mode sends the window to
// a corner as it comes back) is where the window goes instead.
#include <QObject>
#include <QPoint>

#include <optional>

namespace qorv::platform {

class Window;

class ComeBack final : public QObject
{
public:
    // A child of `window`, watching it being shown and moved.
    explicit ComeBack(Window *window);

    // The window is being hidden, where the window system has it still.
    void hiding();
    // The program moves the window's frame to `deviceTopLeft`.
    void moving(QPoint deviceTopLeft);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void comeBackTo(QPoint deviceTopLeft);

    Window *window_;
    std::optional<QPoint> hiddenAt_; // device frame position when last hidden
    std::optional<QPoint> comeBack_; // where a window shown again goes, once placed
};

} // namespace qorv::platform
