#include "widgets/window.h"

#include "platform/native_geometry.h"
#include "platform/window_effects.h"
#include "widgets/dimmed_picture.h"
#include "widgets/window_pieces.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <utility>

namespace qorv::platform {

void waitForScreenToSettle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

Window::Window(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
}

Window::~Window()
{
    if (!destroying_) {
        destroying_ = true;
        emit aboutToBeDestroyed();
    }
}

QSize Window::frameExtra() const
{
    return frameGeometry().size() - geometry().size();
}

int Window::left() const { return frameGeometry().x(); }
int Window::top() const { return frameGeometry().y(); }
int Window::outerWidth() const { return frameGeometry().width(); }
int Window::outerHeight() const { return frameGeometry().height(); }

void Window::setLeft(int x)
{
    move(x, top());
}

void Window::setTop(int y)
{
    move(left(), y);
}

void Window::setOuterWidth(int w)
{
    resize(qMax(1, w - frameExtra().width()), height());
}

void Window::setOuterHeight(int h)
{
    resize(width(), qMax(1, h - frameExtra().height()));
}

void Window::setFixedOuterSize(QSize outer)
{
    fixedOuter_ = outer;
    appliedExtra_ = QSize(-1, -1);
    applyFixedOuterSize();
}

void Window::applyFixedOuterSize()
{
    if (fixedOuter_.isEmpty())
        return;
    const QSize extra = frameExtra();
    if (extra == appliedExtra_)
        return;
    appliedExtra_ = extra;
    setFixedSize(fixedOuter_ - extra);
}

void Window::centreOnScreen()
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->geometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

qreal Window::pixelScale() const
{
    const qreal s = devicePixelRatio();
    return s > 0 ? s : 1.0;
}

QPoint Window::toDevice(QPoint logical) const
{
    // Qt keeps a screen's origin where the device pixels put it and scales
    // only the distances from it.
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QPoint origin = s ? s->geometry().topLeft() : QPoint();
    return origin + QPointF(QPointF(logical - origin) * pixelScale()).toPoint();
}

QPoint Window::toLogical(QPoint device) const
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QPoint origin = s ? s->geometry().topLeft() : QPoint();
    return origin + QPointF(QPointF(device - origin) / pixelScale()).toPoint();
}

QRect Window::deviceFrame() const
{
    if (pieces_)
        return pieces_->area();
    if (const auto native = native::frameGeometry(this))
        return *native;
    const QRect logical = frameGeometry();
    return QRect(toDevice(logical.topLeft()), (QSizeF(logical.size()) * pixelScale()).toSize());
}

void Window::moveDeviceFrame(QPoint topLeft)
{
    // Shown again a moment ago: the compositor may still place it anew, after
    // which it goes here rather than back to where it was.
    if (comeBack_)
        comeBack_ = topLeft;
    if (!native::moveFrame(this, topLeft))
        move(toLogical(topLeft));
}

