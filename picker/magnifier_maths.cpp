/*
 * Holds the magnifier's geometry and the colour texts as plain calculations with no state. The
 * offset says where the enlarged screen's origin lands on the canvas, and the visible region
 * inverts that mapping to find which screen pixels to grab. Colours carry red in the low byte and
 * blue in the high one.
 */
#include "picker/magnifier_maths.h"

#include <cctype>
#include <cmath>

namespace qorv {
namespace {

int 截断(double v)
{
    return static_cast<int>(std::trunc(v));
}

// Division rounding toward negative infinity: the block a canvas column left
// of the picture's origin falls into is the one before, not block 0.
int 向下整除(int a, int b)
{
    // C++ division truncates toward zero: -7 / 5 gives -1, corrected here to -2, while -10 / 5 is
    // exact and stays -2.
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

QPoint 放大图偏移(QPoint 指针, QSize 画板, int 倍数)
{
    // With the pointer at 100, a canvas 200 wide and a factor of 5, this is -500 + 100 = -400, so
    // the pointer's pixel covers columns 100 to 104, starting at the sampled one.
    return {截断(0.0 - double(指针.x()) * 倍数 + 画板.width() / 2.0),
            截断(0.0 - double(指针.y()) * 倍数 + 画板.height() / 2.0)};
}

QSize 放大图大小(QSize 屏幕, int 倍数)
{
    return {截断(double(屏幕.width()) * 倍数), 截断(double(屏幕.height()) * 倍数)};
}

QRect 可见屏幕区域(QPoint 偏移, QSize 画板, QRect 屏幕, int 倍数)
{
    if (倍数 <= 0 || 画板.isEmpty() || 屏幕.isEmpty())
        return {};
    // Canvas column c shows screen column floor((c - left) / 倍数).
    const QRect 够得着(QPoint(向下整除(0 - 偏移.x(), 倍数), 向下整除(0 - 偏移.y(), 倍数)),
                      QPoint(向下整除(画板.width() - 1 - 偏移.x(), 倍数),
                             向下整除(画板.height() - 1 - 偏移.y(), 倍数)));
    // The corners are inclusive. An offset of -400 on 200 columns at factor 5 reaches screen
    // columns 80 to 119; near an edge the part beyond the desktop is cut off.
    return 够得着.intersected(屏幕);
}

QPoint 取色点(QSize 画板)
{
    return {截断(画板.width() / 2.0), 截断(画板.height() / 2.0)};
}

颜色分量 拆分颜色(颜色值 c)
{
    const qint64 C = c;
    颜色分量 s;
    s.蓝 = static_cast<qint64>(std::trunc(double(C) / 65536.0));
    s.绿 = static_cast<qint64>(std::trunc(double(C - s.蓝 * 65536) / 256.0));
    s.红 = C - s.蓝 * 65536 - s.绿 * 256;
    return s;
}

QString 颜色值文本(颜色值 c)
{
    // Leading zeros are dropped, so pure red, 0x0000FF, reads "#FF"; the parser below therefore
    // accepts one to six digits.
    return QLatin1Char('#') + QString::number(c, 16).toUpper();
}

std::optional<颜色值> 读颜色值文本(const QString &文本)
{
    if (!文本.startsWith(QLatin1Char('#')) || 文本.size() < 2 || 文本.size() > 7)
        return std::nullopt;
    const QStringView 数字 = QStringView(文本).mid(1);
    // Non-ASCII characters become 0, which is no hex digit and stays within isxdigit's range.
    // Signs and spaces are refused here too.
    for (QChar ch : 数字)
        if (!std::isxdigit(static_cast<unsigned char>(ch.unicode() < 128 ? ch.unicode() : 0)))
            return std::nullopt;
    bool ok = false;
    const uint c = 数字.toUInt(&ok, 16);
    if (!ok || c > 0xFFFFFF)
        return std::nullopt;
    return 颜色值(c);
}

QString 网页颜色文本(颜色值 c)
{
    // Each byte is padded to two digits and red is written first, so 0x0000FF becomes "#FF0000".
    const auto 两位 = [](颜色值 byte) { return QStringLiteral("%1").arg(byte & 0xff, 2, 16, QLatin1Char('0')); };
    return (QLatin1Char('#') + 两位(c) + 两位(c >> 8) + 两位(c >> 16)).toUpper();
}

QString 坐标标题(QPoint 指针)
{
    return QStringLiteral("X:%1 Y:%2").arg(指针.x()).arg(指针.y());
}

} // namespace qorv
