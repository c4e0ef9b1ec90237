/*
 * Lists the rectangles a click could take, topmost first with the monitor last, steps an index
 * through such a list and tells clicks from drags, keeping no state.
 */
#include "capture/window_pick.h"

#include "picker/placement.h"

#include <algorithm>

namespace qorv {

std::vector<QRect> 指针下的区域(const std::vector<QRect> &窗口, const std::vector<QRect> &监视器, QPoint 指针,
                          const QRect &桌面)
{
    std::vector<QRect> 区域;
    for (const QRect &w : 窗口) {
        const QRect 可见 = w.intersected(桌面);
        if (可见.contains(指针))
            区域.push_back(可见);
    }
    QRect 屏 = 指针所在监视器(监视器, 指针).intersected(桌面);
    if (屏.isEmpty())
        屏 = 桌面;
    // A window that fills its monitor exactly would offer the same rectangle
    // twice.
    if (区域.empty() || 区域.back() != 屏)
        区域.push_back(屏);
    return 区域;
}

int 换层(int 当前, int 步, int 层数, bool 循环)
{
    if (层数 <= 0)
        return 0;
    // In C++ the remainder of a negative number is negative: from 0 with step -1 and 3 layers, -1
    // + 3 gives 2, the last layer.
    if (循环)
        return ((当前 + 步) % 层数 + 层数) % 层数;
    return std::clamp(当前 + 步, 0, 层数 - 1);
}

bool 是点击(QPoint 按下, QPoint 放开)
{
    const QPoint d = 放开 - 按下;
    return d.x() * d.x() + d.y() * d.y() < 3 * 3;
}

} // namespace qorv
