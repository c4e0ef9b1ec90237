// The marks as values: sizes, what a click takes, handles, Shift, smoothing,
// step numbers and the undo history, on marks in device pixels.
#include "capture/mark_history.h"
#include "capture/marks.h"

#include <QFontMetrics>
#include <QTest>

#include <functional>

using namespace qorv::marks;
// Checks the mark functions by value, on plain structs, without a window or a drawing. Small
// builders make the marks; table tests feed them through a _data function, one row per case, while
// the other tests set up their own lists. The history tests work with edits, functions from a
// whole list to a whole list: each result is recorded next to the list before it, and undo and
// redo must hand back those same lists. Qt's test tables carry their cells as QVariant, so the
// column types are declared as metatypes at global scope.
Q_DECLARE_METATYPE(qorv::marks::Mark)
Q_DECLARE_METATYPE(qorv::marks::Kind)
Q_DECLARE_METATYPE(std::vector<QPoint>)

namespace {

// Style and id keep their defaults, so a test that depends on them sets them afterwards. An
// omitted `to` is (0, 0).
Mark make(Kind kind, QPoint from, QPoint to = {}, double scale = 1.0)
{
    Mark m;
    m.kind = kind;
    m.from = from;
    m.to = to;
    m.scale = scale;
    return m;
}

// Works on its own copy, so one `box` can serve both the outline rows and the filled ones.
Mark filled(Mark m)
{
    m.style.filled = true;
    return m;
}

Mark stroke(Kind kind, std::vector<QPoint> path)
{
    Mark m = make(kind, {});
    m.path = std::move(path);
    return m;
}

Mark text(QPoint at, const QString &lines, double scale = 1.0)
{
    Mark m = make(Kind::Text, at, {}, scale);
    m.text = lines;
    return m;
}

// An edit as the toolbar makes one: the list before, the list after.
using Edit = std::function<std::vector<Mark>(std::vector<Mark>)>;

// The points are captured by value because the edit runs long after this call, in another test
// function. The id is taken from the list as it stands at that moment, so the first mark in an
// empty list gets 1 and later edits can name it by that number.
Edit add(Kind kind, QPoint from, QPoint to)
{
    return [=](std::vector<Mark> marks) {
        Mark m = make(kind, from, to);
        m.id = nextId(marks);
        marks.push_back(m);
        return marks;
    };
}

// The id must be in the list when the edit runs: the pointer from `find` is used without a check.
// The mark is replaced in place, so it keeps its position, on which stacking and step numbers
// depend.
Edit change(int id, std::function<Mark(Mark)> how)
{
    return [=](std::vector<Mark> marks) {
        Mark *m = find(marks, id);
        *m = how(*m);
        return marks;
    };
}

// Keeps the order of the remaining marks. An id that isn't there leaves the list equal to what it
// was.
Edit remove(int id)
{
    return [=](std::vector<Mark> marks) {
        std::erase_if(marks, [id](const Mark &m) { return m.id == id; });
        return marks;
    };
}

} // namespace

// Has to follow the anonymous namespace: the macro specialises a Qt template, so it must stand at
// global scope and after `Edit` is known.
Q_DECLARE_METATYPE(std::vector<Edit>)

class MarksTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests. One ending in _data isn't a test itself: it fills
    // the table for the slot it is named after, which then runs once per row.
    void sizes_data();
    void sizes();
    void hits_data();
    // Several slots share the name of the function they test, and inside the class the slot's name
    // is found first. Those functions are therefore called with the full qorv::marks:: prefix; a
    // bare `hits(mark, point, tolerance)` would find this slot, which takes no arguments, and not
    // compile.
    void hits();
    void textBox();
    void stepNumbers();
    void topmostMark();
    void constrained_data();
    void constrained();
    void smoothing_data();
    void smoothing();
    void smoothingTakesOutJitter();
    void handles();
    void resized_data();
    void resized();
    void moved();
    void historyRoundTrip_data();
    void historyRoundTrip();
    void historyBranches();
    void historyKeepsSelectionSteps();
};

