// The renderer, checked on pictures the test draws: exact pixels where a
// mark covers a pixel wholly or not at all, extents within a pixel where
// antialiasing shades an edge, mosaic blocks of one colour, blur flattening
// text, the clip at the selection's edge, and a repaint of any part equal
// to the picture drawn at once.
#include "capture/mark_filters.h"
#include "capture/mark_render.h"
#include "capture/marks.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace qorv::marks;
Q_DECLARE_METATYPE(qorv::marks::Mark)
Q_DECLARE_METATYPE(qorv::marks::Kind)

namespace {

const QColor grey(200, 200, 200);
const QColor red = palette[0];

QImage uniform(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// A desktop full of small black text on white: what mosaic and blur hide.
QImage printed(QSize size)
{
    QImage img = uniform(size, Qt::white);
    QPainter p(&img);
    QFont font = QGuiApplication::font();
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int y = 16; y < size.height(); y += 19)
        p.drawText(3 + y % 7, y, QStringLiteral("Password: hunter2 4711 中文 qorvinel WMWMW ||| %1").arg(y));
    return img;
}

Mark make(Kind kind, QPoint from, QPoint to = {}, double scale = 1.0)
{
    Mark m;
    m.kind = kind;
    m.style.colour = red;
    m.from = from;
    m.to = to;
    m.scale = scale;
    return m;
}

Mark stroke(Kind kind, std::vector<QPoint> path, double scale = 1.0)
{
    Mark m = make(kind, {}, {}, scale);
    m.path = std::move(path);
    return m;
}

Mark withText(Mark m, const QString &text)
{
    m.text = text;
    return m;
}

Mark filled(Mark m)
{
    m.style.filled = true;
    return m;
}

QImage alone(const QImage &frozen, const Mark &m) { return rendered(frozen, frozen.rect(), {m}); }

// The pixels where two pictures of one size differ, as a bounding box.
QRect changedRect(const QImage &a, const QImage &b)
{
    QRect changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

QString firstDifference(const QImage &a, const QImage &b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return QStringLiteral("none");
}

// The run of changed pixels through `at` along a row or a column.
std::pair<int, int> changedRun(const QImage &out, const QImage &frozen, QPoint at, Qt::Orientation along)
{
    const QPoint step = along == Qt::Horizontal ? QPoint(1, 0) : QPoint(0, 1);
    const auto changed = [&](QPoint p) { return out.valid(p) && out.pixel(p) != frozen.pixel(p); };
    QPoint first = at, last = at;
    while (changed(first - step))
        first -= step;
    while (changed(last + step))
        last += step;
    return along == Qt::Horizontal ? std::pair(first.x(), last.x()) : std::pair(first.y(), last.y());
}

// A stroke through the centre of `probe` shades `width` pixels across it,
// give or take one at each antialiased side; what is wrong, if anything.
QString extentError(const QImage &out, const QImage &frozen, QPoint probe, Qt::Orientation across, int width)
{
    const double centre = (across == Qt::Horizontal ? probe.x() : probe.y()) + 0.5, half = width / 2.0;
    const auto [first, last] = changedRun(out, frozen, probe, across);
    const int expectedFirst = int(std::floor(centre - half)), expectedLast = int(std::ceil(centre + half)) - 1;
    if (qAbs(first - expectedFirst) <= 1 && qAbs(last - expectedLast) <= 1)
        return {};
    return QStringLiteral("stroke over %1-%2, expected %3-%4").arg(first).arg(last).arg(expectedFirst).arg(expectedLast);
}

double lumaVariance(const QImage &img, const QRect &r)
{
    double sum = 0, squares = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const double v = qGray(img.pixel(x, y));
            sum += v;
            squares += v * v;
        }
    const double n = double(r.width()) * r.height(), mean = sum / n;
    return squares / n - mean * mean;
}

// One mark of each kind on a 400 x 300 desktop, overlapping each other and
// the selection's edges (30, 20, 340, 260).
std::vector<Mark> everyKind(double scale)
{
    std::vector<Mark> marks{
        make(Kind::Rectangle, {40, 30}, {120, 90}, scale),
        filled(make(Kind::Ellipse, {140, 30}, {220, 90}, scale)),
        make(Kind::Line, {240, 30}, {390, 80}, scale),
        make(Kind::Arrow, {40, 250}, {200, 120}, scale),
        stroke(Kind::Pen, {{250, 120}, {270, 140}, {300, 130}, {330, 160}, {360, 150}}, scale),
        stroke(Kind::Marker, {{20, 180}, {200, 190}, {80, 200}}, scale),
        withText(make(Kind::Text, {220, 200}, {}, scale), QStringLiteral("Qorvinel 中文\nline two")),
        make(Kind::Step, {350, 40}, {}, scale),
        make(Kind::Mosaic, {150, 100}, {260, 190}, scale),
        make(Kind::Step, {100, 140}, {}, scale),
        make(Kind::Blur, {10, 150}, {140, 295}, scale),
        make(Kind::Arrow, {160, 110}, {250, 180}, scale),
    };
    for (size_t i = 0; i < marks.size(); ++i) {
        marks[i].id = int(i) + 1;
        marks[i].style.colour = palette[i % 6];
    }
    return marks;
}

// The rows of a test run at 100% and at 200%.
void atBothScales()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("100%") << 1.0;
    QTest::newRow("200%") << 2.0;
}

} // namespace

