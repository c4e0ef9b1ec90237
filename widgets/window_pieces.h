#pragma once
// The native windows that show a Window covering several monitors, one on
// each monitor (see monitor_pieces.h). The Window stays the one the program
// works with: its children, its geometry counted from the desktop's corner
// and its events are as ever, but it is never mapped. Each piece paints its
// monitor's part of the Window's content pixel for pixel and hands the
// pointer and the keys it receives on to the Window.
#include "widgets/monitor_pieces.h"
#include "widgets/window.h"

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <memory>
#include <vector>

namespace qorv::platform {

class WindowPieces;

// The pieces of `whole` when its client area is to be `area` (device
// pixels): one per monitor where the window system wants it so (see
// native::monitorsToSplitAcross()) or the environment asks for it
// (QORVINEL_WINDOW_PER_MONITOR=1, so that tests can split windows where the
// system would not). Null where the window stays whole: one monitor, or a
// window that lies on one.
std::unique_ptr<WindowPieces> splitAcrossMonitors(Window *whole, const QRect &area);

// A piece is a frameless window that stays on top, out of the taskbar.
class PieceWindow final : public Window
{
    Q_OBJECT
public:
    // `origin`: the screen's device pixel at the whole window's client
    // corner, so that the piece's part is `piece.device` less it.
    PieceWindow(Window *whole, const MonitorPiece &piece, QPoint origin, QScreen *screen);

    const MonitorPiece &piece() const { return piece_; }
    // Null once Qt has let go of the screen.
    QScreen *monitor() const { return monitor_; }
    // Its monitor is gone (unplugged while the window is up): hidden from
    // then on.
    bool isGone() const { return gone_; }
    void forgetMonitor() { gone_ = true; }
    // Paints again what the whole window shows in `region` (its logical
    // coordinates), as far as it lies on this piece.
    void refresh(const QRegion &region);

protected:
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void forward(QMouseEvent *event);
    void forward(QKeyEvent *event);

    QPointer<Window> whole_;
    MonitorPiece piece_;
    QPoint origin_;
    QPointer<QScreen> monitor_;
    bool gone_ = false;
    // The piece's part of the whole window as last painted, in device pixels.
    QImage view_;
    // Where the last press went: moves and the release follow it there, as
    // Qt's own delivery keeps a press's widget until the buttons are up.
    QPointer<QWidget> pressed_;
};

class WindowPieces
{
public:
    WindowPieces(Window *whole, const QRect &area, const std::vector<MonitorPiece> &pieces,
                 const std::vector<QScreen *> &screens);
    ~WindowPieces();
    WindowPieces(const WindowPieces &) = delete;
    WindowPieces &operator=(const WindowPieces &) = delete;

    void setVisible(bool visible);
    void refresh(const QRegion &region);
    void setCursor(const QCursor &cursor);
    // The piece on the monitor under the pointer (the nearest one in a gap).
    PieceWindow *underPointer() const;
    // Each piece stays above the piece of `below` on the same monitor.
    void stackAbove(const WindowPieces &below);
    QRect area() const { return area_; }

private:
    void forgetMonitorsGone();

    QRect area_;
    std::vector<QPointer<PieceWindow>> pieces_;
    QMetaObject::Connection monitorGone_;
};

} // namespace qorv::platform
