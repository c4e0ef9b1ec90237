// Times the outline of the window under the pointer before the press, on the
// running X display with the windows that are open on it (the window
// manager's own list, as the program reads it): one pointer move handled and
// repainted, where every move lands on another window (the outline moves and
// its size changes) and where moves go a few pixels at a time as a hand
// does; the window list read once during the capture's wait before the grab. Baseline, same run:
// the same moves with no window known, where only the magnifier follows.
// Run it through run_window_outline_bench.py, which opens the windows.
//
// usage: bench_window_outline [moves]   (default 400)
#include "bench/capture/bench_rig.h"
#include "app/bindings.h"
#include "app/layout.h"
#include "app/services.h"
#include "app/startup.h"
#include "platform/screen.h"
#include "platform/window_list.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/skin.h"
#include "widgets/window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace qorv;

// The real list, timed as the capture reads it.
class TimedWindows final : public platform::WindowList
{
public:
    std::unique_ptr<platform::WindowList> real = platform::makeWindowList();
    bool none = false;
    mutable std::vector<double> readMs;
    mutable size_t count = 0;
    std::vector<QRect> stackedWindows(WId leaveOut) const override
    {
        if (none)
            return {};
        QElapsedTimer t;
        t.start();
        std::vector<QRect> all = real->stackedWindows(leaveOut);
        readMs.push_back(double(t.nsecsElapsed()) / 1e6);
        count = all.size();
        return all;
    }
};

// One capture: the pointer moves through `path`, each move handled and
// painted before the next; then Esc.
std::vector<double> hover(主界面 &ui, BenchScreen &screen, const std::vector<QPoint> &path)
{
    std::vector<double> out;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        platform::Window *o = overlay();
        if (!o)
            return;
        poll.stop();
        // The first paint and the window manager done.
        settle(300);
        for (QPoint p : path) {
            screen.pointerAt = p;
            QElapsedTimer t;
            t.start();
            QMouseEvent ev(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(o, &ev);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            out.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        o->close();
    });
    poll.start();
    ui.截图.按钮_截图->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    准备应用程序(app);
    platform::SkinH_AttachEx(QStringLiteral(QORV_BENCH_SKIN), QString());
    const int moves = argc > 1 ? atoi(argv[1]) : 400;

    static 程序值 值;
    创建起点(值);
    服务 s;
    auto screen = std::make_unique<BenchScreen>();
    BenchScreen &benchScreen = *screen;
    s.屏幕 = std::move(screen);
    auto windows = std::make_unique<TimedWindows>();
    TimedWindows &timed = *windows;
    s.窗口列表 = std::move(windows);
    s.消息框 = std::make_unique<SilentMessages>();
    s.文件对话框 = std::make_unique<NoDialogs>();
    主界面 ui;
    建立主界面(ui, QStringLiteral("bench@example.org"));
    绑定截图(值, s, ui);
    ui.窗口_主界面->show();
    settle(500);

    // The runner stacks its windows 36 pixels apart down and right from
    // (40, 40): a move of 36 pixels either way is over another stack.
    const QSize size = benchScreen.size();
    std::vector<QPoint> jumps, hand;
    for (int i = 0; i < moves; ++i) {
        const int k = i % 40;
        jumps.push_back(QPoint(60 + 36 * (k % 20) + (i / 40) % 7, 60 + 36 * (k % 20) + (k / 20) * 5));
        hand.push_back(QPoint(size.width() / 4 + (i * 5) % (size.width() / 2), size.height() / 4 + (i * 3) % (size.height() / 2)));
    }
    const double jump = median(hover(ui, benchScreen, jumps));
    const double step = median(hover(ui, benchScreen, hand));
    const double read = median(timed.readMs);
    const size_t count = timed.count;
    timed.none = true;
    const double baseJump = median(hover(ui, benchScreen, jumps));
    const double baseStep = median(hover(ui, benchScreen, hand));

    std::printf("screen %dx%d, %zu windows listed (read in %.2f ms during the wait before the grab)\n", size.width(),
                size.height(), count, read);
    std::printf("  a move onto another window:  median %.3f ms (no window known: %.3f ms, %+.3f ms)\n", jump,
                baseJump, jump - baseJump);
    std::printf("  a move of a few pixels:      median %.3f ms (no window known: %.3f ms, %+.3f ms)\n", step, baseStep,
                step - baseStep);
    std::printf("RESULT %dx%d windows=%zu read_ms=%.3f jump_ms=%.3f step_ms=%.3f base_jump_ms=%.3f base_step_ms=%.3f\n",
                size.width(), size.height(), count, read, jump, step, baseJump, baseStep);
    delete ui.窗口_主界面;
    return 0;
}