class MarkRenderTest : public QObject
{
    Q_OBJECT
private slots:
    void filledShapesCoverTheirSpan_data();
    void filledShapesCoverTheirSpan();
    void strokeExtent_data();
    void strokeExtent();
    void arrowHead_data();
    void arrowHead();
    void markerMultiplies_data();
    void markerMultiplies();
    void text();
    void steps();
    void mosaicHidesText_data();
    void mosaicHidesText();
    void blurHidesText_data();
    void blurHidesText();
    void blurDraggedEqualsFresh_data();
    void blurDraggedEqualsFresh();
    void boxBlurMatchesPlainBoxes_data();
    void boxBlurMatchesPlainBoxes();
    void gaussianBoxes_data();
    void gaussianBoxes();
    void laterMarksLieOnTop();
    void clippedToSelection();
    void changesStayWithinBounds_data();
    void changesStayWithinBounds();
    void partialRenderEqualsFull_data();
    void partialRenderEqualsFull();
    void devicePixelRatioIgnored();
};

void MarkRenderTest::filledShapesCoverTheirSpan_data()
{
    QTest::addColumn<Mark>("mark");
    QTest::newRow("rectangle") << filled(make(Kind::Rectangle, {20, 30}, {80, 70}));
    QTest::newRow("rectangle, corners reversed, 200%") << filled(make(Kind::Rectangle, {80, 70}, {20, 30}, 2.0));
    QTest::newRow("ellipse") << filled(make(Kind::Ellipse, {20, 30}, {80, 70}));
}

void MarkRenderTest::filledShapesCoverTheirSpan()
{
    QFETCH(Mark, mark);
    const QImage frozen = uniform({100, 100}, grey);
    const QImage out = alone(frozen, mark);
    const QRect span(QPoint(20, 30), QPoint(80, 70));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const QPoint p(x, y);
            if (!span.contains(p))
                QCOMPARE(out.pixel(p), frozen.pixel(p));
            else if (mark.kind == Kind::Rectangle)
                QCOMPARE(out.pixel(p), red.rgb());
        }
    if (mark.kind == Kind::Ellipse) {
        // Across the middle from edge to edge, through the centre from top
        // to bottom, and nothing in the span's corners.
        for (int x = 22; x <= 78; ++x)
            QCOMPARE(out.pixel(x, 50), red.rgb());
        for (int y = 32; y <= 68; ++y)
            QCOMPARE(out.pixel(50, y), red.rgb());
        for (QPoint corner : {QPoint(21, 31), QPoint(79, 31), QPoint(79, 69), QPoint(21, 69)})
            QCOMPARE(out.pixel(corner), grey.rgb());
    }
}

