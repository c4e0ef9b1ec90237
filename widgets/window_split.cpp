// A window split across monitors: never mapped itself, shown by one native
// window per monitor (window_pieces.h), which paint again whatever the
// window and its children paint.
#include "widgets/window.h"

#include "widgets/window_activation.h"
#include "widgets/window_pieces.h"

#include <QApplication>
#include <QChildEvent>
#include <QPaintEvent>
#include <QWindow>

#include <cmath>
#include <utility>

namespace qorv::platform {

void Window::splitAcross(const QRect &area, std::unique_ptr<WindowPieces> pieces)
{
    // Never mapped itself: its pieces show it. Qt still paints it, into a
    // picture of its own that nobody sees, whenever something in it changes,
    // and what it paints then is what the pieces paint again.
    setAttribute(Qt::WA_DontShowOnScreen, true);
    pieces_ = std::move(pieces);
    // Large enough for every device pixel of the area. Twice: the new
    // geometry may put the window on a screen of another scale.
    for (int i = 0; i < 2; ++i) {
        const qreal s = pixelScale();
        setGeometry(QRect(toLogical(area.topLeft()),
                          QSize(int(std::ceil(area.width() / s)), int(std::ceil(area.height() / s)))));
    }
    for (QObject *child : children())
        watchChild(child);
}

void Window::watchChild(QObject *o)
{
    auto *child = qobject_cast<QWidget *>(o);
    if (!child || child->isWindow())
        return;
    child->installEventFilter(this);
    for (QObject *grandchild : child->children())
        watchChild(grandchild);
}

void Window::showPieces(bool visible)
{
    if (visible && isVisible()) {
        // Each piece above the piece, on its monitor, of the window this one
        // is to stay above.
        QWindow *parent = windowHandle() ? windowHandle()->transientParent() : nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *below = qobject_cast<Window *>(w);
            if (parent && below && below != this && below->windowHandle() == parent && below->pieces_)
                pieces_->stackAbove(*below->pieces_);
        }
        pieces_->refresh(QRegion(rect()));
        // The piece under the pointer takes the keyboard in the window's place.
        if (activation_ && activation_->takePending()) {
            if (PieceWindow *p = pieces_->underPointer())
                p->activateWhenShown();
        }
    }
    pieces_->setVisible(visible);
}

QWidget *Window::dialogParent()
{
    if (pieces_) {
        if (PieceWindow *p = pieces_->underPointer())
            return p;
    }
    return this;
}

bool Window::event(QEvent *event)
{
    if (pieces_ && isVisible() && event->type() == QEvent::UpdateRequest) {
        // Qt brings its picture of the window up to date now; the pieces
        // follow with what was painted.
        collecting_ = true;
        const bool handled = QWidget::event(event);
        collecting_ = false;
        if (pieces_)
            pieces_->refresh(std::exchange(painted_, QRegion()));
        return handled;
    }
    if (collecting_ && event->type() == QEvent::Paint)
        painted_ += static_cast<QPaintEvent *>(event)->region();
    const bool handled = QWidget::event(event);
    // The event's type first: a DeferredDelete has deleted the window by now,
    // and only the event may still be read.
    if (event->type() == QEvent::ChildAdded && pieces_)
        watchChild(static_cast<QChildEvent *>(event)->child());
    if (event->type() == QEvent::CursorChange && pieces_)
        pieces_->setCursor(cursor());
    return handled;
}

// The window's children, while it is split.
bool Window::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (pieces_ && w) {
        if (collecting_ && event->type() == QEvent::Paint)
            painted_ += static_cast<QPaintEvent *>(event)->region().translated(w->mapTo(this, QPoint()));
        // Qt may move a child by copying its pixels in its own picture rather
        // than painting it again: then nothing tells the pieces.
        if (event->type() == QEvent::Move && w->isVisible())
            update(QRect(w->mapTo(this, QPoint()), w->size()));
        if (event->type() == QEvent::ChildAdded)
            watchChild(static_cast<QChildEvent *>(event)->child());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qorv::platform
