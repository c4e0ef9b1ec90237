// The shapes the renderer draws and the hit test measures against.
#include "capture/mark_shapes.h"

#include <QLineF>

#include <algorithm>

namespace qorv::marks {

QRectF outlineRect(const Mark &m)
{
    const QRect s = span(m);
    return QRectF(centreOf(s.topLeft()), centreOf(s.bottomRight()));
}

QRectF filledRect(const Mark &m) { return QRectF(span(m)); }

QPolygonF arrowOutline(const Mark &m)
{
    const QPointF tail = centreOf(m.from), tip = centreOf(m.to);
    const double length = QLineF(tail, tip).length();
    if (length == 0)
        return {};
    // The head grows with the width but never takes more than a quarter of
    // a short arrow; it is as wide at its base as it is long, and the shaft
    // thins with it so that the head still stands out.
    const double headLength = std::min(3.0 * strokeWidth(m) + 6.0 * m.scale, length / 4);
    const double shaft = std::min(double(strokeWidth(m)), headLength / 2) / 2, head = headLength / 2;
    const QPointF along = (tip - tail) / length, across(-along.y(), along.x());
    const QPointF base = tip - along * headLength;
    return QPolygonF({tail + across * shaft, base + across * shaft, base + across * head, tip,
                      base - across * head, base - across * shaft, tail - across * shaft});
}

QPolygonF strokePoints(const Mark &m)
{
    QPolygonF points;
    points.reserve(qsizetype(m.path.size()));
    for (QPoint p : m.path)
        points << centreOf(p);
    return points;
}

QColor markerColour(const Mark &m)
{
    QColor c = m.style.colour;
    c.setAlphaF(c.alphaF() * 0.4f);
    return c;
}

} // namespace qorv::marks