void MarkRenderTest::strokeExtent_data()
{
    QTest::addColumn<Mark>("mark");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<Qt::Orientation>("across");
    // `probe`: a pixel on the stroke's middle line; the stroke must cover it
    // wholly and shade strokeWidth pixels across, give or take one at each
    // antialiased side.
    for (double scale : {1.0, 2.0}) {
        const QString at = scale == 1.0 ? QStringLiteral(", 100%") : QStringLiteral(", 200%");
        QTest::newRow(qPrintable("rectangle's left edge" + at))
            << make(Kind::Rectangle, {40, 40}, {160, 120}, scale) << QPoint(40, 80) << Qt::Horizontal;
        QTest::newRow(qPrintable("rectangle's bottom edge" + at))
            << make(Kind::Rectangle, {40, 40}, {160, 120}, scale) << QPoint(100, 120) << Qt::Vertical;
        QTest::newRow(qPrintable("ellipse's leftmost point" + at))
            << make(Kind::Ellipse, {40, 40}, {160, 120}, scale) << QPoint(40, 80) << Qt::Horizontal;
        QTest::newRow(qPrintable("line" + at)) << make(Kind::Line, {40, 60}, {160, 60}, scale) << QPoint(100, 60)
                                               << Qt::Vertical;
        QTest::newRow(qPrintable("pen" + at)) << stroke(Kind::Pen, {{40, 60}, {100, 60}, {160, 60}}, scale)
                                              << QPoint(70, 60) << Qt::Vertical;
        QTest::newRow(qPrintable("arrow's shaft" + at))
            << make(Kind::Arrow, {40, 60}, {160, 60}, scale) << QPoint(60, 60) << Qt::Vertical;
    }
    Mark thin = make(Kind::Line, {40, 60}, {160, 60});
    thin.style.width = widths[0];
    QTest::newRow("thinnest line") << thin << QPoint(100, 60) << Qt::Vertical;
}

void MarkRenderTest::strokeExtent()
{
    QFETCH(Mark, mark);
    QFETCH(QPoint, probe);
    QFETCH(Qt::Orientation, across);
    const QImage frozen = uniform({200, 160}, grey);
    const QImage out = alone(frozen, mark);
    QCOMPARE(out.pixel(probe), red.rgb());
    const QString wrong = extentError(out, frozen, probe, across, strokeWidth(mark));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void MarkRenderTest::arrowHead_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("head");
    // 3 x stroke + 6 logical pixels, never more than a quarter of the arrow.
    QTest::newRow("width 4") << 4 << 1.0 << 160 << 18;
    QTest::newRow("width 4, 200%") << 4 << 2.0 << 160 << 36;
    QTest::newRow("width 8") << 8 << 1.0 << 160 << 30;
    QTest::newRow("short arrow") << 8 << 1.0 << 40 << 10;
}

void MarkRenderTest::arrowHead()
{
    QFETCH(int, width);
    QFETCH(double, scale);
    QFETCH(int, length);
    QFETCH(int, head);
    const QImage frozen = uniform({220, 160}, grey);
    Mark arrow = make(Kind::Arrow, {20, 80}, {20 + length, 80}, scale);
    arrow.style.width = width;
    const QImage out = alone(frozen, arrow);
    const int tip = 20 + length;
    // The head is as wide as it is long at its base, narrowing to the tip.
    const auto [top, bottom] = changedRun(out, frozen, {tip - head + 1, 80}, Qt::Vertical);
    QVERIFY2(qAbs((bottom - top + 1) - head) <= 2, qPrintable(QStringLiteral("head %1 wide").arg(bottom - top + 1)));
    QCOMPARE(out.pixel(tip - 4, 80), red.rgb());
    QCOMPARE(out.pixel(tip + 2, 80), grey.rgb());
    // Behind the head only the shaft, thinned on a short arrow so the head
    // still covers it.
    const auto [shaftTop, shaftBottom] = changedRun(out, frozen, {tip - head - 3, 80}, Qt::Vertical);
    const double shaft = std::min(double(strokeWidth(arrow)), head / 2.0);
    QVERIFY2(qAbs((shaftBottom - shaftTop + 1) - shaft) <= 2,
             qPrintable(QStringLiteral("shaft %1 wide").arg(shaftBottom - shaftTop + 1)));
}

void MarkRenderTest::markerMultiplies_data() { atBothScales(); }

