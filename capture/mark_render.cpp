// Drawing the marks. Every mark is drawn whole with the painter clipped to
// the part being repainted: Qt's raster engine gives an antialiased shape the
// same pixels inside a clip as without one, so a repaint of a small part
// matches the picture drawn at once.
#include "capture/mark_render.h"
#include "capture/mark_filters.h"
#include "capture/mark_shapes.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace qorv::marks {
namespace {

QPen strokePen(QColor colour, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, cap, join);
}

void drawShape(QPainter &p, const Mark &m)
{
    const bool ellipse = m.kind == Kind::Ellipse;
    if (m.style.filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(m.style.colour);
        ellipse ? p.drawEllipse(filledRect(m)) : p.drawRect(filledRect(m));
        return;
    }
    // Mitred corners: a rectangle's outline keeps square corners.
    p.setPen(strokePen(m.style.colour, strokeWidth(m), Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    ellipse ? p.drawEllipse(outlineRect(m)) : p.drawRect(outlineRect(m));
}

void drawLine(QPainter &p, const Mark &m)
{
    p.setPen(strokePen(m.style.colour, strokeWidth(m), Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(centreOf(m.from), centreOf(m.to));
}

void drawArrow(QPainter &p, const Mark &m)
{
    p.setPen(Qt::NoPen);
    p.setBrush(m.style.colour);
    p.drawPolygon(arrowOutline(m));
}

void drawStroke(QPainter &p, const Mark &m)
{
    const bool marker = m.kind == Kind::Marker;
    // The highlighter multiplies: dark text under it stays dark, and the
    // stroke is filled as one shape, so where it crosses itself it does not
    // darken twice.
    if (marker)
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.setPen(strokePen(marker ? markerColour(m) : m.style.colour, strokeWidth(m), Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPolygonF points = strokePoints(m);
    if (points.size() == 1) {
        p.drawPoint(points.front());
        return;
    }
    QPainterPath path;
    path.addPolygon(points);
    p.drawPath(path);
}

void drawText(QPainter &p, const Mark &m)
{
    const QFont font = textFont(m);
    const QFontMetrics metrics(font);
    p.setFont(font);
    p.setPen(m.style.colour);
    const QStringList lines = m.text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        p.drawText(QPoint(m.from.x(), m.from.y() + int(i) * metrics.lineSpacing() + metrics.ascent()), lines[i]);
}

void drawStep(QPainter &p, const Mark &m, int number)
{
    const int r = stepRadius(m);
    const QPointF centre = centreOf(m.from);
    p.setPen(Qt::NoPen);
    p.setBrush(m.style.colour);
    p.drawEllipse(centre, r, r);
    QFont font = textFont(m);
    font.setBold(true);
    // Two digits still fit across the circle.
    font.setPixelSize(std::max(1, int(r * (number < 10 ? 1.2 : 0.95))));
    p.setFont(font);
    // Black on yellow and white, where white would not be read.
    p.setPen(qGray(m.style.colour.rgb()) > 150 ? Qt::black : Qt::white);
    p.drawText(QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)), Qt::AlignCenter, QString::number(number));
}

void draw(QPainter &p, const Mark &m, int stepNumber, const QImage &frozen, const QRect &area)
{
    p.save();
    switch (m.kind) {
    case Kind::Rectangle:
    case Kind::Ellipse:
        drawShape(p, m);
        break;
    case Kind::Line:
        drawLine(p, m);
        break;
    case Kind::Arrow:
        drawArrow(p, m);
        break;
    case Kind::Pen:
    case Kind::Marker:
        drawStroke(p, m);
        break;
    case Kind::Text:
        drawText(p, m);
        break;
    case Kind::Step:
        drawStep(p, m, stepNumber);
        break;
    case Kind::Mosaic:
        drawMosaic(p, m, frozen, area);
        break;
    case Kind::Blur:
        drawBlur(p, m, frozen, area);
        break;
    }
    p.restore();
}

} // namespace

void render(QImage &target, QPoint origin, const QRect &dirty, const QRect &selection, const QImage &frozen,
            const std::vector<Mark> &marks)
{
    const QRect area = dirty & selection & frozen.rect() & QRect(origin, target.size());
    if (area.isEmpty())
        return;
    // Drawn in the target's pixels: a device pixel ratio would scale every
    // coordinate. Painting detaches the target anyway, so the ratio is only
    // set aside meanwhile.
    const qreal ratio = target.devicePixelRatio();
    target.setDevicePixelRatio(1);
    {
        QPainter p(&target);
        p.translate(-origin);
        p.setClipRect(area);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(area.topLeft(), frozen, area);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        int steps = 0;
        for (const Mark &m : marks) {
            if (m.kind == Kind::Step)
                ++steps;
            if (bounds(m).intersects(area))
                draw(p, m, steps, frozen, area);
        }
    }
    target.setDevicePixelRatio(ratio);
}

QImage rendered(const QImage &frozen, const QRect &selection, const std::vector<Mark> &marks)
{
    QImage out = frozen.copy(selection);
    if (out.format() != QImage::Format_RGB32 && out.format() != QImage::Format_ARGB32_Premultiplied)
        out.convertTo(QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(1);
    render(out, selection.topLeft(), selection, selection, frozen, marks);
    return out;
}

} // namespace qorv::marks
