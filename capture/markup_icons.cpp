/*
 * Paints the capture bar's icons in code, on a 20 by 20 grid. Each public function picks shapes by
 * its argument and wraps them in a lambda, which one shared helper runs at once on a fresh
 * transparent pixmap. That helper sets the light round pen and no brush, so a lambda changes pen,
 * brush, font or transform only for its own icon and need not restore them.
 */
#include "capture/markup_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace qorv {
namespace {

// The grid's side in drawing units. The shapes' coordinates are literals between 0 and 20, so
// another value here would crop or pad them, not scale them.
constexpr int 边 = 20;
const QColor 笔色(0xF0, 0xF0, 0xF0);

// Drawn at twice the size so that it stays sharp on a 200% screen.
QIcon 画(const std::function<void(QPainter &)> &draw)
{
    QPixmap pm(边 * 2, 边 * 2);
    // Set before the painter opens, so that it works in units of two pixels: the 40 pixel picture
    // is addressed as 0 to 20.
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(笔色, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(p);
    return QIcon(pm);
}

// The head's two back corners lie 6 units from the tip, 0.5 radians either side of the shaft. From
// (4, 16) to (16, 4) the angle is -45 degrees, which puts them near (14.3, 9.8) and (10.2, 5.7).
void 箭头(QPainter &p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(to - QPointF(std::cos(a - 0.5), std::sin(a - 0.5)) * 6);
    head.lineTo(to - QPointF(std::cos(a + 0.5), std::sin(a + 0.5)) * 6);
    head.closeSubpath();
    p.fillPath(head, 笔色);
}

void 文字(QPainter &p, const QString &text, int px)
{
    QFont f = p.font();
    f.setPixelSize(px);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 边, 边), Qt::AlignCenter, text);
}

} // namespace

// The numbers follow the order of `marks::Kind`, 0 for Rectangle to 9 for Blur, so a change to
// that enum must be made here too. Any other number gets the pointer.
QIcon 工具图标(int 工具)
{
    return 画([工具](QPainter &p) {
        switch (工具) {
        case 0: p.drawRect(QRectF(3.5, 5.5, 13, 9)); break;
        case 1: p.drawEllipse(QRectF(3, 5, 14, 10)); break;
        case 2: 箭头(p, {4, 16}, {16, 4}); break;
        case 3: p.drawLine(QPointF(4, 16), QPointF(16, 4)); break;
        case 4: {
            QPainterPath s(QPointF(3, 14));
            s.cubicTo(7, 4, 11, 18, 17, 6);
            p.drawPath(s);
            break;
        }
        case 5:
            // Flat ends keep the band between 3 and 17; round ones would add 2.5 units on each
            // side.
            p.setPen(QPen(QColor(0xFF, 0xD0, 0x40, 200), 5, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(3, 12), QPointF(17, 12));
            break;
        case 6: 文字(p, QStringLiteral("T"), 15); break;
        case 7:
            p.drawEllipse(QRectF(3, 3, 14, 14));
            文字(p, QStringLiteral("1"), 10);
            break;
        case 8:
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    p.fillRect(QRectF(4 + x * 4, 4 + y * 4, 4, 4), (x + y) % 2 ? 笔色 : QColor(0x80, 0x80, 0x80));
            break;
        case 9: {
            // The gradient's radius equals the circle's, so the colour has faded out at the rim.
            QRadialGradient g(QPointF(10, 10), 8);
            g.setColorAt(0, 笔色);
            g.setColorAt(1, Qt::transparent);
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(QRectF(2, 2, 16, 16));
            break;
        }
        default: { // select: a pointer arrow
            QPainterPath a;
            a.moveTo(5, 3);
            a.lineTo(5, 16);
            a.lineTo(8.5, 12.5);
            a.lineTo(11, 17.5);
            a.lineTo(13, 16.5);
            a.lineTo(10.5, 11.5);
            a.lineTo(15, 11.5);
            a.closeSubpath();
            p.drawPath(a);
            break;
        }
        }
    });
}

QIcon 动作图标(图标 which)
{
    return 画([which](QPainter &p) {
        switch (which) {
        case 图标::撤销:
        case 图标::重做: {
            if (which == 图标::重做) {
                // Mirrors the undo arrow: x becomes 20 - x, so the tip at 3 lands on 17. Scaling
                // before translating would push it off the picture.
                p.translate(边, 0);
                p.scale(-1, 1);
            }
            QPainterPath s(QPointF(6, 8));
            s.cubicTo(12, 2, 19, 8, 15, 15);
            p.drawPath(s);
            QPainterPath head;
            head.moveTo(3, 8);
            head.lineTo(8, 4);
            head.lineTo(8, 12);
            head.closeSubpath();
            p.fillPath(head, 笔色);
            break;
        }
        case 图标::钉住:
            p.drawEllipse(QRectF(6, 3, 8, 8));
            p.drawLine(QPointF(10, 11), QPointF(10, 17));
            break;
        case 图标::复制:
            p.drawRect(QRectF(3.5, 6.5, 9, 10));
            p.drawRect(QRectF(7.5, 3.5, 9, 10));
            break;
        case 图标::保存:
            p.drawLine(QPointF(10, 3), QPointF(10, 13));
            p.drawLine(QPointF(6, 9), QPointF(10, 13));
            p.drawLine(QPointF(14, 9), QPointF(10, 13));
            p.drawLine(QPointF(4, 16.5), QPointF(16, 16.5));
            break;
        case 图标::取消:
            p.drawLine(QPointF(5, 5), QPointF(15, 15));
            p.drawLine(QPointF(15, 5), QPointF(5, 15));
            break;
        case 图标::填充:
            p.setBrush(笔色);
            p.drawRect(QRectF(4.5, 5.5, 11, 9));
            break;
        case 图标::识别文字:
            // A frame's corners around a T: the text inside the selection.
            for (const QPointF &c : {QPointF(3, 3), QPointF(17, 3), QPointF(17, 17), QPointF(3, 17)}) {
                // Both arms point inwards: the corner (17, 3) gets lines to (13, 3) and (17, 7).
                const double dx = c.x() < 10 ? 4 : -4, dy = c.y() < 10 ? 4 : -4;
                p.drawLine(c, c + QPointF(dx, 0));
                p.drawLine(c, c + QPointF(0, dy));
            }
            p.drawLine(QPointF(6.5, 6.5), QPointF(13.5, 6.5));
            p.drawLine(QPointF(10, 6.5), QPointF(10, 14));
            break;
        }
    });
}

QIcon 颜色图标(const QColor &c)
{
    return 画([c](QPainter &p) {
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
        p.setBrush(c);
        p.drawRect(QRectF(4.5, 4.5, 11, 11));
    });
}

// For 0, 1 and 2 the letter is 9, 13 and 17 units high, the dot 3, 6 and 9 across.
QIcon 粗细图标(int 粗细, bool 文字体)
{
    return 画([粗细, 文字体](QPainter &p) {
        if (文字体) {
            文字(p, QStringLiteral("A"), 9 + 粗细 * 4);
            return;
        }
        const double r = 1.5 + 粗细 * 1.5;
        p.setPen(Qt::NoPen);
        p.setBrush(笔色);
        p.drawEllipse(QPointF(10, 10), r, r);
    });
}

} // namespace qorv