void MarkRenderTest::markerMultiplies()
{
    QFETCH(double, scale);
    // A grey desktop with a black stroke of "text" across the marker's way.
    QImage frozen = uniform({200, 120}, grey);
    for (int y = 30; y < 90; ++y)
        frozen.setPixel(100, y, qRgb(0, 0, 0));
    // Along the row and half way back a little lower: the passes overlap
    // right of x = 100.
    const Mark marker = stroke(Kind::Marker, {{20, 60}, {180, 60}, {100, 64}}, scale);
    const QImage out = alone(frozen, marker);
    // Dark text under the highlighter stays dark.
    QCOMPARE(out.pixel(100, 60), qRgb(0, 0, 0));
    // Grey times 40% of the colour, as where the passes overlap as where a
    // single pass covers it: the stroke is laid down once.
    const auto expect = [](int channel) { return 200 * (0.6 + 0.4 * channel / 255.0); };
    for (QPoint p : {QPoint(150, 62), QPoint(40, 60), QPoint(40, 54)}) {
        const QRgb c = out.pixel(p);
        QVERIFY2(qAbs(qRed(c) - expect(red.red())) <= 2 && qAbs(qGreen(c) - expect(red.green())) <= 2
                     && qAbs(qBlue(c) - expect(red.blue())) <= 2,
                 qPrintable(QStringLiteral("%1 at (%2, %3)").arg(c, 8, 16).arg(p.x()).arg(p.y())));
    }
    // Four pens broad.
    QCOMPARE(strokeWidth(marker), int(16 * scale));
    const QString wrong = extentError(out, frozen, {40, 60}, Qt::Vertical, strokeWidth(marker));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void MarkRenderTest::text()
{
    const QImage frozen = uniform({300, 200}, Qt::white);
    const Mark one = withText(make(Kind::Text, {20, 20}), QStringLiteral("中"));
    const QImage zhong = alone(frozen, one);
    const QImage wen = alone(frozen, withText(one, QStringLiteral("文")));
    // Both glyphs drawn, and drawn differently: not the box of a missing glyph.
    QVERIFY(!changedRect(zhong, frozen).isEmpty());
    QVERIFY(zhong != wen);
    QVERIFY(textBox(one).contains(changedRect(zhong, frozen).center()));
    // Twice the scale, twice the ink.
    const QRect ink = changedRect(zhong, frozen);
    const QRect inkTwice = changedRect(alone(frozen, withText(make(Kind::Text, {20, 20}, {}, 2.0), "中")), frozen);
    QVERIFY2(qAbs(inkTwice.height() - 2 * ink.height()) <= 3,
             qPrintable(QStringLiteral("%1 against %2").arg(inkTwice.height()).arg(ink.height())));
    // A second line below the first; nothing for empty text.
    const QRect twoLines = changedRect(alone(frozen, withText(one, QStringLiteral("中\n中"))), frozen);
    QVERIFY(twoLines.height() > textBox(one).height());
    QCOMPARE(alone(frozen, withText(one, QString())), frozen);
}

void MarkRenderTest::steps()
{
    const QImage frozen = uniform({200, 100}, grey);
    Mark first = make(Kind::Step, {50, 50}), second = make(Kind::Step, {150, 50});
    first.id = 1;
    second.id = 2;
    // Radius 18 at width 4: the circle across the middle row, in the colour
    // above the number, the number in white on red.
    const QImage both = rendered(frozen, frozen.rect(), {first, second});
    const auto [left, right] = changedRun(both, frozen, {50, 50}, Qt::Horizontal);
    QVERIFY2(qAbs((right - left + 1) - 37) <= 2, qPrintable(QString::number(right - left + 1)));
    QCOMPARE(both.pixel(50, 36), red.rgb());
    const QRect around(QPoint(130, 30), QSize(41, 41));
    bool white = false;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            white = white || both.pixel(x, y) == qRgb(255, 255, 255);
    QVERIFY(white);
    // Deleting the first renumbers the second: it shows what a first step
    // shows.
    const QImage onlySecond = rendered(frozen, frozen.rect(), {second});
    const QImage firstThere = alone(frozen, moved(first, {100, 0}));
    QCOMPARE(onlySecond.copy(around), firstThere.copy(around));
    QVERIFY(both.copy(around) != onlySecond.copy(around));
    // A light colour takes a black number.
    Mark yellow = first;
    yellow.style.colour = palette[1];
    const QImage light = alone(frozen, yellow);
    bool black = false, anyWhite = false;
    for (int y = 32; y <= 68; ++y)
        for (int x = 32; x <= 68; ++x) {
            black = black || qGray(light.pixel(x, y)) < 60;
            anyWhite = anyWhite || light.pixel(x, y) == qRgb(255, 255, 255);
        }
    QVERIFY(black);
    QVERIFY(!anyWhite);
    // At 200% the radius is 36.
    const QImage large = alone(frozen, make(Kind::Step, {100, 50}, {}, 2.0));
    QCOMPARE(large.pixel(100, 50 - 36 + 1), red.rgb());
    QCOMPARE(large.pixel(100, 50 - 36 - 2), grey.rgb());
}

void MarkRenderTest::mosaicHidesText_data() { atBothScales(); }

void MarkRenderTest::mosaicHidesText()
{
    QFETCH(double, scale);
    const QImage frozen = printed({260, 160});
    // Corners off any 8-pixel grid, partial blocks at the right and bottom.
    const Mark mosaic = make(Kind::Mosaic, {213, 117}, {13, 17}, scale);
    const QRect span = qorv::marks::span(mosaic);
    const int block = mosaicBlock(mosaic);
    QCOMPARE(block, scale == 1.0 ? 16 : 32);
    const QImage out = alone(frozen, mosaic);
    QSet<QRgb> colours;
    for (int by = span.top(); by <= span.bottom(); by += block)
        for (int bx = span.left(); bx <= span.right(); bx += block) {
            const QRect cell = QRect(bx, by, block, block) & span;
            // One colour per block: the average of the frozen pixels in it.
            quint64 r = 0, g = 0, b = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    QCOMPARE(out.pixel(x, y), out.pixel(cell.topLeft()));
                    r += qRed(frozen.pixel(x, y));
                    g += qGreen(frozen.pixel(x, y));
                    b += qBlue(frozen.pixel(x, y));
                }
            const quint64 n = quint64(cell.width()) * cell.height();
            const QRgb c = out.pixel(cell.topLeft());
            QVERIFY(qAbs(qRed(c) - int(r / n)) <= 1 && qAbs(qGreen(c) - int(g / n)) <= 1
                    && qAbs(qBlue(c) - int(b / n)) <= 1);
            colours.insert(c);
        }
    // The text was there to hide: blocks of many greys.
    QVERIFY(colours.size() > 5);
    QCOMPARE(out.copy(0, 0, 260, 17), frozen.copy(0, 0, 260, 17));
    QCOMPARE(out.copy(214, 0, 46, 160), frozen.copy(214, 0, 46, 160));
}

