/*
 * Finds the monitor nearest the pointer by squared distance, then turns a placement name into the
 * frame's top-left corner on that monitor.
 */
#include "picker/placement.h"

#include "picker/pick_mode.h"

#include <cmath>
#include <limits>

namespace qorv {
namespace {

// Squared distance from a point to a rectangle (0 inside it).
qint64 距离平方(const QRect &r, QPoint p)
{
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

} // namespace

QRect 指针所在监视器(const std::vector<QRect> &监视器, QPoint 指针)
{
    QRect best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QRect &m : 监视器) {
        const qint64 d = 距离平方(m, 指针);
        // The strict comparison lets the first listed monitor win a tie; an empty list yields a
        // null QRect.
        if (d < bestDistance) {
            best = m;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<QPoint> 放置位置(const QString &位置, QSize 窗口大小, const QRect &监视器)
{
    if (位置 == 左上)
        return 监视器.topLeft();
    if (位置 == 右上)
        return QPoint(监视器.x() + 监视器.width() - 窗口大小.width(), 监视器.y());
    // On a monitor 1920 wide, a window 301 wide is offset by 809 (from 809.5), one 1923 wide by -1
    // (from -1.5).
    if (位置 == 居中)
        return QPoint(监视器.x() + int(std::trunc((监视器.width() - 窗口大小.width()) / 2.0)),
                      监视器.y() + int(std::trunc((监视器.height() - 窗口大小.height()) / 2.0)));
    return std::nullopt;
}

} // namespace qorv