void MarksTest::sizes_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("stroke");
    QTest::addColumn<int>("block");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<int>("radius");
    // The pen rows fit stroke = width x scale, block = 4 x width x scale, sigma = 6 x width x
    // scale and radius = (10 + 2 x width) x scale. Here that gives 2, 8, 12 and 14.
    QTest::newRow("pen, thin") << Kind::Pen << 2 << 1.0 << 2 << 8 << 12.0 << 14;
    QTest::newRow("pen at 200%") << Kind::Pen << 2 << 2.0 << 4 << 16 << 24.0 << 28;
    QTest::newRow("pen at 150%") << Kind::Pen << 4 << 1.5 << 6 << 24 << 36.0 << 27;
    // Only the stroke is multiplied, 4 x 4 = 16. Block, blur and radius go by the plain width, so
    // the radius is 10 + 2 x 4 = 18.
    QTest::newRow("marker, four pens broad") << Kind::Marker << 4 << 1.0 << 16 << 16 << 24.0 << 18;
    QTest::newRow("marker, thick, 200%") << Kind::Marker << 8 << 2.0 << 64 << 64 << 96.0 << 52;
    // The smallest block and blur still hide: never below 8 device pixels.
    QTest::newRow("width 1") << Kind::Mosaic << 1 << 1.0 << 1 << 8 << 8.0 << 12;
    // The stroke is raised to 1, but the radius still goes by the width 0: 10 + 2 x 0 = 10,
    // against 12 for width 1.
    QTest::newRow("width 0 still draws") << Kind::Line << 0 << 1.0 << 1 << 8 << 8.0 << 10;
}

void MarksTest::sizes()
{
    QFETCH(Kind, kind);
    QFETCH(int, width);
    QFETCH(double, scale);
    Mark m = make(kind, {}, {}, scale);
    m.style.width = width;
    QFETCH(int, stroke);
    QFETCH(int, block);
    QFETCH(double, sigma);
    QFETCH(int, radius);
    QCOMPARE(strokeWidth(m), stroke);
    QCOMPARE(mosaicBlock(m), block);
    QCOMPARE(blurRadius(m), sigma);
    QCOMPARE(stepRadius(m), radius);
}

