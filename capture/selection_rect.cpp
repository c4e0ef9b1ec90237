#include "capture/selection_rect.h"

namespace qorv {

选区变化 拖动选区(QPoint 起点, QPoint 指针)
{
    const int sx = 起点.x(), sy = 起点.y(), cx = 指针.x(), cy = 指针.y();
    using enum 选区属性;
    // Going right and down the position is set before the size; every other
    // way the vertical edge comes first. Both end at the same rectangle.
    if (sx < cx && sy < cy)
        return {{{{左, sx}, {顶, sy}, {宽, cx - sx}, {高, cy - sy}}}, 4};
    if (cx < sx && sy < cy)
        return {{{{顶, sy}, {左, cx}, {高, cy - sy}, {宽, sx - cx}}}, 4};
    if (sx < cx && cy < sy)
        return {{{{顶, cy}, {左, sx}, {高, sy - cy}, {宽, cx - sx}}}, 4};
    if (cx < sx && cy < sy)
        return {{{{顶, cy}, {左, cx}, {高, sy - cy}, {宽, sx - cx}}}, 4};
    return {};
}

} // namespace qorv
