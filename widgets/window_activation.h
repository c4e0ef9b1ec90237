#pragma once
// Window::activateWhenShown(): once the window is on the screen, it (or
// another window that is to stay above it) is raised and given the keyboard
// (requestActivation(), window_effects.h), for a window that takes input from
// the moment it shows. The first expose tells: the window is mapped and
// managed then, so the request cannot reach the window manager before the
// window does.
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace qorv::platform {

class Window;

class Activation final : public QObject
{
public:
    // A child of `window`.
    explicit Activation(Window *window);

    void request(QWidget *other);
    // A request not yet carried out, handed over (to the piece of a window
    // split across monitors that will show first); false when there is none.
    bool takePending();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Window *window_;
    bool pending_ = false;
    QPointer<QWidget> other_;
};

} // namespace qorv::platform
