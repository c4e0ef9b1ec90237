// Shaping a mark while it is drawn or corrected: moving it, Shift's
// constraint, the freehand stroke's smoothing, its handles.
#include "capture/marks.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace qorv::marks {
namespace {

bool hasCorners(Kind k) { return k == Kind::Rectangle || k == Kind::Ellipse || k == Kind::Mosaic || k == Kind::Blur; }

bool hasEnds(Kind k) { return k == Kind::Line || k == Kind::Arrow; }

// A drag that did not move along an axis still picks a side for the square.
int sign(int v) { return v < 0 ? -1 : 1; }

QPoint squared(QPoint from, QPoint to)
{
    const QPoint d = to - from;
    const int side = std::max(std::abs(d.x()), std::abs(d.y()));
    return from + QPoint(sign(d.x()) * side, sign(d.y()) * side);
}

QPoint snappedTo15Degrees(QPoint from, QPoint to)
{
    const QLineF drag(from, to);
    const double step = 15.0;
    const double angle = std::round(drag.angle() / step) * step;
    QLineF snapped = QLineF::fromPolar(drag.length(), angle).translated(from);
    return snapped.p2().toPoint();
}

std::vector<QPoint> withoutRepeats(const std::vector<QPoint> &points)
{
    std::vector<QPoint> kept;
    kept.reserve(points.size());
    for (QPoint p : points)
        if (kept.empty() || kept.back() != p)
            kept.push_back(p);
    return kept;
}

} // namespace

Mark moved(Mark m, QPoint delta)
{
    m.from += delta;
    m.to += delta;
    for (QPoint &p : m.path)
        p += delta;
    return m;
}

QPoint constrained(Kind kind, QPoint from, QPoint to)
{
    if (hasCorners(kind))
        return squared(from, to);
    if (hasEnds(kind))
        return snappedTo15Degrees(from, to);
    return to;
}

std::vector<QPoint> smoothed(const std::vector<QPoint> &raw)
{
    const std::vector<QPoint> points = withoutRepeats(raw);
    // A centred moving average of up to five points; near the ends the
    // window shrinks so that the stroke still starts and stops where the
    // pointer did.
    constexpr int reach = 2;
    const int n = int(points.size());
    std::vector<QPoint> out;
    out.reserve(points.size());
    for (int i = 0; i < n; ++i) {
        const int half = std::min({reach, i, n - 1 - i});
        QPointF sum;
        for (int j = i - half; j <= i + half; ++j)
            sum += QPointF(points[size_t(j)]);
        out.push_back((sum / (2 * half + 1)).toPoint());
    }
    return withoutRepeats(out);
}

std::vector<Handle> handles(const Mark &m)
{
    if (hasEnds(m.kind))
        return {{0, m.from}, {1, m.to}};
    if (!hasCorners(m.kind))
        return {};
    const QRect s = span(m);
    const int l = s.left(), t = s.top(), r = s.right(), b = s.bottom();
    const int cx = l + (s.width() - 1) / 2, cy = t + (s.height() - 1) / 2;
    return {{0, {l, t}}, {1, {cx, t}}, {2, {r, t}}, {3, {r, cy}},
            {4, {r, b}}, {5, {cx, b}}, {6, {l, b}}, {7, {l, cy}}};
}

Mark resized(Mark m, int index, QPoint p)
{
    if (hasEnds(m.kind)) {
        if (index == 0)
            m.from = p;
        else if (index == 1)
            m.to = p;
        return m;
    }
    if (!hasCorners(m.kind) || index < 0 || index > 7)
        return m;
    const QRect s = span(m);
    int l = s.left(), t = s.top(), r = s.right(), b = s.bottom();
    // Handles clockwise from the top-left: which edges each one holds.
    const bool holdsLeft = index == 0 || index == 6 || index == 7;
    const bool holdsRight = index >= 2 && index <= 4;
    const bool holdsTop = index <= 2;
    const bool holdsBottom = index >= 4 && index <= 6;
    if (holdsLeft)
        l = p.x();
    if (holdsRight)
        r = p.x();
    if (holdsTop)
        t = p.y();
    if (holdsBottom)
        b = p.y();
    m.from = QPoint(std::min(l, r), std::min(t, b));
    m.to = QPoint(std::max(l, r), std::max(t, b));
    return m;
}

} // namespace qorv::marks
