#pragma once
// Taking a window, or a monitor, whole with one click before any drag: what
// lies under the pointer, how Tab and the wheel step through it, and what
// counts as a click. Pure functions in the frozen desktop's device pixels.
#include <QPoint>
#include <QRect>

#include <vector>

namespace qorv {

// What a click would take with the pointer at `指针`: every window of
// `窗口` (topmost first) that holds the pointer, as much of it as lies on
// `桌面`, and last the monitor under the pointer. Windows wholly off the
// desktop count for nothing.
std::vector<QRect> 指针下的区域(const std::vector<QRect> &窗口, const std::vector<QRect> &监视器, QPoint 指针,
                          const QRect &桌面);

// One step `步` (+1: the next one beneath, -1: back up) from `当前` among
// `层数` layers. Tab goes round (`循环`): past the monitor to the topmost
// window again; the wheel stops at either end.
int 换层(int 当前, int 步, int 层数, bool 循环);

// A press and release less than 3 device pixels apart: a click, not a drag.
bool 是点击(QPoint 按下, QPoint 放开);

} // namespace qorv
