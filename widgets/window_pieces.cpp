#include "widgets/window_pieces.h"

#include "platform/native_geometry.h"
#include "platform/window_effects.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace qorv::platform {

std::unique_ptr<WindowPieces> splitAcrossMonitors(Window *whole, const QRect &area)
{
    const std::vector<QRect> system = native::monitorsToSplitAcross();
    const bool forced = qEnvironmentVariableIntValue("QORVINEL_WINDOW_PER_MONITOR") == 1;
    if (system.empty() && !forced)
        return nullptr;
    std::vector<ScaledMonitor> monitors;
    std::vector<QScreen *> screens;
    for (QScreen *s : QGuiApplication::screens()) {
        // Qt keeps a screen's corner at its device position and scales only
        // its size; the system's own rectangle is exact where it has one.
        const QRect g = s->geometry();
        QRect device(g.topLeft(), (QSizeF(g.size()) * s->devicePixelRatio()).toSize());
        const auto exact = std::find_if(system.begin(), system.end(),
                                        [&](const QRect &m) { return m.topLeft() == g.topLeft(); });
        if (exact != system.end())
            device = *exact;
        else if (!forced)
            continue;
        monitors.push_back({device, s->devicePixelRatio()});
        screens.push_back(s);
    }
    const std::vector<MonitorPiece> pieces = piecesOf(area, monitors);
    if (pieces.size() < 2)
        return nullptr;
    return std::make_unique<WindowPieces>(whole, area, pieces, screens);
}

PieceWindow::PieceWindow(Window *whole, const MonitorPiece &piece, QPoint origin, QScreen *screen)
    : whole_(whole)
    , piece_(piece)
    , origin_(origin)
    , monitor_(screen)
{
    // Named after the whole window, yet not the same: whoever looks for
    // the window by its name finds the one the program works with.
    setObjectName(whole->objectName() + QLatin1Char('#') + QString::number(piece.monitor));
    setWindowTitle(whole->windowTitle());
    // A window that takes no keyboard has pieces that take none.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                   | (whole->windowFlags() & Qt::WindowDoesNotAcceptFocus));
    setAlwaysOnTop(true);
    // The whole window decides when the program ends, not its pieces.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Every pixel comes from the picture of the whole window.
    setAttribute(Qt::WA_OpaquePaintEvent);
    keepWhole();
    if (screen)
        setScreen(screen);
    // Made on its monitor (a window that moves to a monitor of another
    // scale is resized by the system), then placed on its device pixels.
    setDeviceGeometry(piece.device);
    setSkipTaskbar();
    setDeviceGeometry(piece.device);
}

void PieceWindow::moveEvent(QMoveEvent *event)
{
    Window::moveEvent(event);
    // Moved by the system off its monitor: it does so to the windows on a
    // monitor that went away, of which Qt may not have heard yet.
    if (event->spontaneous() && !gone_ && isVisible() && deviceFrame().topLeft() != piece_.device.topLeft())
        native::monitorsMayHaveChanged();
}

void PieceWindow::refresh(const QRegion &region)
{
    Window *w = whole_;
    if (!w)
        return;
    const WholeWindow whole{origin_, w->pixelScale()};
    if (view_.size() != piece_.device.size()) {
        view_ = QImage(piece_.device.size(), QImage::Format_RGB32);
        view_.fill(Qt::black);
    }
    // Painted at the whole window's scale, so that its children land on the
    // device pixels they count in; the piece then shows them unscaled.
    view_.setDevicePixelRatio(whole.scale);
    QRegion painted;
    {
        QPainter p(&view_);
        p.translate(-QPointF(piece_.device.topLeft() - origin_) / whole.scale);
        for (const QRect &r : region) {
            const QRect device = pieceDevicePixels(piece_, r, whole);
            if (device.isEmpty())
                continue;
            // render() puts the source's corner at the offset given.
            const QRect source = wholeRectOf(piece_, device, whole) & w->rect();
            if (!source.isEmpty())
                w->render(&p, source.topLeft(), QRegion(source),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
            painted += device;
        }
    }
    const qreal s = pixelScale();
    for (const QRect &d : painted)
        update(QRectF(QPointF(d.topLeft()) / s, QSizeF(d.size()) / s).toAlignedRect());
}

void PieceWindow::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Device pixels drawn from device pixels: nothing is scaled.
    const qreal s = pixelScale();
    const QRectF shown(QPointF(0, 0), QSizeF(view_.size()) / s);
    if (!view_.isNull())
        p.drawImage(shown, view_, QRectF(view_.rect()));
    // A logical size rounded up reaches a fraction past the device pixels.
    const QRegion rest = event->region() - QRect(0, 0, int(shown.width()), int(shown.height()));
    for (const QRect &r : rest)
        p.fillRect(r, Qt::black);
}