void Window::setDeviceGeometry(const QRect &area)
{
    if (splittable_ && !isVisible()) {
        if (auto pieces = splitAcrossMonitors(this, area)) {
            splitAcross(area, std::move(pieces));
            return;
        }
    }
    if (pieces_ && !isVisible()) {
        pieces_.reset();
        setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    // Qt is told first so that its own idea of the geometry is close; the
    // native request then puts the window on the exact device pixels.
    setGeometry(QRect(toLogical(area.topLeft()), (QSizeF(area.size()) / pixelScale()).toSize()));
    native::setClientGeometry(this, area);
}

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
        if (std::exchange(activateWhenShown_, false)) {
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

void Window::setSkipTaskbar()
{
    winId();
    native::skipTaskbar(this);
}

void Window::setAlwaysOnTop(bool on)
{
    onTop_ = on;
    // Once the native window exists a flag change would re-create and hide
    // it, so the window manager is asked to change the state instead.
    if (testAttribute(Qt::WA_WState_Created) && requestStaysOnTop(this, on))
        return;
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

void Window::setOpacity255(int alpha)
{
    opacity_ = qBound(0, alpha, 255);
    // Without a compositor to blend it the window paints its blend itself
    // and must not be made see-through on top of that.
    setWindowOpacity(compositorActive() && !blendsItself_ ? opacity_ / 255.0 : 1.0);
    updateDimmedBackdrop();
    update();
}

void Window::setBackdrop(const QImage &picture)
{
    backdrop_ = picture;
    updateDimmedBackdrop();
    update();
}

void Window::updateDimmedBackdrop()
{
    dimmedBackdrop_.reset();
    if (backdrop_.isNull() || opacity_ == 255 || (compositorActive() && !blendsItself_)) {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        return;
    }
    // Blended once, off this thread, so that the window can be mapped
    // meanwhile and a repaint is a plain copy however often the window's
    // children move over it.
    dimmedBackdrop_ = std::make_unique<DimmedPicture>(backdrop_, palette().color(QPalette::Window), opacity_);
    // The window paints every pixel itself; no background fill beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void Window::paintEvent(QPaintEvent *event)
{
    if (!dimmedBackdrop_) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter p(this);
    paintDimmed(p, event->region(), QPoint());
}

void Window::paintDimmed(QPainter &p, const QRegion &region, QPoint offset)
{
    // The picture holds device pixels: each logical rectangle is drawn from
    // the device rectangle under it, so that no pixel is scaled.
    const QImage &dimmed = dimmedBackdrop_->image();
    const qreal scale = pixelScale();
    const QRectF picture(QPointF(-offset), QSizeF(dimmed.size()) / scale);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : region) {
        const QRectF under = QRectF(r) & picture;
        if (under != QRectF(r))
            p.fillRect(r, palette().window());
        if (!under.isEmpty())
            p.drawImage(under, dimmed, QRectF((under.topLeft() + QPointF(offset)) * scale, under.size() * scale));
    }
}

void Window::paintBehind(QPainter &p, const QWidget *child, const QRegion &region)
{
    if (!dimmedBackdrop_) {
        for (const QRect &r : region)
            p.fillRect(r, palette().window());
        return;
    }
    paintDimmed(p, region, child->mapTo(this, QPoint()));
}

void Window::load(bool showAfterCreated)
{
    QPointer<Window> self(this);
    emit created();
    if (self && !destroying_ && showAfterCreated)
        show();
}

void Window::loadModal(Qt::WindowModality modality)
{
    QPointer<Window> self(this);
    emit created();
    if (!self || destroying_)
        return;
    setWindowModality(modality);
    show();
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void Window::destroyWindow()
{
    if (destroying_)
        return;
    destroying_ = true;
    emit aboutToBeDestroyed();
    hide();
    deleteLater();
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

void Window::closeEvent(QCloseEvent *event)
{
    event->accept();
    destroyWindow();
}

bool Window::isUnder(const QMouseEvent *move) const
{
    // A pixel's slack for the rounding of a scaled global position.
    return deviceFrame().adjusted(-1, -1, 1, 1).contains(toDevice(move->globalPosition().toPoint()));
}

QPoint Window::devicePos(const QMouseEvent *event) const
{
    // Qt divides the device position by the scale; multiplying back gives
    // the device pixel again.
    return (event->position() * pixelScale()).toPoint();
}

void Window::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(devicePos(event));
    QWidget::mouseMoveEvent(event);
}

void Window::mousePressEvent(QMouseEvent *event)
{
    emit buttonPressed(event->button(), devicePos(event));
    QWidget::mousePressEvent(event);
}

void Window::mouseReleaseEvent(QMouseEvent *event)
{
    emit buttonReleased(event->button(), devicePos(event));
    QWidget::mouseReleaseEvent(event);
}

void Window::setVisible(bool visible)
{
    // Where the window system has it, read while it is still there; only
    // where a window shown again is placed anew.
    if (!visible && isVisible() && isWindow() && native::placesShownWindowsAnew() && !pieces_)
        hiddenAt_ = std::exchange(comeBack_, std::nullopt).value_or(deviceFrame().topLeft());
    QWidget::setVisible(visible);
    if (pieces_)
        showPieces(visible);
}

void Window::comeBackTo(QPoint deviceTopLeft)
{
    // A Wayland compositor places a window that is shown again as if it were
    // new (an X window manager leaves it where it was): once it has placed
    // it, the window goes back. A move the program asks for meanwhile (pick
    // mode sends the window to a corner as it comes back) is where the
    // window goes instead. Asked again until it is there: a compositor may
    // list the window a moment before it takes requests about it.
    comeBack_ = deviceTopLeft;
    native::whenPlacedAnew(this, [this] {
        if (comeBack_ && isVisible() && deviceFrame().topLeft() != *comeBack_) {
            native::moveFrame(this, *comeBack_);
            if (deviceFrame().topLeft() != *comeBack_)
                return false;
        }
        comeBack_.reset();
        return true;
    });
}

void Window::activateWhenShown(QWidget *other)
{
    activateWhenShown_ = true;
    activateOther_ = other;
    winId();
    windowHandle()->installEventFilter(this);
}

void Window::setKeyHandler(std::function<bool(int, Qt::KeyboardModifiers)> handler)
{
    keyHandler_ = std::move(handler);
    watchKeys();
}

void Window::watchKeys()
{
    // The native window sees a key before Qt hands it to the focused control
    // (after the shortcuts, which keep their keys). It exists once the window
    // is shown or given a native id; installing again keeps one entry.
    if (keyHandler_ && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    if (pieces_ && watched != windowHandle()) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && collecting_ && event->type() == QEvent::Paint)
            painted_ += static_cast<QPaintEvent *>(event)->region().translated(w->mapTo(this, QPoint()));
        // Qt may move a child by copying its pixels in its own picture rather
        // than painting it again: then nothing tells the pieces.
        if (w && event->type() == QEvent::Move && w->isVisible())
            update(QRect(w->mapTo(this, QPoint()), w->size()));
        if (w && event->type() == QEvent::ChildAdded)
            watchChild(static_cast<QChildEvent *>(event)->child());
    }
    if (keyHandler_ && watched == windowHandle() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (keyHandler_(key->key(), key->modifiers()))
            return true;
    }
    // The first expose: the window is mapped and managed, so the request
    // cannot reach the window manager before the window does.
    if (activateWhenShown_ && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        activateWhenShown_ = false;
        requestActivation(activateOther_ ? activateOther_.data() : this);
    }
    return QWidget::eventFilter(watched, event);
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
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (pieces_)
            watchChild(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::CursorChange:
        if (pieces_)
            pieces_->setCursor(cursor());
        break;
    case QEvent::WinIdChange:
        watchKeys();
        break;
    case QEvent::Show:
        watchKeys();
        if (hiddenAt_)
            comeBackTo(*std::exchange(hiddenAt_, std::nullopt));
        applyFixedOuterSize();
        break;
    case QEvent::Move:
        // Moved by the program while hidden: that is where it shows next.
        // (The window system's own moves of a hidden window do not count.)
        if (!isVisible() && !event->spontaneous())
            hiddenAt_.reset();
        applyFixedOuterSize();
        break;
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        // The frame's size is known only once the window manager has framed
        // the window; keep the outer size as laid out when it changes.
        applyFixedOuterSize();
        break;
    default:
        break;
    }
    return handled;
}

} // namespace qorv::platform
