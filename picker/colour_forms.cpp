/*
 * Turns a colour whose low byte is red into the web, RGB, HSL and HSV texts, and keeps the short
 * list of recent colours. One analysis supplies hue, maximum, minimum and their difference to both
 * HSL and HSV, and rounding waits until the text is built.
 */
#include "picker/colour_forms.h"

#include "picker/magnifier_maths.h"

#include <algorithm>
#include <cmath>

namespace qorv {
namespace {

struct 色相饱和 {
    double 色相; // degrees, 0 <= h < 360
    double 最大, 最小, 差;
};

色相饱和 分析(颜色值 c)
{
    const double r = (c & 0xff) / 255.0, g = (c >> 8 & 0xff) / 255.0, b = (c >> 16 & 0xff) / 255.0;
    const double 最大 = std::max({r, g, b}), 最小 = std::min({r, g, b}), 差 = 最大 - 最小;
    double h = 0; // a grey has no hue: 0, as CSS writes it
    if (差 > 0) {
        // Comparing doubles exactly works because the maximum is a copy of one channel. Adding 6
        // keeps the red sector positive: magenta gives (0 - 1) / 1 + 6 = 5, hence 300 degrees.
        if (最大 == r)
            h = 60 * std::fmod((g - b) / 差 + 6, 6);
        else if (最大 == g)
            h = 60 * ((b - r) / 差 + 2);
        else
            h = 60 * ((r - g) / 差 + 4);
    }
    return {h, 最大, 最小, 差};
}

int 整数(double v) { return int(std::lround(v)); }

// A hue that rounds up to 360 is the same as 0.
int 度(double h) { return 整数(h) % 360; }

} // namespace

QList<QString> 颜色形式(颜色值 c)
{
    const int r = c & 0xff, g = c >> 8 & 0xff, b = c >> 16 & 0xff;
    const 色相饱和 a = 分析(c);
    const double 亮度 = (a.最大 + a.最小) / 2;
    // Black and white would make this divisor 0, but their difference is 0 too, so the test
    // catches them.
    const double hsl饱和 = a.差 == 0 ? 0 : a.差 / (1 - std::abs(2 * 亮度 - 1));
    const double hsv饱和 = a.最大 == 0 ? 0 : a.差 / a.最大;
    return {
        网页颜色文本(c),
        QStringLiteral("rgb(%1, %2, %3)").arg(r).arg(g).arg(b),
        QStringLiteral("hsl(%1, %2%, %3%)").arg(度(a.色相)).arg(整数(hsl饱和 * 100)).arg(整数(亮度 * 100)),
        QStringLiteral("%1°, %2%, %3%").arg(度(a.色相)).arg(整数(hsv饱和 * 100)).arg(整数(a.最大 * 100)),
    };
}

void 最近颜色::记下(颜色值 c)
{
    // Removing the colour first keeps the list free of duplicates and means it grows by at most
    // one, so a single pop restores the limit.
    列表_.erase(std::remove(列表_.begin(), 列表_.end(), c), 列表_.end());
    列表_.push_front(c);
    if (int(列表_.size()) > 上限)
        列表_.pop_back();
}

} // namespace qorv
