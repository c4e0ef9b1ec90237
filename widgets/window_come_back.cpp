#include "widgets/window_come_back.h"

#include "platform/native_geometry.h"
#include "widgets/window.h"

#include <QEvent>

#include <utility>

namespace qorv::platform {

ComeBack::ComeBack(Window *window)
    : QObject(window)
    , window_(window)
{
    window->installEventFilter(this);
}

void ComeBack::hiding()
{
    hiddenAt_ = std::exchange(comeBack_, std::nullopt).value_or(window_->deviceFrame().topLeft());
}

void ComeBack::moving(QPoint deviceTopLeft)
{
    // Shown again a moment ago: the compositor may still place it anew, after
    // which it goes here rather than back to where it was.
    if (comeBack_)
        comeBack_ = deviceTopLeft;
}

bool ComeBack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Show && hiddenAt_)
            comeBackTo(*std::exchange(hiddenAt_, std::nullopt));
        // Moved by the program while hidden: that is where it shows next.
        // (The window system's own moves of a hidden window do not count.)
        if (event->type() == QEvent::Move && !window_->isVisible() && !event->spontaneous())
            hiddenAt_.reset();
    }
    return QObject::eventFilter(watched, event);
}

void ComeBack::comeBackTo(QPoint deviceTopLeft)
{
    // Asked again until it is there: a compositor may list the window a
    // moment before it takes requests about it.
    comeBack_ = deviceTopLeft;
    native::whenPlacedAnew(window_, [this] {
        if (comeBack_ && window_->isVisible() && window_->deviceFrame().topLeft() != *comeBack_) {
            native::moveFrame(window_, *comeBack_);
            if (window_->deviceFrame().topLeft() != *comeBack_)
                return false;
        }
        comeBack_.reset();
        return true;
    });
}

} // namespace qorv::platform