void PieceWindow::forward(QMouseEvent *event)
{
    Window *w = whole_;
    if (!w)
        return;
    MonitorPiece here = piece_;
    here.scale = pixelScale();
    // The position in the native window as the system gave it: a widget's
    // own position is rounded to whole logical units, which at 150% may be
    // a device pixel off.
    const QPointF at = pieceToWhole(here, event->scenePosition(), {origin_, w->pixelScale()});
    // A first press goes to the widget under the pointer, passing over those
    // that let the pointer through, as Qt picks it in a window of its own;
    // the other events of the press go where it went.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool pressing = event->buttons() != Qt::NoButton || event->type() == QEvent::MouseButtonRelease;
    if (press && event->buttons() == event->button())
        pressed_ = nullptr;
    QWidget *target = pressing ? pressed_.data() : nullptr;
    if (!target) {
        target = w->childAt(at.toPoint());
        if (!target)
            target = w;
    }
    if (press)
        pressed_ = target;
    else if (event->buttons() == Qt::NoButton)
        pressed_ = nullptr;
    QPointer<PieceWindow> self(this);
    QMouseEvent moved(event->type(), target->mapFrom(w, at), at, event->globalPosition(), event->button(),
                      event->buttons(), event->modifiers(), event->pointingDevice());
    moved.setTimestamp(event->timestamp());
    // Ignored events go on to the parents, as Qt's own delivery does.
    QCoreApplication::sendEvent(target, &moved);
    if (self)
        event->setAccepted(moved.isAccepted());
}

void PieceWindow::forward(QKeyEvent *event)
{
    Window *w = whole_;
    if (!w || !w->windowHandle())
        return;
    // To the whole window's native window, as the window system would have
    // delivered it: its key handler, then the control with the focus.
    QKeyEvent key(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                  event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                  quint16(event->count()));
    QCoreApplication::sendEvent(w->windowHandle(), &key);
}

void PieceWindow::mouseMoveEvent(QMouseEvent *event) { forward(event); }
void PieceWindow::mousePressEvent(QMouseEvent *event) { forward(event); }
void PieceWindow::mouseReleaseEvent(QMouseEvent *event) { forward(event); }
void PieceWindow::mouseDoubleClickEvent(QMouseEvent *event) { forward(event); }
void PieceWindow::keyPressEvent(QKeyEvent *event) { forward(event); }
void PieceWindow::keyReleaseEvent(QKeyEvent *event) { forward(event); }

WindowPieces::WindowPieces(Window *whole, const QRect &area, const std::vector<MonitorPiece> &pieces,
                           const std::vector<QScreen *> &screens)
    : area_(area)
{
    for (const MonitorPiece &piece : pieces)
        pieces_.emplace_back(new PieceWindow(whole, piece, area.topLeft(), screens[size_t(piece.monitor)]));
    monitorGone_ = QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, pieces_.front(),
                                    [this] { forgetMonitorsGone(); });
}

namespace {

QWidget *keptAbove(QWidget *piece)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowHandle() && piece->windowHandle()
            && w->windowHandle()->transientParent() == piece->windowHandle())
            return w;
    }
    return piece;
}

} // namespace

void WindowPieces::forgetMonitorsGone()
{
    // The system moves a window off a monitor that goes away onto one still
    // there: the piece would then lie over another one with the pixels of a
    // monitor that is gone, and take the pointer and the keys there. Which
    // monitors are left is the system's word: Qt may keep the screen object
    // of the one that went for the one left.
    const std::vector<QRect> left = native::monitorsNow();
    std::vector<PieceWindow *> off;
    bool hadKeyboard = false;
    for (const auto &p : pieces_) {
        const bool there = std::any_of(left.begin(), left.end(),
                                       [&](const QRect &m) { return p && m.contains(p->piece().device); });
        if (p && !p->isGone() && !there && !left.empty()) {
            hadKeyboard = hadKeyboard || p->isActiveWindow();
            p->forgetMonitor();
            off.push_back(p);
        }
    }
    // The pointer has left the monitor with it: the keyboard goes where the
    // pointer is now, before the piece that had it goes (the system would
    // hand it to a window of its own choosing, and raise that one). To the
    // window kept above the piece there, if there is one: the selection
    // layer's piece above the frozen screen's.
    if (hadKeyboard) {
        if (PieceWindow *p = underPointer())
            requestActivation(keptAbove(p));
    }
    for (PieceWindow *p : off)
        p->hide();
}

WindowPieces::~WindowPieces()
{
    QObject::disconnect(monitorGone_);
    // Later: a piece may be handling the very event that ends its window.
    for (const auto &p : pieces_) {
        if (p) {
            p->hide();
            p->deleteLater();
        }
    }
}

void WindowPieces::setVisible(bool visible)
{
    for (const auto &p : pieces_)
        if (p)
            p->setVisible(visible && !p->isGone());
}

void WindowPieces::refresh(const QRegion &region)
{
    if (region.isEmpty())
        return;
    for (const auto &p : pieces_)
        if (p)
            p->refresh(region);
}

void WindowPieces::setCursor(const QCursor &cursor)
{
    for (const auto &p : pieces_)
        if (p)
            p->setCursor(cursor);
}

PieceWindow *WindowPieces::underPointer() const
{
    const QPoint pointer = QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(pointer);
    std::vector<PieceWindow *> shown;
    std::vector<MonitorPiece> all;
    for (const auto &p : pieces_) {
        if (!p || p->isGone())
            continue;
        if (screen && p->monitor() == screen)
            return p;
        shown.push_back(p);
        all.push_back(p->piece());
    }
    const int i = pieceAt(all, pointer);
    return i < 0 ? nullptr : shown[size_t(i)];
}

void WindowPieces::stackAbove(const WindowPieces &below)
{
    for (const auto &p : pieces_) {
        for (const auto &q : below.pieces_) {
            if (!p || !q || q->piece().monitor != p->piece().monitor)
                continue;
            // The window manager keeps a transient above the window it
            // belongs to (on Windows: an owned window above its owner).
            p->winId();
            q->winId();
            p->windowHandle()->setTransientParent(q->windowHandle());
        }
    }
}

} // namespace qorv::platform