void MarkRenderTest::blurHidesText_data() { atBothScales(); }

void MarkRenderTest::blurHidesText()
{
    QFETCH(double, scale);
    const QImage frozen = printed({320, 200});
    const Mark blur = make(Kind::Blur, {20, 20}, {299, 179}, scale);
    const QImage out = alone(frozen, blur);
    const QRect span = qorv::marks::span(blur);
    const double before = lumaVariance(frozen, span), after = lumaVariance(out, span);
    QVERIFY2(after < before / 20, qPrintable(QStringLiteral("variance %1 from %2").arg(after).arg(before)));
    QCOMPARE(out.copy(0, 0, 320, 20), frozen.copy(0, 0, 320, 20));
    // A plain colour stays that colour, to the desktop's edge.
    const QImage plain = uniform({120, 90}, QColor(30, 120, 200));
    QCOMPARE(alone(plain, make(Kind::Blur, {0, 0}, {119, 89}, scale)), plain);
}

void MarkRenderTest::blurDraggedEqualsFresh_data() { atBothScales(); }

// A blur being dragged reuses what it computed on the way (only the strips
// it grew by are new); the picture must be that of a blur computed afresh.
void MarkRenderTest::blurDraggedEqualsFresh()
{
    QFETCH(double, scale);
    const QImage frozen = printed({320, 200});
    Mark blur = make(Kind::Blur, {150, 90}, {170, 110}, scale);
    qorv::marks::forgetBlurs();
    QImage dragged;
    for (QPoint to : {QPoint(200, 130), QPoint(190, 170), QPoint(300, 180), QPoint(60, 40), QPoint(310, 195)}) {
        blur.to = to;
        dragged = alone(frozen, blur);
    }
    qorv::marks::forgetBlurs();
    QCOMPARE(dragged, alone(frozen, blur));
}

void MarkRenderTest::boxBlurMatchesPlainBoxes_data()
{
    QTest::addColumn<QRect>("region");
    QTest::newRow("inside, margins all round") << QRect(20, 15, 25, 20);
    QTest::newRow("at the top-left border") << QRect(0, 0, 30, 20);
    QTest::newRow("whole picture") << QRect(0, 0, 70, 50);
}

