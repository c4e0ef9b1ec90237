#pragma once
// A window that covers several monitors, shown as one native window per
// monitor. Windows gives a top-level window one scale factor however many
// monitors it spans (at 150% beside 100% one of them would show it at the
// other's scale), and a window manager may fit a window that covers a whole
// monitor to that monitor alone. A piece wholly on its monitor has neither
// problem. The window's content is counted in the screen's device pixels, so
// every piece shows its part of the same pixels at its own monitor's scale.
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <vector>

namespace qorv::platform {

struct ScaledMonitor {
    QRect device;      // in the screen's device pixels
    qreal scale = 1.0; // device pixels per logical unit there
};

struct MonitorPiece {
    int monitor = -1;  // which of the monitors it lies on
    QRect device;      // the part of the window on it, in screen device pixels
    qreal scale = 1.0; // the monitor's
};

// The pieces of a window whose client area is `area`: one for each monitor
// it overlaps, in the monitors' order. Where no monitor shows a part of the
// area (a gap between monitors of different sizes) no piece covers it.
std::vector<MonitorPiece> piecesOf(const QRect &area, const std::vector<ScaledMonitor> &monitors);

// A position in a piece's client area, in its logical units (as Qt reports
// the pointer there), as the screen's device pixel; and a device pixel as
// that position.
QPoint pieceToScreen(const MonitorPiece &piece, QPointF local);
QPointF screenToPiece(const MonitorPiece &piece, QPoint device);

// The whole window the pieces show: the screen's device pixel at its client
// corner, and its own scale (it lies on one screen as far as Qt knows).
struct WholeWindow {
    QPoint origin;
    qreal scale = 1.0;
};

// A position in a piece's client area (its logical units) in the whole
// window's client area (the whole window's logical units).
QPointF pieceToWhole(const MonitorPiece &piece, QPointF local, const WholeWindow &whole);
// The piece's device pixels, from its client corner, that show the whole
// window's logical rectangle `r`; empty where `r` lies off the piece.
QRect pieceDevicePixels(const MonitorPiece &piece, const QRect &r, const WholeWindow &whole);
// The whole window's logical rectangle that holds `device`, pixels of the
// piece counted from its client corner: what to paint for them.
QRect wholeRectOf(const MonitorPiece &piece, const QRect &device, const WholeWindow &whole);

// The piece that shows the device pixel `p`; the nearest one where none
// does (the pointer in a gap). -1 without pieces.
int pieceAt(const std::vector<MonitorPiece> &pieces, QPoint p);

// Which of `monitors` holds `p`; the nearest one where none does. -1
// without monitors.
int monitorAt(const std::vector<QRect> &monitors, QPoint p);

// Where a window whose outer frame is `frame` is to show: where it is while
// some of it lies on one of `monitors`; else wholly on the monitor nearest
// its centre (from its top left corner where it is the larger), as on a
// monitor that went away while the window was hidden. Where it is without
// monitors.
QPoint ontoMonitors(const QRect &frame, const std::vector<QRect> &monitors);

} // namespace qorv::platform
