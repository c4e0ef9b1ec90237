#pragma once
// The magnifier tick: twenty times a second while picking, the screen around
// the pointer is drawn enlarged on 画板_大图 and the colour under the pointer
// is shown in the title, the four edit boxes and the swatch.
#include "shared/colour.h"

#include <QPoint>

class QLabel;

namespace qorv::platform {
class Canvas;
class ScreenSource;
} // namespace qorv::platform

namespace qorv {
struct 程序值;
struct 取色控件;

// Draws the screen around `指针`, enlarged `倍数` times, on the canvas so
// that the pointer's pixel lands on the canvas centre. Only the screen pixels
// that reach the canvas are grabbed; canvas pixels the enlarged screen does
// not cover keep what they showed.
void 画放大图(platform::Canvas &画板, const platform::ScreenSource &屏幕, QPoint 指针, int 倍数);

// The same picture the plain way: the whole screen grabbed and drawn enlarged,
// left to the canvas to clip. Tests hold 画放大图 to it pixel for pixel and
// the benchmark measures against it; the tick never uses it.
void 画放大图_整屏(platform::Canvas &画板, const platform::ScreenSource &屏幕, QPoint 指针, int 倍数);

using 放大图画法 = void (*)(platform::Canvas &, const platform::ScreenSource &, QPoint, int);

// The tick event of 时钟_取色.
void 时钟_取色周期(程序值 &值, const platform::ScreenSource &屏幕, 取色控件 &c,
                   放大图画法 画法 = 画放大图);

// The crosshair's pen colour and line style.
inline constexpr 颜色值 十字线颜色 = 0x808080;

// A label's background colour, whatever look the skin gives labels.
void 设置标签背景色(QLabel &标签, 颜色值 c);

} // namespace qorv