void MarkRenderTest::boxBlurMatchesPlainBoxes()
{
    // Random pixels, blurred the slow and obvious way: each box along every
    // row, then along every column, edges repeated, over the whole picture.
    QFETCH(QRect, region);
    QImage frozen(70, 50, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < frozen.height(); ++y)
        for (int x = 0; x < frozen.width(); ++x)
            frozen.setPixel(x, y, 0xff000000 | random.generate());
    const std::array<int, 3> boxes{5, 7, 7};
    std::vector<std::array<double, 3>> plain(size_t(70 * 50));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 70; ++x) {
            const QRgb c = frozen.pixel(x, y);
            plain[size_t(y * 70 + x)] = {double(qRed(c)), double(qGreen(c)), double(qBlue(c))};
        }
    for (bool rows : {true, false})
        for (int box : boxes) {
            const auto before = plain;
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 70; ++x)
                    for (int c = 0; c < 3; ++c) {
                        double sum = 0;
                        for (int k = -box / 2; k <= box / 2; ++k) {
                            const int sx = rows ? std::clamp(x + k, 0, 69) : x, sy = rows ? y : std::clamp(y + k, 0, 49);
                            sum += before[size_t(sy * 70 + sx)][size_t(c)];
                        }
                        plain[size_t(y * 70 + x)][size_t(c)] = sum / box;
                    }
        }
    // The fast one rounds after each pass: within a few levels.
    const QImage fast = boxBlurred(frozen, region, boxes);
    QCOMPARE(fast.size(), region.size());
    for (int y = 0; y < region.height(); ++y)
        for (int x = 0; x < region.width(); ++x) {
            const QRgb c = fast.pixel(x, y);
            const auto &expected = plain[size_t((y + region.y()) * 70 + x + region.x())];
            const int channels[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int i = 0; i < 3; ++i)
                QVERIFY2(std::abs(channels[i] - expected[size_t(i)]) <= 2.5,
                         qPrintable(QStringLiteral("(%1, %2): %3 against %4").arg(x).arg(y).arg(channels[i]).arg(expected[size_t(i)])));
        }
}

void MarkRenderTest::gaussianBoxes_data()
{
    QTest::addColumn<double>("sigma");
    QTest::newRow("8") << 8.0;
    QTest::newRow("24") << 24.0;
    QTest::newRow("37.5") << 37.5;
    QTest::newRow("96") << 96.0;
}

void MarkRenderTest::gaussianBoxes()
{
    QFETCH(double, sigma);
    const std::array<int, 3> boxes = qorv::marks::gaussianBoxes(sigma);
    // Three boxes in a row spread a pixel as far as a Gaussian of sigma.
    double variance = 0;
    for (int w : boxes) {
        QCOMPARE(w % 2, 1);
        variance += (w * w - 1) / 12.0;
    }
    QVERIFY2(std::abs(variance - sigma * sigma) < 0.05 * sigma * sigma, qPrintable(QString::number(variance)));
}

void MarkRenderTest::laterMarksLieOnTop()
{
    const QImage frozen = printed({240, 160});
    const Mark mosaic = make(Kind::Mosaic, {20, 20}, {200, 140});
    Mark under = make(Kind::Arrow, {30, 30}, {190, 130}), over = make(Kind::Line, {30, 130}, {190, 30});
    under.style.colour = palette[2];
    // The mosaic hides an earlier arrow and is made from the frozen pixels,
    // not from it.
    const QImage hidden = rendered(frozen, frozen.rect(), {under, mosaic});
    QCOMPARE(hidden, alone(frozen, mosaic));
    // A later line lies over it.
    const QImage shown = rendered(frozen, frozen.rect(), {mosaic, over});
    QCOMPARE(shown.pixel(110, 80), red.rgb());
    QCOMPARE(shown.pixel(30, 130), red.rgb());
}

void MarkRenderTest::clippedToSelection()
{
    const QImage frozen = uniform({200, 160}, grey);
    const QRect selection(50, 40, 100, 80);
    const Mark box = filled(make(Kind::Rectangle, {30, 20}, {90, 70}));
    const Mark outside = make(Kind::Arrow, {0, 0}, {40, 30});
    QImage target = uniform(frozen.size(), Qt::magenta);
    render(target, {0, 0}, target.rect(), selection, frozen, {box, outside});
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x) {
            const QPoint p(x, y);
            const QRgb expected = !selection.contains(p) ? QColor(Qt::magenta).rgb()
                                : qorv::marks::span(box).contains(p) ? red.rgb()
                                                                     : grey.rgb();
            QCOMPARE(target.pixel(p), expected);
        }
    // What leaves the capture: the selection's pixels alone.
    const QImage out = rendered(frozen, selection, {box, outside});
    QCOMPARE(out.size(), selection.size());
    QCOMPARE(out, target.copy(selection));
    QCOMPARE(rendered(frozen, selection, {outside}), frozen.copy(selection));
}

