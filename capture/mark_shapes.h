#pragma once
// The geometry the renderer draws, shared with the hit test and the bounds
// so that a click takes what the eye sees and a repaint covers every pixel a
// mark touched. A point of a mark stands for a pixel: it is drawn through
// that pixel's centre.
#include "capture/marks.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

namespace qorv::marks {

inline QPointF centreOf(QPoint p) { return QPointF(p) + QPointF(0.5, 0.5); }

// Rectangle and ellipse outlines run through the centres of the span's outer
// pixels; filled ones cover the span's pixels exactly.
QRectF outlineRect(const Mark &m);
QRectF filledRect(const Mark &m);

// An arrow as one filled outline, shaft and head together: no seam where
// they meet, and filled shapes keep their pixels under a clip where Qt's
// fast path for wide lines does not. Empty for an arrow of no length.
QPolygonF arrowOutline(const Mark &m);

// Pen and marker: the stroke's points as drawn.
QPolygonF strokePoints(const Mark &m);

// The marker: the style's colour, translucent.
QColor markerColour(const Mark &m);

} // namespace qorv::marks
