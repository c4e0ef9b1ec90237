// Times the marks' renderer offscreen: the repaint of one pointer move while
// an arrow is dragged over a 3840x2160 frozen desktop with 50 marks placed
// (against a render of the whole selection, the way without dirty
// rectangles, in the same run), and mosaic and blur over 1000x1000 pixels
// (the blur computed anew each time, then repainted from the kept one).
//
// usage: bench_marks [moves [rounds]]   (defaults 400 and 15)
#include "capture/mark_render.h"
#include "capture/marks.h"
#include "convert/picture_bytes.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace qorv::marks;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() * 95 / 100];
}

double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

std::vector<double> timed(int rounds, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(milliseconds(work));
    return times;
}

// A desktop of text on white: what marks are drawn over.
QImage desktop(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QFont font = QGuiApplication::font();
    font.setPixelSize(15);
    p.setFont(font);
    for (int y = 18; y < size.height(); y += 20)
        p.drawText(8, y, QString("Build %1 passed in 42 s; 中文 texts and numbers 0123456789 ").arg(y).repeated(6));
    return img;
}

Mark mark(Kind kind, QPoint from, QPoint to, int id)
{
    Mark m;
    m.id = id;
    m.kind = kind;
    m.from = from;
    m.to = to;
    m.style.colour = palette[id % 8];
    return m;
}

// 50 marks of every kind spread over the desktop, the last an arrow.
std::vector<Mark> placed(QSize size)
{
    QRandomGenerator random(5);
    const auto anywhere = [&](int margin) {
        return QPoint(random.bounded(margin, size.width() - margin), random.bounded(margin, size.height() - margin));
    };
    const auto near = [&](QPoint p, int reach) {
        return p + QPoint(random.bounded(-reach, reach), random.bounded(-reach, reach));
    };
    const std::vector<std::pair<Kind, int>> mix{{Kind::Rectangle, 10}, {Kind::Ellipse, 5}, {Kind::Line, 5},
                                                {Kind::Pen, 6},        {Kind::Marker, 3},  {Kind::Text, 5},
                                                {Kind::Step, 5},       {Kind::Mosaic, 2},  {Kind::Blur, 1},
                                                {Kind::Arrow, 8}};
    std::vector<Mark> marks;
    for (const auto &[kind, count] : mix)
        for (int i = 0; i < count; ++i) {
            const QPoint at = anywhere(400);
            Mark m = mark(kind, at, near(at, 350), int(marks.size()) + 1);
            if (kind == Kind::Mosaic || kind == Kind::Blur)
                m.to = at + QPoint(500, 400);
            if (kind == Kind::Text)
                m.text = QStringLiteral("Look here 看这里\nsecond line");
            if (kind == Kind::Pen || kind == Kind::Marker)
                for (int k = 0; k < 60; ++k)
                    m.path.push_back(at + QPoint(k * 6, int(40 * std::sin(k / 6.0))));
            marks.push_back(m);
        }
    return marks;
}

void pointerMoves(int moves)
{
    const QImage frozen = desktop({3840, 2160});
    const QRect selection = frozen.rect();
    std::vector<Mark> marks = placed(frozen.size());
    QImage target = frozen.copy();
    render(target, {0, 0}, selection, selection, frozen, marks); // the blur computed once, as when it was drawn
    // The last arrow's head follows the pointer round a circle over the
    // others, ten pixels a move.
    Mark &arrow = marks.back();
    arrow.from = {1900, 1080};
    std::vector<double> times;
    for (int i = 0; i < moves; ++i) {
        const double angle = i * 10.0 / 700.0;
        const QRect before = bounds(arrow);
        arrow.to = arrow.from + QPoint(int(700 * std::cos(angle)), int(700 * std::sin(angle)));
        const QRect dirty = before | bounds(arrow);
        times.push_back(milliseconds([&] { render(target, {0, 0}, dirty, selection, frozen, marks); }));
    }
    const std::vector<double> whole =
        timed(15, [&] { render(target, {0, 0}, selection, selection, frozen, marks); });
    std::printf("pointer move, arrow dragged over 50 marks at 3840x2160 (goal 4 ms)\n");
    std::printf("  dirty rectangle: median %7.3f ms  p95 %7.3f ms  (n=%d)\n", median(times), percentile95(times), moves);
    std::printf("  whole selection: median %7.3f ms  (n=15)   whole / dirty: %.0f x\n", median(whole),
                median(whole) / median(times));
}

void filters(int rounds)
{
    const QImage frozen = desktop({1400, 1200});
    const QRect area(100, 100, 1000, 1000);
    QImage target = frozen.copy();
    std::printf("1000x1000 (goal 30 ms)\n");
    for (double scale : {1.0, 2.0}) {
        Mark mosaic = mark(Kind::Mosaic, area.topLeft(), area.bottomRight(), 1);
        Mark blur = mark(Kind::Blur, area.topLeft(), area.bottomRight(), 1);
        blur.scale = mosaic.scale = scale;
        const std::vector<double> plain = timed(rounds, [&] { render(target, {0, 0}, area, area, frozen, {}); });
        const std::vector<double> mosaicTimes =
            timed(rounds, [&] { render(target, {0, 0}, area, area, frozen, {mosaic}); });
        const std::vector<double> blurTimes = timed(rounds, [&] {
            forgetBlurs();
            render(target, {0, 0}, area, area, frozen, {blur});
        });
        const std::vector<double> keptTimes = timed(rounds, [&] { render(target, {0, 0}, area, area, frozen, {blur}); });
        std::printf("  scale %.0f%%: frozen copy alone %6.2f ms | mosaic (block %d) %6.2f ms | blur (sigma %.0f) "
                    "%6.2f ms, repainted from the kept one %6.2f ms  (medians, n=%d)\n",
                    scale * 100, median(plain), mosaicBlock(mosaic), median(mosaicTimes), blurRadius(blur),
                    median(blurTimes), median(keptTimes), rounds);
    }
    forgetBlurs();
}

// The save of a whole 4K selection as PNG with 50 marks: the render and then
// the same encoding as before. The marks change what is encoded (a picture
// with marks compresses differently), so the baseline is the save as it was
// before marks (a copy of the selection's pixels, then the encoding) of a
// picture with those pixels, beside the unmarked picture's.
void save(int rounds)
{
    const QImage frozen = desktop({3840, 2160});
    const QRect selection = frozen.rect();
    const std::vector<Mark> marks = placed(frozen.size());
    const QImage marked = rendered(frozen, selection, marks);
    const QByteArray png = QByteArrayLiteral("png");
    const std::vector<double> plain = timed(rounds, [&] { qorv::convert::pictureBytes(frozen.copy(selection), png); });
    const std::vector<double> encode = timed(rounds, [&] { qorv::convert::pictureBytes(marked.copy(), png); });
    const std::vector<double> render = timed(rounds, [&] { rendered(frozen, selection, marks); });
    const std::vector<double> whole =
        timed(rounds, [&] { qorv::convert::pictureBytes(rendered(frozen, selection, marks), png); });
    std::printf("save of the whole 3840x2160 selection as PNG (goal: the encoding plus the render, no more)\n");
    std::printf("  unmarked picture saved %6.1f ms | marked pixels saved as before %6.1f ms + render %5.1f ms = %6.1f ms"
                " | marked save %6.1f ms  (medians, n=%d)\n",
                median(plain), median(encode), median(render), median(encode) + median(render), median(whole), rounds);
    forgetBlurs();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int moves = argc > 1 ? std::atoi(argv[1]) : 400;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    pointerMoves(moves);
    filters(rounds);
    save(std::max(3, rounds / 3));
    return 0;
}
