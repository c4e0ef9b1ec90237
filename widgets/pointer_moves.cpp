#include "widgets/pointer_moves.h"
#include "widgets/window.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace qorv::platform {

PointerMoves::PointerMoves(QWidget *window)
    : QObject(window)
    , window_(window)
{
    // The native window, which sees each move before Qt picks the child that
    // gets it, exists only once the widget is shown or given a native id.
    window_->installEventFilter(this);
    watchNativeWindow();
}

void PointerMoves::watchNativeWindow()
{
    if (QWindow *native = window_->windowHandle())
        native->installEventFilter(this); // installing again keeps one entry
}

bool PointerMoves::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
            watchNativeWindow();
    } else if (event->type() == QEvent::MouseMove && watched == window_->windowHandle()) {
        const auto *w = qobject_cast<const Window *>(window_);
        if (!w || w->isUnder(static_cast<const QMouseEvent *>(event)))
            emit moved();
    }
    return false;
}

} // namespace qorv::platform
