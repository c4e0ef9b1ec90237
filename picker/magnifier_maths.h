#pragma once
// The arithmetic of the magnifier: where the enlarged screen lands on the
// canvas, which screen pixels can reach the canvas at all, where the colour is
// read, and how the colour value is written out. Fractions are computed in
// double precision and truncated toward zero, never rounded.
#include "shared/colour.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace qorv {

// Top-left corner of the whole screen, enlarged `倍数` times, on a canvas of
// size `画板`, placed so that the screen pixel `指针` lands on the canvas centre.
QPoint 放大图偏移(QPoint 指针, QSize 画板, int 倍数);

// Size of the whole screen enlarged `倍数` times.
QSize 放大图大小(QSize 屏幕, int 倍数);

// The screen pixels whose enlarged blocks overlap the canvas when the enlarged
// screen sits at `偏移`, clipped to the screen. Drawing just these at
// 偏移 + 倍数 × their position gives the canvas exactly what the enlarged whole
// screen would. Empty when nothing of the screen reaches the canvas.
QRect 可见屏幕区域(QPoint 偏移, QSize 画板, QRect 屏幕, int 倍数);

// The canvas pixel the colour is read from (and the crosshair passes through).
QPoint 取色点(QSize 画板);

struct 颜色分量 {
    qint64 红 = 0;
    qint64 绿 = 0;
    qint64 蓝 = 0;
    bool operator==(const 颜色分量 &) const = default;
};

// Red, green and blue of a colour value by division, so that a value with a
// top byte (never read from a pixel) still splits the way it displays.
颜色分量 拆分颜色(颜色值 c);

// "#" and the colour value as one hexadecimal number: upper-case digits, no
// leading zeros. Blue is the high byte, so red reads "#FF".
QString 颜色值文本(颜色值 c);

// The colour value back from its text "#" + hexadecimal; nothing for any
// other text, or a number past 0xFFFFFF.
std::optional<颜色值> 读颜色值文本(const QString &文本);

// The colour as a web colour "#RRGGBB": red first, six upper-case digits.
QString 网页颜色文本(颜色值 c);

// "X:<x> Y:<y>" in plain decimal.
QString 坐标标题(QPoint 指针);

} // namespace qorv
