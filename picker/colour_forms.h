#pragma once
// The colour the picker shows in the forms designers paste, and the colours
// copied during this run.
#include "shared/colour.h"

#include <QList>
#include <QString>

#include <deque>

namespace qorv {

// "#RRGGBB", "rgb(r, g, b)", "hsl(h, s%, l%)" and HSV as "h°, s%, v%": hue
// 0-359, the others 0-100, each rounded to the nearest whole number as CSS
// serialises them.
QList<QString> 颜色形式(颜色值 c);

// The last colours copied, newest first; a colour copied again moves to the
// front. Lives as long as the program and keeps nothing after it.
class 最近颜色
{
public:
    static constexpr int 上限 = 20;
    void 记下(颜色值 c);
    const std::deque<颜色值> &列表() const { return 列表_; }

private:
    std::deque<颜色值> 列表_;
};

} // namespace qorv
