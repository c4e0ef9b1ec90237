// A window's keys: Esc, and the key handler that sees every key first.
#include "widgets/window_keys.h"

#include "widgets/window.h"

#include <QKeyEvent>
#include <QWindow>

#include <utility>

namespace qorv::platform {

KeyWatch::KeyWatch(Window *window)
    : QObject(window)
    , window_(window)
{
    window->installEventFilter(this);
}

void KeyWatch::setHandler(Handler handler)
{
    handler_ = std::move(handler);
    watchNativeWindow();
}

void KeyWatch::watchNativeWindow()
{
    // Installing again keeps one entry.
    if (handler_ && window_->windowHandle())
        window_->windowHandle()->installEventFilter(this);
}

bool KeyWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        // A native window made (anew), or the window shown.
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
            watchNativeWindow();
    } else if (handler_ && watched == window_->windowHandle() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (handler_(key->key(), key->modifiers()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void Window::setKeyHandler(std::function<bool(int, Qt::KeyboardModifiers)> handler)
{
    if (!keys_)
        keys_ = new KeyWatch(this);
    keys_->setHandler(std::move(handler));
}

void Window::keyPressEvent(QKeyEvent *event)
{
    // The handler hears Esc on a window that Esc does not close as well (the
    // still picture of pick mode, where Esc ends pick mode).
    if ((escCloses_ || escHandler_) && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (escHandler_ && escHandler_())
            return;
        if (escCloses_) {
            close();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace qorv::platform
