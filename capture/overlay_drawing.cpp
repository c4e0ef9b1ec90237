/*
 * Paints the magnifier and the handle into fresh images and works out label places, cursor shapes
 * and sizes. The magnifier is built in layers: enlarged pixels, crosshair, colour swatch, text
 * lines, then the outer frame. Its text comes from the readout function, which can also be called
 * alone. No state is kept between calls, so they need no order.
 */
#include "capture/overlay_drawing.h"

#include "picker/magnifier.h"
#include "picker/magnifier_maths.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qorv {
namespace {

constexpr int 边框 = 1;
constexpr int 行高 = 15;
constexpr int 文字行数 = 3;
constexpr int 文字区高 = 行高 * 文字行数 + 6;

QFont 读数字体()
{
    QFont f;
    f.setPixelSize(12);
    f.setStyleHint(QFont::Monospace);
    return f;
}

} // namespace

QSize 放大镜大小()
{
    // With a 152 by 104 enlarged area this gives 154 by 157: 104 + 51 for the text + 2 for the
    // borders.
    return {放大区大小.width() + 2 * 边框, 放大区大小.height() + 文字区高 + 2 * 边框};
}

QImage 放大镜图(const QImage &冻结, QPoint 指针, QPoint 原点)
{
    QImage 图(放大镜大小(), QImage::Format_RGB32);
    图.fill(QColor(40, 40, 40));
    QPainter p(&图);
    // The picker's arithmetic: the same offset, the same few source pixels,
    // the same pixel under the crosshair.
    const QPoint 偏移 = 放大图偏移(指针, 放大区大小, 放大镜倍数);
    const QRect 区域 = 可见屏幕区域(偏移, 放大区大小, 冻结.rect(), 放大镜倍数);
    const QRect 放大区(QPoint(边框, 边框), 放大区大小);
    p.fillRect(放大区, Qt::black);
    if (!区域.isEmpty()) {
        // Source pixels cut by the area's edge are still drawn as whole blocks; the clip keeps
        // them off the border and the text.
        p.setClipRect(放大区);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(放大区.topLeft() + 偏移 + 区域.topLeft() * 放大镜倍数, 区域.size() * 放大镜倍数), 冻结,
                    区域);
        p.setClipping(false);
    }
    const QPoint 中 = 放大区.topLeft() + 取色点(放大区大小);
    p.setPen(QPen(转QColor(十字线颜色), 1));
    p.drawLine(中.x(), 放大区.top(), 中.x(), 放大区.bottom());
    p.drawLine(放大区.left(), 中.y(), 放大区.right(), 中.y());

    // QImage::pixel() has no defined result outside the image, so the colour is read only after
    // this check.
    const bool 在图上 = 冻结.valid(指针);
    const 颜色值 C = 在图上 ? 颜色(冻结.pixel(指针)) : 0;
    const int 文字顶 = 放大区.bottom() + 1 + 3;
    const QRect 色块(图.width() - 边框 - 4 - 行高 * 2, 文字顶 + 行高 / 2, 行高 * 2, 行高 * 2);
    p.fillRect(色块, 转QColor(C));
    p.setPen(QColor(220, 220, 220));
    p.drawRect(色块.adjusted(0, 0, -1, -1));
    p.setFont(读数字体());
    const QStringList 行 = 放大镜读数(冻结, 指针, 原点);
    for (int i = 0; i < 行.size(); ++i)
        p.drawText(QRect(边框 + 5, 文字顶 + i * 行高, 色块.left() - 边框 - 8, 行高), Qt::AlignLeft | Qt::AlignVCenter,
                   行[i]);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(图.rect().adjusted(0, 0, -1, -1));
    return 图;
}

QStringList 放大镜读数(const QImage &冻结, QPoint 指针, QPoint 原点)
{
    // Still three entries, so the position keeps its row.
    if (!冻结.valid(指针))
        return {坐标标题(指针 + 原点), QString(), QString()};
    // Not the picker's value, whose digits run blue first: whoever knows web
    // colours would read red as blue there.
    const QRgb C = 冻结.pixel(指针);
    return {坐标标题(指针 + 原点), 网页颜色文本(颜色(C)),
            QStringLiteral("%1, %2, %3").arg(qRed(C)).arg(qGreen(C)).arg(qBlue(C))};
}

QPoint 放大镜位置(QPoint 指针, QSize 大小, const QRect &区域)
{
    const auto 一轴 = [](int 指, int 长, int 起, int 止) {
        int v = 指 + 放大镜间距;
        // With an end of 1920, a length of 154 and the pointer at 1800, 1820 + 154 passes the end,
        // so the result is 1800 - 20 - 154 = 1626.
        if (v + 长 > 止)
            v = 指 - 放大镜间距 - 长;
        // std::clamp needs an upper bound no lower than the lower one; the max ensures it, and an
        // oversized magnifier starts at the area's start.
        return std::clamp(v, 起, std::max(起, 止 - 长));
    };
    // QRect::right() is left + width - 1, so the exclusive end is summed by hand.
    return {一轴(指针.x(), 大小.width(), 区域.left(), 区域.left() + 区域.width()),
            一轴(指针.y(), 大小.height(), 区域.top(), 区域.top() + 区域.height())};
}

QString 尺寸文本(QSize 大小)
{
    return QStringLiteral("%1 × %2").arg(大小.width()).arg(大小.height());
}

QPoint 尺寸标签位置(const QRect &选区, QSize 标签, const QRect &桌面, int 间隙)
{
    int y = 选区.top() - 间隙 - 标签.height();
    if (y < 桌面.top())
        y = 选区.top() + 间隙;
    const int x = std::clamp(选区.left(), 桌面.left(), std::max(桌面.left(), 桌面.left() + 桌面.width() - 标签.width()));
    return {x, y};
}

Qt::CursorShape 部位光标(选区部位 部位)
{
    switch (部位) {
    case 选区部位::左上:
    case 选区部位::右下: return Qt::SizeFDiagCursor;
    case 选区部位::右上:
    case 选区部位::左下: return Qt::SizeBDiagCursor;
    case 选区部位::左:
    case 选区部位::右: return Qt::SizeHorCursor;
    case 选区部位::上:
    case 选区部位::下: return Qt::SizeVerCursor;
    case 选区部位::内部: return Qt::SizeAllCursor;
    case 选区部位::无: break;
    }
    return Qt::ArrowCursor;
}

int 手柄边长(double 缩放)
{
    // Odd, so that the square has a middle pixel on the edge it sits on.
    const int n = int(std::lround(7 * std::max(1.0, 缩放)));
    // At scale 1.25, 8.75 rounds to 9 and stays; at 2, 14 becomes 15.
    return n % 2 ? n : n + 1;
}

QImage 手柄图(int 边长)
{
    QImage 图(边长, 边长, QImage::Format_RGB32);
    图.fill(QColor(30, 30, 30));
    QPainter p(&图);
    p.fillRect(QRect(1, 1, 边长 - 2, 边长 - 2), Qt::white);
    return 图;
}

} // namespace qorv
