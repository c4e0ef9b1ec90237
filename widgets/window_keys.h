#pragma once
// A window's key handler (Window::setKeyHandler()): asked about every key
// pressed while the window has the keyboard, before the control with the
// focus sees it. The native window sees a key first (after the shortcuts,
// which keep their keys); it exists once the window is shown or given a
// native id, and may be made anew, so the watch follows it.
#include <QObject>

#include <functional>

namespace qorv::platform {

class Window;

class KeyWatch final : public QObject
{
public:
    using Handler = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;

    // A child of `window`, watching it for a native window to watch.
    explicit KeyWatch(Window *window);
    void setHandler(Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchNativeWindow();

    Window *window_;
    Handler handler_;
};

} // namespace qorv::platform
