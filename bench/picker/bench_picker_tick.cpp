// Times the magnifier tick on the running X display: the tick as the program
// runs it (grabbing only the pixels that reach the canvas) against the same
// tick grabbing the whole screen, plus resident memory over 10,000 ticks.
// Run it through run_picker_bench.py, which gives it an Xvfb of each size
// (run_wayland_bench.py and run_sway_bench.py run it on Wayland desktops).
//
// usage: bench_picker_tick [rounds [memory-ticks]]   (defaults 10 and 10000)
#include "bench/resident.h"
#include "app/layout.h"
#include "picker/frozen_screen.h"
#include "picker/magnifier.h"
#include "platform/screen.h"
#include "shared/values.h"
#include "widgets/skin.h"
#include "widgets/window.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace qorv;

// Something to look at that changes from pixel to pixel, so the colour, the
// texts and the swatch change on every tick as they would over a photo.
QLabel *wallpaper(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000 | (rng.generate() & 0xffffff);
    }
    auto *w = new QLabel;
    w->setWindowFlags(Qt::FramelessWindowHint);
    w->setPixmap(QPixmap::fromImage(img));
    w->setGeometry(QRect(QPoint(0, 0), size));
    return w;
}

struct Samples {
    std::vector<double> tick, withPaint;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void runTicks(int n, 程序值 &值, const platform::ScreenSource &屏幕, 取色控件 &c, 放大图画法 画法,
              QRandomGenerator &rng, QSize screen, Samples *out)
{
    QElapsedTimer t;
    for (int i = 0; i < n; ++i) {
        QCursor::setPos(int(rng.bounded(screen.width())), int(rng.bounded(screen.height())));
        QCoreApplication::processEvents();
        // The server answers in order: without this round trip the tick's
        // first request would wait for the warp and the last repaint, which
        // in the program are long done 50 ms later when the timer fires.
        (void)屏幕.size();
        t.start();
        时钟_取色周期(值, 屏幕, c, 画法);
        const qint64 tickNs = t.nsecsElapsed();
        QCoreApplication::processEvents(); // the repaint the tick asked for
        const qint64 allNs = t.nsecsElapsed();
        if (out) {
            out->tick.push_back(tickNs / 1e6);
            out->withPaint.push_back(allNs / 1e6);
        }
    }
}

void report(const char *what, const Samples &s)
{
    std::printf("  %-22s median %7.3f ms  p95 %7.3f ms   (with repaint: median %7.3f ms, p95 %7.3f ms; n=%zu)\n",
                what, percentile(s.tick, 0.5), percentile(s.tick, 0.95), percentile(s.withPaint, 0.5),
                percentile(s.withPaint, 0.95), s.tick.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const long rssAtStart = residentKiB();
    platform::SkinH_AttachEx(QStringLiteral(QORV_BENCH_SKIN), QString());

    auto 屏幕 = platform::makeScreenSource();
    // Held for the whole run, as pick mode holds it: a source that watches
    // the screen only while held (the desktop portal's stream) has pixels
    // once its first picture arrived.
    屏幕->hold();
    QElapsedTimer waited;
    waited.start();
    while (屏幕->pointerEverywhere() && 屏幕->grab(QRect(0, 0, 1, 1)).isNull() && waited.elapsed() < 120000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    const QSize screen = 屏幕->size();
    QLabel *paper = wallpaper(screen);
    paper->show();

    程序值 值;
    主界面 ui;
    建立主界面(ui, QStringLiteral("bench@example.org"));
    ui.窗口_主界面->show();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }

    // Where the desktop tells only our own windows where the pointer is, pick
    // mode reads a still picture taken as it starts: so do the ticks here.
    std::unique_ptr<FrozenScreen> still;
    if (!屏幕->pointerEverywhere()) {
        still = std::make_unique<FrozenScreen>(屏幕->stillPicture(), *屏幕);
        std::printf("a still picture of %dx%d (the desktop gives no pointer position)\n", still->size().width(),
                    still->size().height());
    }
    const platform::ScreenSource &source = still ? *still : *屏幕;

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int memoryTicks = argc > 2 ? std::max(0, std::atoi(argv[2])) : 10000;
    QRandomGenerator rng(42);
    取色控件 &c = ui.取色;
    runTicks(100, 值, source, c, 画放大图, rng, screen, nullptr); // warm-up
    runTicks(5, 值, source, c, 画放大图_整屏, rng, screen, nullptr);

    // Interleaved rounds, so that both ways see the same conditions.
    Samples clipped, whole;
    for (int round = 0; round < rounds; ++round) {
        runTicks(200, 值, source, c, 画放大图, rng, screen, &clipped);
        runTicks(20, 值, source, c, 画放大图_整屏, rng, screen, &whole);
    }

    const long before = residentKiB();
    runTicks(memoryTicks, 值, source, c, 画放大图, rng, screen, nullptr);
    const long after = residentKiB();

    std::printf("screen %dx%d\n", screen.width(), screen.height());
    report("tick (clipped grab)", clipped);
    report("tick (whole screen)", whole);
    std::printf("  whole-screen / clipped median: %.1f x\n",
                percentile(whole.tick, 0.5) / percentile(clipped.tick, 0.5));
    std::printf("  resident memory: %ld KiB at start, %ld KiB before %d ticks, %ld KiB after, growth %ld KiB\n",
                rssAtStart, before, memoryTicks, after, after - before);
    std::printf("RESULT %dx%d clipped_median_ms=%.4f clipped_p95_ms=%.4f whole_median_ms=%.4f "
                "whole_p95_ms=%.4f rss_growth_kib=%ld\n",
                screen.width(), screen.height(), percentile(clipped.tick, 0.5), percentile(clipped.tick, 0.95),
                percentile(whole.tick, 0.5), percentile(whole.tick, 0.95), after - before);
    delete paper;
    delete ui.窗口_主界面;
    屏幕->release();
    return 0;
}