void MarksTest::hits_data()
{
    QTest::addColumn<Mark>("mark");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("hit");
    // Width 4 at 100%: strokes 2 pixels either side of the line through the
    // pixels' centres (x = 10.5 for the rectangle's left edge).
    const Mark box = make(Kind::Rectangle, {10, 10}, {50, 40});
    QTest::newRow("outline: on the edge") << box << QPoint(10, 25) << 0 << true;
    QTest::newRow("outline: inside, off the stroke") << box << QPoint(30, 25) << 0 << false;
    QTest::newRow("outline: 3 px outside") << box << QPoint(7, 25) << 0 << false;
    // The tolerance is added to half the stroke: 2 + 2 = 4 reaches a point 3 pixels away, which 2
    // alone does not.
    QTest::newRow("outline: 3 px outside, tolerance 2") << box << QPoint(7, 25) << 2 << true;
    QTest::newRow("outline: 3 px inside") << box << QPoint(13, 25) << 0 << false;
    QTest::newRow("outline, reversed corners") << make(Kind::Rectangle, {50, 40}, {10, 10}) << QPoint(50, 25) << 0
                                               << true;
    QTest::newRow("filled: inside") << filled(box) << QPoint(30, 25) << 0 << true;
    // A filled shape ends at its span with no stroke around it, so one pixel outside is already a
    // miss.
    QTest::newRow("filled: next to it") << filled(box) << QPoint(9, 25) << 0 << false;
    QTest::newRow("filled: next to it, tolerance 1") << filled(box) << QPoint(9, 25) << 1 << true;
    const Mark ellipse = make(Kind::Ellipse, {10, 10}, {50, 40});
    QTest::newRow("ellipse: top of the outline") << ellipse << QPoint(30, 10) << 0 << true;
    QTest::newRow("ellipse: left of the outline") << ellipse << QPoint(11, 25) << 0 << true;
    QTest::newRow("ellipse: centre") << ellipse << QPoint(30, 25) << 2 << false;
    // The span's corner is no part of the ellipse. Measured in the half axes 20 and 15 it lies at
    // 1 + 1 = 2, far outside the outline at 1.
    QTest::newRow("ellipse: the span's corner") << ellipse << QPoint(10, 10) << 2 << false;
    QTest::newRow("filled ellipse: centre") << filled(ellipse) << QPoint(30, 25) << 0 << true;
    // 18 and 13 pixels from the centre give (18/20)² + (13/15)² = 0.81 + 0.75 = 1.56, more than 1
    // and so outside.
    QTest::newRow("filled ellipse: near the corner") << filled(ellipse) << QPoint(12, 12) << 0 << false;
    const Mark line = make(Kind::Line, {10, 10}, {110, 10});
    QTest::newRow("line: middle") << line << QPoint(60, 10) << 0 << true;
    QTest::newRow("line: 3 px beside") << line << QPoint(60, 13) << 0 << false;
    QTest::newRow("line: 3 px beside, tolerance 1") << line << QPoint(60, 13) << 1 << true;
    QTest::newRow("line: past the end") << line << QPoint(113, 10) << 0 << false;
    // A line from a point to itself can't be hit even with a tolerance, unlike the pen stroke of a
    // single point further down.
    QTest::newRow("line of no length") << make(Kind::Line, {10, 10}, {10, 10}) << QPoint(10, 10) << 3 << false;
    // Head 18 px long (3 x 4 + 6), 18 wide at its base.
    const Mark arrow = make(Kind::Arrow, {10, 50}, {110, 50});
    QTest::newRow("arrow: shaft") << arrow << QPoint(50, 50) << 0 << true;
    QTest::newRow("arrow: beside the shaft") << arrow << QPoint(50, 56) << 0 << false;
    // Ten pixels behind the tip the head reaches 10 x 9 / 18 = 5 to either side, so 4 below the
    // axis is inside it, while the shaft reaches only 2.
    QTest::newRow("arrow: in the head, off the shaft") << arrow << QPoint(100, 54) << 0 << true;
    // 17 behind the tip the half width is 8.5, which still covers 8 below the axis.
    QTest::newRow("arrow: head's barb") << arrow << QPoint(93, 58) << 0 << true;
    QTest::newRow("arrow: past the tip") << arrow << QPoint(113, 50) << 0 << false;
    QTest::newRow("arrow: past the tip, tolerance 3") << arrow << QPoint(113, 50) << 3 << true;
    const std::vector<QPoint> corner{{10, 80}, {40, 80}, {40, 110}};
    QTest::newRow("pen: on a segment") << stroke(Kind::Pen, corner) << QPoint(25, 80) << 0 << true;
    QTest::newRow("pen: second segment") << stroke(Kind::Pen, corner) << QPoint(40, 95) << 0 << true;
    // A path is not filled: this point lies 15 pixels from both segments and misses, although it
    // is within the path's bounding box.
    QTest::newRow("pen: inside the corner") << stroke(Kind::Pen, corner) << QPoint(25, 95) << 2 << false;
    // The same point is tried on both kinds. The pen reaches 4 / 2 = 2 pixels, the marker 16 / 2 =
    // 8, so 7 is within the marker's reach alone.
    QTest::newRow("pen: 7 px beside") << stroke(Kind::Pen, corner) << QPoint(25, 87) << 0 << false;
    QTest::newRow("marker: 7 px beside its broad stroke") << stroke(Kind::Marker, corner) << QPoint(25, 87) << 0
                                                          << true;
    QTest::newRow("pen: a single point") << stroke(Kind::Pen, {{5, 5}}) << QPoint(6, 5) << 0 << true;
    // An empty path is a miss even at (0, 0), where the unused `from` and `to` lie.
    QTest::newRow("pen without points") << stroke(Kind::Pen, {}) << QPoint(0, 0) << 5 << false;
    QTest::newRow("text: inside its box") << text({200, 10}, "Hi") << QPoint(202, 14) << 0 << true;
    QTest::newRow("text: left of its box") << text({200, 10}, "Hi") << QPoint(196, 14) << 0 << false;
    QTest::newRow("empty text") << text({200, 10}, "") << QPoint(200, 10) << 3 << false;
    // Radius 18 at width 4.
    const Mark step = make(Kind::Step, {300, 300});
    QTest::newRow("step: centre") << step << QPoint(300, 300) << 0 << true;
    QTest::newRow("step: on the rim") << step << QPoint(318, 300) << 0 << true;
    QTest::newRow("step: 3 px off the rim") << step << QPoint(321, 300) << 2 << false;
    // The limit itself counts: the point is 21 from the centre and 18 + 3 = 21, while the 18 + 2 =
    // 20 of the row above falls short.
    QTest::newRow("step: 3 px off the rim, tolerance 3") << step << QPoint(321, 300) << 3 << true;
    // Mosaic and blur cover an area, so their inside is hit without `filled` being set.
    QTest::newRow("mosaic: inside") << make(Kind::Mosaic, {10, 10}, {50, 40}) << QPoint(30, 25) << 0 << true;
    QTest::newRow("blur: just outside") << make(Kind::Blur, {10, 10}, {50, 40}) << QPoint(51, 25) << 0 << false;
}

