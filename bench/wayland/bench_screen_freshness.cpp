// How fresh the screen source's pixels are: reads one pixel through the
// program's screen source every millisecond, as a tick would, and prints each
// reading with its CLOCK_MONOTONIC time. run_wayland_bench.py shows a window
// whose colour changes on every frame under that pixel and compares the
// readings with the times the compositor showed each colour.
//
// usage: bench_screen_freshness X Y SECONDS
//   prints "ready" once the source gives pixels, then "seen NANOSECONDS RRGGBB"
#include "platform/screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s X Y SECONDS\n", argv[0]);
        return 2;
    }
    const QRect spot(std::atoi(argv[1]), std::atoi(argv[2]), 1, 1);
    const double seconds = std::atof(argv[3]);
    auto screen = qorv::platform::makeScreenSource();
    bool lost = false;
    screen->whenUnavailable([&](const QString &why) {
        std::fprintf(stderr, "screen unavailable: %s\n", qPrintable(why));
        lost = true;
    });
    screen->hold();

    QElapsedTimer waited;
    waited.start();
    while (!lost && screen->grab(spot).isNull() && waited.elapsed() < 120000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    if (lost || screen->grab(spot).isNull()) {
        std::fprintf(stderr, "no pixels from the screen source\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000 && !lost) {
        QCoreApplication::processEvents();
        const QImage px = screen->grab(spot);
        const long long now = monotonicNs();
        if (!px.isNull())
            std::printf("seen %lld %06x\n", now, px.pixel(0, 0) & 0xffffff);
        QThread::usleep(1000);
    }
    screen->release();
    return lost ? 1 : 0;
}
