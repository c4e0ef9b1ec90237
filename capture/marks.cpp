// The marks' sizes and shapes, where they reach and what a click takes.
#include "capture/marks.h"
#include "capture/mark_shapes.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace qorv::marks {
namespace {

// Pixels an antialiased edge may darken beyond the geometry.
constexpr int antialiasing = 1;

bool isOutline(const Mark &m)
{
    return (m.kind == Kind::Rectangle || m.kind == Kind::Ellipse) && !m.style.filled;
}

// A rectangle or ellipse whose corners coincide still covers one pixel, because span includes both
// corners, so it is not counted here.
bool drawsNothing(const Mark &m)
{
    switch (m.kind) {
    case Kind::Line:
    case Kind::Arrow:
        return m.from == m.to;
    case Kind::Pen:
    case Kind::Marker:
        return m.path.empty();
    case Kind::Text:
        return m.text.isEmpty();
    default:
        return false;
    }
}

// Rounds up so that an odd stroke is covered: width 5 gives 3.
int halfStroke(const Mark &m) { return (strokeWidth(m) + 1) / 2; }

QRect around(const QPolygonF &points, int margin)
{
    return points.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
}

// Projects p onto the line through a and b and clamps t so the nearest point stays between the
// ends. With a (0,0), b (10,0) and p (13,4), t is 1.3, clamped to 1, and the distance is 5. When a
// equals b, t is 0, which avoids a division by zero.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

double distanceToPolyline(QPointF p, const QPolygonF &points)
{
    // A single point has no segment, so the loop below would leave the distance infinite and a dot
    // could not be clicked.
    if (points.size() == 1)
        return QLineF(p, points.front()).length();
    double best = INFINITY;
    for (qsizetype i = 1; i < points.size(); ++i)
        best = std::min(best, distanceToSegment(p, points[i - 1], points[i]));
    return best;
}

// The outline an ellipse or rectangle is stroked along, as a closed polygon;
// 128 sides stray less than a device pixel from an ellipse a desktop holds.
QPolygonF outlinePolygon(const Mark &m)
{
    const QRectF r = outlineRect(m);
    if (m.kind == Kind::Rectangle)
        return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()});
    QPolygonF ellipse;
    constexpr int sides = 128;
    // The last step, i equal to sides, repeats the starting point, because distanceToPolyline does
    // not join the ends by itself.
    for (int i = 0; i <= sides; ++i) {
        const double a = 2 * M_PI * i / sides;
        ellipse << r.center() + QPointF(r.width() / 2 * std::cos(a), r.height() / 2 * std::sin(a));
    }
    return ellipse;
}

// Grows both half axes by the tolerance, then tests the ellipse equation. For a 20 by 10 ellipse
// and tolerance 2 they are 12 and 7, so a point 11 to the right of the centre gives 121/144 and
// hits.
bool insideFilledEllipse(const Mark &m, QPointF p, int tolerance)
{
    const QRectF r = filledRect(m);
    const double a = r.width() / 2 + tolerance, b = r.height() / 2 + tolerance;
    const QPointF d = p - r.center();
    return (d.x() * d.x()) / (a * a) + (d.y() * d.y()) / (b * b) <= 1.0;
}

bool hitsArrow(const Mark &m, QPointF p, int tolerance)
{
    QPolygonF outline = arrowOutline(m);
    if (outline.containsPoint(p, Qt::OddEvenFill))
        return true;
    // containsPoint closes the polygon implicitly but distanceToPolyline does not; without this
    // point the last edge would have no tolerance.
    outline << outline.front();
    return distanceToPolyline(p, outline) <= tolerance;
}

} // namespace

int devicePixels(const Mark &m, double logical) { return int(std::lround(logical * m.scale)); }

int strokeWidth(const Mark &m)
{
    // The highlighter is broad enough to cover a line of text in one sweep.
    const int logical = m.kind == Kind::Marker ? 4 * m.style.width : m.style.width;
    return std::max(1, devicePixels(m, logical));
}

int mosaicBlock(const Mark &m) { return std::max(8, devicePixels(m, 4 * m.style.width)); }

double blurRadius(const Mark &m) { return std::max(8.0, 6.0 * m.style.width * m.scale); }

QFont textFont(const Mark &m)
{
    // Looked up once per process, so a font installed later is not noticed until a restart.
    static const bool hasChineseFont = QFontDatabase::hasFamily(QStringLiteral("WenQuanYi Micro Hei"));
    // A font of its own rather than the application's, which a skin or the
    // desktop may change: a mark is drawn alike by every program that
    // renders it, on the screen and in the file.
    QFont font = hasChineseFont ? QFont(QStringLiteral("WenQuanYi Micro Hei")) : QFont();
    // Qt hints glyphs at 100% and not on a scaled screen: a mark's text would
    // come out otherwise in a program that renders it at another scale.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Qt rejects a pixel size of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, devicePixels(m, m.style.fontSize)));
    return font;
}

QRect textBox(const Mark &m)
{
    const QFontMetrics metrics(textFont(m));
    // split keeps empty parts, so an empty text still counts as one line and a trailing newline
    // adds another.
    const QStringList lines = m.text.split(u'\n');
    int width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return QRect(m.from, QSize(width, int(lines.size()) * metrics.lineSpacing()));
}

int stepRadius(const Mark &m) { return std::max(1, devicePixels(m, 10 + 2 * m.style.width)); }