void MarksTest::hits()
{
    QFETCH(Mark, mark);
    QFETCH(QPoint, point);
    QFETCH(int, tolerance);
    QFETCH(bool, hit);
    QCOMPARE(qorv::marks::hits(mark, point, tolerance), hit);
}

void MarksTest::textBox()
{
    const QRect one = qorv::marks::textBox(text({7, 9}, "ccc"));
    const QRect three = qorv::marks::textBox(text({7, 9}, "a\nccc\nbb"));
    QCOMPARE(one.topLeft(), QPoint(7, 9));
    // Text sizes depend on the machine's fonts, so boxes are compared with each other and not with
    // fixed numbers.
    QVERIFY(one.width() > 10);
    // As wide as the widest line, one line's height per line.
    QCOMPARE(three.width(), one.width());
    QCOMPARE(three.height(), 3 * one.height());
    const QRect twice = qorv::marks::textBox(text({7, 9}, "ccc", 2.0));
    // Rounded font metrics needn't double exactly when the scale does, hence the 2 pixels of
    // slack.
    QVERIFY2(qAbs(twice.height() - 2 * one.height()) <= 2, qPrintable(QString::number(twice.height())));
    QVERIFY2(qAbs(twice.width() - 2 * one.width()) <= 2, qPrintable(QString::number(twice.width())));
    // Empty: where the caret stands, one line high, nothing to hit.
    const QRect empty = qorv::marks::textBox(text({7, 9}, ""));
    QCOMPARE(empty.width(), 0);
    QCOMPARE(empty.height(), one.height());
    QVERIFY(bounds(text({7, 9}, "")).isEmpty());
}

void MarksTest::stepNumbers()
{
    // A step's number is its place among the steps in the list, not its id. The arrow in between
    // must not be counted: id 12 is third in the list but step 2.
    std::vector<Mark> marks{make(Kind::Step, {0, 0}), make(Kind::Arrow, {0, 0}, {9, 9}), make(Kind::Step, {5, 5}),
                            make(Kind::Step, {8, 8})};
    for (size_t i = 0; i < marks.size(); ++i)
        marks[i].id = int(i) + 10;
    QCOMPARE(stepNumber(marks, 10), 1);
    QCOMPARE(stepNumber(marks, 11), 0); // not a step
    QCOMPARE(stepNumber(marks, 12), 2);
    QCOMPARE(stepNumber(marks, 13), 3);
    QCOMPARE(stepNumber(marks, 99), 0);
    // Deleting the first renumbers those after it.
    marks.erase(marks.begin());
    QCOMPARE(stepNumber(marks, 12), 1);
    QCOMPARE(stepNumber(marks, 13), 2);
}

