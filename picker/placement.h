#pragma once
// Where the three placements put a window on a desktop of one or several
// monitors, in device pixels. The rules:
// - the monitor is the one under the pointer (the nearest one when the
//   pointer is in a gap between monitors), so the window goes where the user
//   works and never into a gap or onto a monitor they are not looking at;
// - "左上" puts the outer frame into that monitor's top-left corner, "右上"
//   into its top-right corner (its right edge on the monitor's right edge),
//   "居中" centres it on that monitor, fractions truncated toward zero;
// - a window wider or taller than the monitor keeps these corners (its left
//   is then left of the monitor), as on a single screen.
// On one monitor these are exactly the single-screen placements.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace qorv {

// The monitor that placements refer to for a pointer at `指针`.
QRect 指针所在监视器(const std::vector<QRect> &监视器, QPoint 指针);

// The outer frame's new top-left corner, or nothing for an unknown placement.
std::optional<QPoint> 放置位置(const QString &位置, QSize 窗口大小, const QRect &监视器);

} // namespace qorv