void MarkRenderTest::changesStayWithinBounds_data()
{
    QTest::addColumn<Mark>("mark");
    for (double scale : {1.0, 2.0})
        for (const Mark &m : everyKind(scale))
            QTest::newRow(qPrintable(QStringLiteral("mark %1 at %2x").arg(m.id).arg(scale))) << m;
}

void MarkRenderTest::changesStayWithinBounds()
{
    // Repaints cover exactly `bounds`: a pixel changed outside it would stay
    // behind when the mark moves. And what is drawn solidly takes a click.
    QFETCH(Mark, mark);
    const QImage frozen = printed({400, 300});
    const QImage out = alone(frozen, mark);
    const QRect changed = changedRect(out, frozen);
    QVERIFY(!changed.isEmpty());
    QVERIFY2(bounds(mark).contains(changed), qPrintable(QStringLiteral("changed (%1, %2) %3x%4")
                                                            .arg(changed.x())
                                                            .arg(changed.y())
                                                            .arg(changed.width())
                                                            .arg(changed.height())));
    const QImage plain = uniform({400, 300}, grey);
    const QImage onPlain = alone(plain, mark);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (onPlain.pixel(x, y) == mark.style.colour.rgb())
                QVERIFY2(hits(mark, {x, y}, 1), qPrintable(QStringLiteral("(%1, %2) not taken").arg(x).arg(y)));
}

void MarkRenderTest::partialRenderEqualsFull_data() { atBothScales(); }

void MarkRenderTest::partialRenderEqualsFull()
{
    QFETCH(double, scale);
    const QImage frozen = printed({400, 300});
    const QRect selection(30, 20, 340, 260);
    const std::vector<Mark> marks = everyKind(scale);
    QImage full = uniform(frozen.size(), Qt::magenta);
    render(full, {0, 0}, full.rect(), selection, frozen, marks);
    QCOMPARE(full.copy(selection), rendered(frozen, selection, marks));
    // Repaints of the selection's own picture, as the overlay keeps it, in
    // random parts, sometimes with the kept blurs forgotten.
    QRandomGenerator random(7);
    for (int i = 0; i < 60; ++i) {
        if (i % 10 == 0)
            forgetBlurs();
        const QPoint corner(random.bounded(-20, 400), random.bounded(-20, 300));
        const QRect dirty(corner, QSize(random.bounded(1, 160), random.bounded(1, 120)));
        QImage part = uniform(selection.size(), Qt::magenta);
        render(part, selection.topLeft(), dirty, selection, frozen, marks);
        const QRect shown = dirty & selection;
        const QImage expected = uniform(selection.size(), Qt::magenta);
        QImage merged = expected;
        if (!shown.isEmpty()) {
            QPainter p(&merged);
            p.drawImage(shown.topLeft() - selection.topLeft(), full, shown);
        }
        QVERIFY2(part == merged, qPrintable(QStringLiteral("dirty (%1, %2) %3x%4, first difference %5")
                                               .arg(dirty.x())
                                               .arg(dirty.y())
                                               .arg(dirty.width())
                                               .arg(dirty.height())
                                               .arg(firstDifference(part, merged))));
    }
}

void MarkRenderTest::devicePixelRatioIgnored()
{
    const QImage frozen = printed({200, 150});
    const std::vector<Mark> marks{make(Kind::Arrow, {10, 10}, {190, 140}), make(Kind::Step, {100, 40})};
    QImage target = uniform(frozen.size(), Qt::magenta);
    target.setDevicePixelRatio(2.0);
    render(target, {0, 0}, target.rect(), frozen.rect(), frozen, marks);
    QCOMPARE(target.devicePixelRatio(), 2.0);
    target.setDevicePixelRatio(1.0);
    QCOMPARE(target, rendered(frozen, frozen.rect(), marks));
}

QTEST_MAIN(MarkRenderTest)
#include "tst_mark_render.moc"