void MarksTest::topmostMark()
{
    std::vector<Mark> marks{filled(make(Kind::Rectangle, {0, 0}, {100, 100})), make(Kind::Step, {50, 50}),
                            make(Kind::Line, {0, 90}, {100, 90})};
    // The ids 4, 2, 7 don't follow the list order. The topmost mark must be found by position,
    // later lying above earlier; going by the highest id would return the rectangle at (50, 50).
    marks[0].id = 4;
    marks[1].id = 2;
    marks[2].id = 7;
    QCOMPARE(markAt(marks, {50, 50}, 2), std::optional<int>(2)); // the step lies over the rectangle
    QCOMPARE(markAt(marks, {10, 10}, 2), std::optional<int>(4));
    QCOMPARE(markAt(marks, {20, 90}, 2), std::optional<int>(7));
    QCOMPARE(markAt(marks, {300, 300}, 2), std::optional<int>());
    // One more than the highest id. Counting the marks instead would give 4, which the rectangle
    // already has.
    QCOMPARE(nextId(marks), 8);
    QCOMPARE(nextId({}), 1);
    QCOMPARE(find(marks, 7)->kind, Kind::Line);
    // An id that isn't in the list gives a null pointer, here asked of a const list.
    QVERIFY(!find(std::as_const(marks), 3));
}

void MarksTest::constrained_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QPoint>("expected");
    // From (100, 100); the longer side of the drag is the square's.
    QTest::newRow("square, wider drag") << Kind::Rectangle << QPoint(140, 110) << QPoint(140, 140);
    // 4 left and 9 up: the 9 is used for both sides, and each axis keeps its own direction.
    QTest::newRow("square, up and left") << Kind::Rectangle << QPoint(96, 91) << QPoint(91, 91);
    // With no sideways movement there is no direction to keep, so the square opens to the right:
    // 30 up and 30 across.
    QTest::newRow("square from a straight drag") << Kind::Mosaic << QPoint(100, 70) << QPoint(130, 70);
    QTest::newRow("circle") << Kind::Ellipse << QPoint(80, 125) << QPoint(75, 125);
    QTest::newRow("blur square") << Kind::Blur << QPoint(120, 120) << QPoint(120, 120);
    // Lines keep their length and turn to the nearest multiple of 15 degrees.
    QTest::newRow("line, nearly level") << Kind::Line << QPoint(200, 106) << QPoint(200, 100);
    // 100 across and 30 down is 16.7 degrees and 104.4 long. At 15 degrees that becomes 104.4 x
    // 0.966 = 101 across and 104.4 x 0.259 = 27 down.
    QTest::newRow("line, 17 degrees down") << Kind::Line << QPoint(200, 130) << QPoint(201, 127);
    QTest::newRow("arrow, nearly up") << Kind::Arrow << QPoint(97, 40) << QPoint(100, 40);
    // 42 left and 45 down is 61.6 long, or 43.53 along each axis at 45 degrees. 56.47 and 143.53
    // then round to 56 and 144.
    QTest::newRow("arrow, 45 degrees back") << Kind::Arrow << QPoint(58, 145) << QPoint(56, 144);
    QTest::newRow("pen is free") << Kind::Pen << QPoint(123, 45) << QPoint(123, 45);
    QTest::newRow("step is free") << Kind::Step << QPoint(7, 8) << QPoint(7, 8);
}

void MarksTest::constrained()
{
    QFETCH(Kind, kind);
    QFETCH(QPoint, to);
    QFETCH(QPoint, expected);
    QCOMPARE(qorv::marks::constrained(kind, {100, 100}, to), expected);
}

