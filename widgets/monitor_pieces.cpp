/*
 * Splits a window's area among monitors and converts points and rectangles between a piece's
 * logical units, the whole window's logical units and the screen's device pixels. Conversions
 * between piece and whole window pass through device pixels, since the two may have different
 * scales. The functions keep no state, so a piece and its WholeWindow must describe the same
 * placement.
 */
#include "widgets/monitor_pieces.h"

#include <algorithm>
#include <limits>

namespace qorv::platform {

std::vector<MonitorPiece> piecesOf(const QRect &area, const std::vector<ScaledMonitor> &monitors)
{
    std::vector<MonitorPiece> out;
    for (int i = 0; i < int(monitors.size()); ++i) {
        const ScaledMonitor &m = monitors[size_t(i)];
        const QRect part = area.intersected(m.device);
        if (part.isEmpty())
            continue;
        // `i` stays the index into `monitors` even when earlier ones were skipped, so it can
        // differ from the position in `out`. Later conversions divide by the scale, hence 1.0 for
        // zero or less.
        out.push_back({i, part, m.scale > 0 ? m.scale : 1.0});
    }
    return out;
}

QPoint pieceToScreen(const MonitorPiece &piece, QPointF local)
{
    // Qt hands over the device position divided by the scale; multiplying
    // back and rounding gives the device pixel again.
    return piece.device.topLeft() + (local * piece.scale).toPoint();
}

QPointF screenToPiece(const MonitorPiece &piece, QPoint device)
{
    return QPointF(device - piece.device.topLeft()) / piece.scale;
}

QPointF pieceToWhole(const MonitorPiece &piece, QPointF local, const WholeWindow &whole)
{
    return QPointF(pieceToScreen(piece, local) - whole.origin) / whole.scale;
}

QRect pieceDevicePixels(const MonitorPiece &piece, const QRect &r, const WholeWindow &whole)
{
    // Outward: a device pixel partly covered by `r` is painted by it too.
    const QRect device = QRectF(QPointF(r.topLeft()) * whole.scale, QSizeF(r.size()) * whole.scale).toAlignedRect();
    const QPoint corner = piece.device.topLeft() - whole.origin;
    return device.translated(-corner).intersected(QRect(QPoint(0, 0), piece.device.size()));
}

QRect wholeRectOf(const MonitorPiece &piece, const QRect &device, const WholeWindow &whole)
{
    const QPoint corner = piece.device.topLeft() - whole.origin;
    // Rounds outward, so converting there and back can grow a rectangle: at scale 1.5, device
    // pixels 1921 to 1922 give logical 1280 to 1281.
    return QRectF(QPointF(device.topLeft() + corner) / whole.scale, QSizeF(device.size()) / whole.scale)
        .toAlignedRect();
}

int monitorAt(const std::vector<QRect> &monitors, QPoint p)
{
    int best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < int(monitors.size()); ++i) {
        const QRect &r = monitors[size_t(i)];
        // right() is the last column inside, so a point on it has distance 0.
        const qint64 dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
        const qint64 dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
        const qint64 d = dx * dx + dy * dy;
        // Strictly less: on a tie the earlier monitor wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int pieceAt(const std::vector<MonitorPiece> &pieces, QPoint p)
{
    std::vector<QRect> shown;
    for (const MonitorPiece &piece : pieces)
        shown.push_back(piece.device);
    // `shown` follows the order of `pieces`, so the index fits both.
    return monitorAt(shown, p);
}

QPoint ontoMonitors(const QRect &frame, const std::vector<QRect> &monitors)
{
    if (std::any_of(monitors.begin(), monitors.end(), [&](const QRect &m) { return m.intersects(frame); }))
        return frame.topLeft();
    const int i = monitorAt(monitors, frame.center());
    if (i < 0)
        return frame.topLeft();
    const QRect &m = monitors[size_t(i)];
    // Right and bottom first, so that a window larger than the monitor
    // keeps its top left corner on it.
    const int x = qMax(m.left(), qMin(frame.left(), m.right() + 1 - frame.width()));
    // With rows 0 to 1079, a frame at 1500 of height 300 moves to 780; of height 1200, to 0.
    const int y = qMax(m.top(), qMin(frame.top(), m.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

} // namespace qorv::platform
