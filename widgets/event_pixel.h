#pragma once
// The device pixel a pointer event happened on, from the event itself.
#include <QPoint>
#include <QSinglePointEvent>
#include <QWidget>

#include <cmath>

namespace qorv::platform {

// In device pixels of the client area of `receiver`'s window. Qt hands a
// widget its position rounded to whole logical units, a device pixel off at
// a scale factor. The event's position in the window keeps the fraction of
// the system's device position divided by the scale, but Qt keeps it with
// the pointer rather than with the event: a pointer event made after this
// one (an enter or leave Qt synthesises, a move handled meanwhile) changes
// it. It refines the rounded position only where it lies within that
// position's rounding, and is never taken from the pointer as it is now.
inline QPoint eventPixel(const QSinglePointEvent &event, const QWidget &receiver, qreal scale)
{
    const QPointF rounded = receiver.mapTo(receiver.window(), event.position());
    const QPointF exact = event.scenePosition();
    constexpr qreal half = 0.5 + 1.0 / 1024;
    const bool refines = std::abs(exact.x() - rounded.x()) <= half && std::abs(exact.y() - rounded.y()) <= half;
    // Multiplied back, the position divided by the scale is the device
    // position again, give or take the division's rounding, which the small
    // allowance absorbs before the pixel the pointer lies on is taken.
    const QPointF device = (refines ? exact : rounded) * scale;
    constexpr qreal slack = 1.0 / 1024;
    return QPoint(int(std::floor(device.x() + slack)), int(std::floor(device.y() + slack)));
}

} // namespace qorv::platform