void MarksTest::smoothing_data()
{
    QTest::addColumn<std::vector<QPoint>>("raw");
    QTest::addColumn<std::vector<QPoint>>("expected");
    QTest::newRow("nothing") << std::vector<QPoint>{} << std::vector<QPoint>{};
    QTest::newRow("one point") << std::vector<QPoint>{{3, 4}} << std::vector<QPoint>{{3, 4}};
    QTest::newRow("repeats dropped") << std::vector<QPoint>{{3, 4}, {3, 4}, {3, 4}} << std::vector<QPoint>{{3, 4}};
    // A straight stroke stays as it is, its ends kept.
    QTest::newRow("straight, with a pause")
        << std::vector<QPoint>{{0, 0}, {10, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}
        << std::vector<QPoint>{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    // A corner is rounded: the middle point pulled towards its neighbours.
    QTest::newRow("corner") << std::vector<QPoint>{{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}}
                            << std::vector<QPoint>{{0, 0}, {10, 0}, {14, 6}, {20, 10}, {20, 20}};
}

void MarksTest::smoothing()
{
    QFETCH(std::vector<QPoint>, raw);
    QFETCH(std::vector<QPoint>, expected);
    // In the corner row the middle point becomes the mean of five points, itself and two on either
    // side: x = (0 + 10 + 20 + 20 + 20) / 5 = 14, y = (0 + 0 + 0 + 10 + 20) / 5 = 6. Repeated
    // points must go, or a pause of the hand would show up in the result.
    QCOMPARE(smoothed(raw), expected);
}

void MarksTest::smoothingTakesOutJitter()
{
    // A hand drawing a level line, one or two pixels up and down.
    std::vector<QPoint> raw;
    // y alternates between 52 and 48 over 51 points, starting and ending on 52.
    for (int x = 0; x <= 200; x += 4)
        raw.push_back({x, 50 + (x / 4 % 2 == 0 ? 2 : -2)});
    const std::vector<QPoint> out = smoothed(raw);
    QCOMPARE(out.front(), raw.front());
    QCOMPARE(out.back(), raw.back());
    // Five alternating points average 50.4 or 49.6, well within 1 of the level. Two points at each
    // end are skipped, as they lack two neighbours on one side. The test adds 2 to `i` because
    // subtracting from the unsigned size would wrap round on a very short list.
    for (size_t i = 2; i + 2 < out.size(); ++i)
        QVERIFY2(qAbs(out[i].y() - 50) <= 1, qPrintable(QStringLiteral("point %1 at y %2").arg(i).arg(out[i].y())));
}

void MarksTest::handles()
{
    // Corners given in either order: the handles sit on the span.
    const std::vector<Handle> area = qorv::marks::handles(make(Kind::Ellipse, {30, 40}, {10, 20}));
    // Clockwise from the top-left corner: even indexes are corners, odd ones the middles of the
    // edges. The resize rows name handles by these numbers, so a change of order breaks them too.
    const std::vector<QPoint> expected{{10, 20}, {20, 20}, {30, 20}, {30, 30}, {30, 40}, {20, 40}, {10, 40}, {10, 30}};
    QCOMPARE(area.size(), expected.size());
    for (size_t i = 0; i < area.size(); ++i) {
        QCOMPARE(area[i].index, int(i));
        QCOMPARE(area[i].at, expected[i]);
    }
    const std::vector<Handle> ends = qorv::marks::handles(make(Kind::Arrow, {1, 2}, {3, 4}));
    QCOMPARE(ends.size(), size_t(2));
    QCOMPARE(ends[0].at, QPoint(1, 2));
    QCOMPARE(ends[1].at, QPoint(3, 4));
    for (Kind k : {Kind::Pen, Kind::Marker, Kind::Text, Kind::Step})
        QVERIFY(qorv::marks::handles(make(k, {1, 2}, {3, 4})).empty());
}

void MarksTest::resized_data()
{
    QTest::addColumn<Mark>("mark");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("span");
    const Mark box = make(Kind::Rectangle, {10, 20}, {30, 40});
    QTest::newRow("bottom-right corner") << box << 4 << QPoint(50, 60) << QRect(QPoint(10, 20), QPoint(50, 60));
    QTest::newRow("top edge, x ignored") << box << 1 << QPoint(99, 5) << QRect(QPoint(10, 5), QPoint(30, 40));
    // Dragging an edge past its opposite turns the shape over: left moves to 40, right stays at
    // 30, and the span runs from 30 to 40. The y of 0 is ignored.
    QTest::newRow("left edge past the right one") << box << 7 << QPoint(40, 0) << QRect(QPoint(30, 20), QPoint(40, 40));
    QTest::newRow("top-left past the bottom-right")
        << box << 0 << QPoint(50, 60) << QRect(QPoint(30, 40), QPoint(50, 60));
    QTest::newRow("top-right corner") << box << 2 << QPoint(35, 15) << QRect(QPoint(10, 15), QPoint(35, 40));
    // The corners are given in reverse, yet handle 6 is still the span's bottom-left. Its
    // opposite, (30, 20), stays put.
    QTest::newRow("bottom-left corner") << make(Kind::Mosaic, {30, 40}, {10, 20}) << 6 << QPoint(0, 45)
                                        << QRect(QPoint(0, 20), QPoint(30, 45));
    QTest::newRow("bottom edge") << make(Kind::Blur, {10, 20}, {30, 40}) << 5 << QPoint(0, 30)
                                 << QRect(QPoint(10, 20), QPoint(30, 30));
    // The right edge goes from 30 to 5, past the left one at 10, so the span becomes 5 to 10.
    QTest::newRow("right edge") << box << 3 << QPoint(5, 0) << QRect(QPoint(5, 20), QPoint(10, 40));
    // Indexes end at 7; one outside that range must leave the mark unchanged.
    QTest::newRow("no such handle") << box << 8 << QPoint(0, 0) << QRect(QPoint(10, 20), QPoint(30, 40));
    QTest::newRow("pen has none") << make(Kind::Pen, {10, 20}, {30, 40}) << 0 << QPoint(0, 0)
                                  << QRect(QPoint(10, 20), QPoint(30, 40));
}

void MarksTest::resized()
{
    QFETCH(Mark, mark);
    QFETCH(int, handle);
    QFETCH(QPoint, to);
    QFETCH(QRect, span);
    const Mark out = qorv::marks::resized(mark, handle, to);
    QCOMPARE(qorv::marks::span(out), span);
    if (out != mark) // normalised: `from` is the top-left corner
        QCOMPARE(out.from, span.topLeft());
    // An end of a line or arrow is just moved.
    const Mark line = make(Kind::Line, {1, 2}, {3, 4});
    // Handle 0 is `from` and 1 is `to`. The ends are not put in order as a shape's corners are,
    // since that would turn an arrow round.
    QCOMPARE(qorv::marks::resized(line, 0, {9, 9}).from, QPoint(9, 9));
    QCOMPARE(qorv::marks::resized(line, 1, {9, 9}).to, QPoint(9, 9));
    QCOMPARE(qorv::marks::resized(line, 1, {9, 9}).from, QPoint(1, 2));
}

void MarksTest::moved()
{
    Mark pen = stroke(Kind::Pen, {{1, 1}, {5, 7}});
    pen.from = {2, 2};
    pen.to = {3, 3};
    // The path and both end points must shift together, whichever of them the kind draws from: (1,
    // 1) goes to (11, 0), `from` to (12, 1).
    const Mark out = qorv::marks::moved(pen, {10, -1});
    QCOMPARE(out.path, (std::vector<QPoint>{{11, 0}, {15, 6}}));
    QCOMPARE(out.from, QPoint(12, 1));
    QCOMPARE(out.to, QPoint(13, 2));
}

void MarksTest::historyRoundTrip_data()
{
    QTest::addColumn<std::vector<Edit>>("edits");
    const auto colour = [](Mark m) {
        m.style.colour = palette[3];
        return m;
    };
    const auto thicker = [](Mark m) {
        m.style.width = widths[2];
        return m;
    };
    const auto nudge = [](Mark m) { return qorv::marks::moved(m, {5, -3}); };
    const auto stretch = [](Mark m) { return qorv::marks::resized(m, 4, {200, 150}); };
    const auto nothing = [](Mark m) { return m; };
    // The first mark added gets id 1, which the later edits rely on. The move takes the rectangle
    // to (15, 7) and (55, 47), then handle 4 drags its bottom-right corner to (200, 150).
    QTest::newRow("add, move, resize") << std::vector<Edit>{add(Kind::Rectangle, {10, 10}, {50, 50}),
                                                            change(1, nudge), change(1, stretch)};
    QTest::newRow("restyle twice, then delete")
        << std::vector<Edit>{add(Kind::Arrow, {0, 0}, {90, 90}), add(Kind::Ellipse, {5, 5}, {20, 20}),
                             change(1, colour), change(2, thicker), remove(1)};
    // Deleting the first step renumbers the others; undo brings it back
    // first in the list, numbered 1 again.
    QTest::newRow("steps renumbered")
        << std::vector<Edit>{add(Kind::Step, {10, 10}, {}), add(Kind::Step, {40, 10}, {}), add(Kind::Step, {70, 10}, {}),
                             remove(1), change(3, nudge), remove(2)};
    // A click that moved nothing is no step.
    QTest::newRow("clicks in between") << std::vector<Edit>{add(Kind::Mosaic, {0, 0}, {30, 30}), change(1, nothing),
                                                            change(1, nudge), change(1, nothing), remove(1)};
}

void MarksTest::historyRoundTrip()
{
    QFETCH(std::vector<Edit>, edits);
    History history;
    // Starts with the empty list, so that states[i - 1] and states[i] are the two sides of the
    // i-th real change.
    std::vector<std::vector<Mark>> states{{}};
    for (const Edit &edit : edits) {
        const std::vector<Mark> after = edit(states.back());
        history.record({states.back(), after, std::nullopt});
        // Unchanged lists are recorded above but not added here, so a history that kept them would
        // fall out of line with `states` while undoing. In the row with clicks, five edits make
        // three changes.
        if (after != states.back())
            states.push_back(after);
    }
    // Undo to the start goes through every state recorded on the way back.
    for (size_t i = states.size() - 1; i > 0; --i) {
        const Step *step = history.undo();
        QVERIFY(step);
        QCOMPARE(step->before, states[i - 1]);
        QCOMPARE(step->after, states[i]);
    }
    QVERIFY(!history.canUndo());
    // At either end of the history the call returns null and there is no step to apply.
    QVERIFY(!history.undo());
    // And redo to the end through them all again.
    for (size_t i = 1; i < states.size(); ++i) {
        const Step *step = history.redo();
        QVERIFY(step);
        QCOMPARE(step->after, states[i]);
    }
    QVERIFY(!history.canRedo());
    QVERIFY(!history.redo());
    QVERIFY(history.canUndo());
}

void MarksTest::historyBranches()
{
    const std::vector<Mark> none, one{make(Kind::Line, {0, 0}, {9, 9})}, two{one[0], make(Kind::Step, {4, 4})};
    History history;
    history.record({none, one, std::nullopt});
    history.record({one, two, std::nullopt});
    // The history now stands at `one`, with the step to `two` left to redo.
    QCOMPARE(history.undo()->before, one);
    // A step that changes nothing keeps what can be redone.
    history.record({one, one, std::nullopt});
    QVERIFY(history.canRedo());
    // A new change drops it.
    const std::vector<Mark> other{make(Kind::Pen, {1, 1})};
    history.record({one, other, std::nullopt});
    QVERIFY(!history.canRedo());
    // The step to `two` was replaced, so undo meets `other` first and then the step from the empty
    // list to `one`.
    QCOMPARE(history.undo()->after, other);
    QCOMPARE(history.undo()->after, one);
    QVERIFY(!history.canUndo());
    history.clear();
    // Both steps had just been undone and could have been redone, so this shows that `clear` drops
    // them as well.
    QVERIFY(!history.canRedo());
    QVERIFY(!history.redo());
}

void MarksTest::historyKeepsSelectionSteps()
{
    // A reset by the right button on a selection without marks: the marks
    // are unchanged but the selection goes, and undo must bring it back.
    History history;
    // The third value is the selection before the step. Equal lists alone are no step, as the
    // tests above show, so a selection given here must be enough to have it kept.
    history.record({{}, {}, QRect(10, 20, 30, 40)});
    const Step *step = history.undo();
    QVERIFY(step);
    QCOMPARE(step->selectionBefore, std::optional<QRect>(QRect(10, 20, 30, 40)));
}

// Supplies main() and the application object, which measuring text needs. The moc output is
// included afterwards because the Q_OBJECT class is declared in this .cpp and moc's code needs to
// see its definition.
QTEST_MAIN(MarksTest)
#include "tst_marks.moc"
