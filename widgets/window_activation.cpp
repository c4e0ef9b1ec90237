/*
 * Holds an activation request until the native window is exposed, then carries it out once, unless
 * takePending() has claimed it first.
 */
#include "widgets/window_activation.h"

#include "platform/window_effects.h"
#include "widgets/window.h"

#include <QEvent>
#include <QWindow>

#include <utility>

namespace qorv::platform {

Activation::Activation(Window *window)
    : QObject(window)
    , window_(window)
{
}

void Activation::request(QWidget *other)
{
    pending_ = true;
    other_ = other;
    // Forces the native window into existence; before the first show windowHandle() could be null.
    window_->winId();
    window_->windowHandle()->installEventFilter(this);
}

bool Activation::takePending()
{
    return std::exchange(pending_, false);
}

bool Activation::eventFilter(QObject *watched, QEvent *event)
{
    // An expose event also reports a window becoming hidden, hence the isExposed() check.
    if (pending_ && watched == window_->windowHandle() && event->type() == QEvent::Expose
        && window_->windowHandle()->isExposed()) {
        pending_ = false;
        // If `other` was deleted meanwhile, the window itself is activated.
        requestActivation(other_ ? other_.data() : window_);
    }
    return QObject::eventFilter(watched, event);
}

void Window::activateWhenShown(QWidget *other)
{
    if (!activation_)
        activation_ = new Activation(this);
    activation_->request(other);
}

} // namespace qorv::platform
