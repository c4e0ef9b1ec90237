#pragma once
// The colour value used throughout: red in bits 0-7, green in 8-15, blue in
// 16-23, top byte 0 for any colour read from a pixel. Its hexadecimal text,
// taken as one number, therefore reads blue, green, red.
#include <QColor>
#include <cstdint>

namespace qorv {

using 颜色值 = std::uint32_t;

constexpr 颜色值 颜色(int red, int green, int blue)
{
    return static_cast<颜色值>(red & 0xff) | static_cast<颜色值>(green & 0xff) << 8
        | static_cast<颜色值>(blue & 0xff) << 16;
}

inline 颜色值 颜色(QRgb rgb)
{
    return 颜色(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

inline QColor 转QColor(颜色值 c)
{
    return QColor(int(c & 0xff), int(c >> 8 & 0xff), int(c >> 16 & 0xff));
}

} // namespace qorv