// The two-point QRect constructor includes both corners: x from 30 to 10 gives left 10, right 30
// and width 21.
QRect span(const Mark &m)
{
    return QRect(QPoint(std::min(m.from.x(), m.to.x()), std::min(m.from.y(), m.to.y())),
                 QPoint(std::max(m.from.x(), m.to.x()), std::max(m.from.y(), m.to.y())));
}

QRect bounds(const Mark &m)
{
    if (drawsNothing(m))
        return {};
    const int aa = antialiasing;
    switch (m.kind) {
    case Kind::Rectangle:
    case Kind::Ellipse: {
        const int margin = m.style.filled ? 0 : halfStroke(m) + aa;
        return span(m).adjusted(-margin, -margin, margin, margin);
    }
    case Kind::Mosaic:
    case Kind::Blur:
        return span(m);
    case Kind::Line:
        return around(QPolygonF({centreOf(m.from), centreOf(m.to)}), halfStroke(m) + aa);
    case Kind::Arrow:
        // The outline already has the arrow's full thickness, so no half stroke is added.
        return around(arrowOutline(m), aa);
    case Kind::Pen:
    case Kind::Marker:
        return around(strokePoints(m), halfStroke(m) + aa);
    case Kind::Text: {
        // Glyphs may overhang their advance (italic strokes, a 'j' below).
        const QFontMetrics metrics(textFont(m));
        const QStringList lines = m.text.split(u'\n');
        QRect ink = textBox(m);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // QFontMetrics::boundingRect is relative to the baseline origin, so each line is
            // shifted to its own baseline. With from.y 100, spacing 25 and ascent 20, the second
            // line sits at 145.
            const QPoint baseline(m.from.x(), m.from.y() + int(i) * metrics.lineSpacing() + metrics.ascent());
            ink |= metrics.boundingRect(lines[i]).translated(baseline);
        }
        return ink.adjusted(-2 * aa, -2 * aa, 2 * aa, 2 * aa);
    }
    case Kind::Step: {
        const int r = stepRadius(m) + aa;
        // The centre pixel plus r on each side: a radius of 18 makes r 19 and the square 39 wide.
        return QRect(m.from - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1));
    }
    }
    return {};
}

bool hits(const Mark &m, QPoint p, int tolerance)
{
    const QRect reach = bounds(m);
    // The empty test must come before the growth: a default QRect grown by a tolerance of 2
    // becomes a 4 by 4 area around the origin, where a mark that draws nothing could pass.
    if (reach.isEmpty() || !reach.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(p))
        return false;
    const QPointF at = centreOf(p);
    const double onStroke = tolerance + strokeWidth(m) / 2.0;
    // Outlines leave here, so the Rectangle and Ellipse cases below handle filled marks; a click
    // in the hollow middle falls through to whatever lies beneath.
    if (isOutline(m))
        return distanceToPolyline(at, outlinePolygon(m)) <= onStroke;
    switch (m.kind) {
    case Kind::Rectangle:
    case Kind::Mosaic:
    case Kind::Blur:
        return span(m).adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(p);
    case Kind::Ellipse:
        return insideFilledEllipse(m, at, tolerance);
    case Kind::Line:
        return distanceToSegment(at, centreOf(m.from), centreOf(m.to)) <= onStroke;
    case Kind::Arrow:
        return hitsArrow(m, at, tolerance);
    case Kind::Pen:
    case Kind::Marker:
        return distanceToPolyline(at, strokePoints(m)) <= onStroke;
    case Kind::Text:
        // The whole box takes the click, gaps between letters included, so text needs no exact
        // aim.
        return textBox(m).adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(p);
    case Kind::Step:
        return QLineF(at, centreOf(m.from)).length() <= stepRadius(m) + tolerance;
    }
    return false;
}

// Counts steps up to and including the mark with this id. For a step 5, a pen 7 and a step 9, id 9
// gives 2; id 7 gives 0, as does an id not in the list.
int stepNumber(const std::vector<Mark> &marks, int id)
{
    int number = 0;
    for (const Mark &m : marks) {
        if (m.kind == Kind::Step)
            ++number;
        if (m.id == id)
            return m.kind == Kind::Step ? number : 0;
    }
    return 0;
}

// Later marks lie on top, so the search runs from the back and the first hit wins.
std::optional<int> markAt(const std::vector<Mark> &marks, QPoint p, int tolerance)
{
    for (auto m = marks.rbegin(); m != marks.rend(); ++m)
        if (hits(*m, p, tolerance))
            return m->id;
    return std::nullopt;
}

// The pointer refers into the vector: adding or erasing marks can invalidate it. Null when no mark
// has the id.
const Mark *find(const std::vector<Mark> &marks, int id)
{
    const auto m = std::find_if(marks.begin(), marks.end(), [id](const Mark &m) { return m.id == id; });
    return m == marks.end() ? nullptr : &*m;
}

Mark *find(std::vector<Mark> &marks, int id)
{
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting const away is valid because the caller's vector is not const.
    return const_cast<Mark *>(find(std::as_const(marks), id));
}

// Starts from 0, so an empty list gives 1 and id 0 stays free for a text not yet in the list.
// Deleting the mark with the largest id lets that id be given out again.
int nextId(const std::vector<Mark> &marks)
{
    int largest = 0;
    for (const Mark &m : marks)
        largest = std::max(largest, m.id);
    return largest + 1;
}

} // namespace qorv::marks
