// Times a capture on the running X display, through the program's own layout,
// binding and handlers: from the click on 按钮_截图 to the dimmed overlay
// being mapped by the server, to its first paint beginning and to that paint
// drawn on the screen by the server; the handling of one pointer move of a drag
// over the whole screen; one frame of the magnifier that follows the pointer
// before the press (the move handled and the overlay repainted); and
// resident memory after 1 and after 50 captures.
// Baseline, same run: the whole-screen snapshot as plain Qt takes it
// (QScreen::grabWindow) against the program's X server read.
// Run it through run_capture_bench.py, which gives it an Xvfb of each size.
//
// usage: bench_capture [captures [moves [memory-captures]]]   (defaults 9, 400, 50)
#include "bench/capture/bench_rig.h"
#include "bench/resident.h"
#include "app/bindings.h"
#include "app/layout.h"
#include "app/services.h"
#include "app/startup.h"
#include "widgets/canvas.h"
#include "platform/screen.h"
#include "shared/values.h"
#include "widgets/skin.h"
#include "widgets/window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <sys/socket.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace qorv;

// Watches, on a connection of its own, every window created on the display
// and notes when the server maps it: the moment the overlay is mapped,
// whatever the program's own event loop is busy with then.
class MapWatch
{
public:
    MapWatch()
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        thread_ = std::thread([this] { run(); });
    }
    ~MapWatch()
    {
        stop_ = true;
        xcb_shutdown_for_reading(c_);
        thread_.join();
        xcb_disconnect(c_);
    }
    // Nanoseconds on `clock` when `w` was last mapped, or -1.
    qint64 mappedAt(xcb_window_t w)
    {
        std::lock_guard<std::mutex> lock(m_);
        auto it = mapped_.find(w);
        return it == mapped_.end() ? -1 : it->second;
    }
    void forget()
    {
        std::lock_guard<std::mutex> lock(m_);
        mapped_.clear();
    }
    QElapsedTimer clock;

private:
    static void xcb_shutdown_for_reading(xcb_connection_t *c) { ::shutdown(xcb_get_file_descriptor(c), SHUT_RD); }
    void run()
    {
        while (!stop_) {
            xcb_generic_event_t *ev = xcb_wait_for_event(c_);
            if (!ev)
                return;
            const int type = ev->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const xcb_window_t w = reinterpret_cast<xcb_create_notify_event_t *>(ev)->window;
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &mask);
                // On a busy machine the window may be mapped before this
                // watch could ask to hear of it: note it now, late rather
                // than never.
                std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
                    xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr), &std::free);
                if (a && a->map_state != XCB_MAP_STATE_UNMAPPED) {
                    std::lock_guard<std::mutex> lock(m_);
                    mapped_.emplace(w, clock.nsecsElapsed());
                }
            } else if (type == XCB_MAP_NOTIFY) {
                const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t *>(ev)->window;
                std::lock_guard<std::mutex> lock(m_);
                mapped_[w] = clock.nsecsElapsed();
            }
            std::free(ev);
        }
    }
    xcb_connection_t *c_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::map<xcb_window_t, qint64> mapped_;
};

void send(QWidget *w, QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held, QPoint pos)
{
    QMouseEvent ev(type, QPointF(pos), QPointF(pos), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &ev);
}

void key(platform::Window *o, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, m);
    QCoreApplication::sendEvent(o->windowHandle(), &press);
}

// A drag with the tool in hand on the selection canvas `c`: the press and the
// release go to the canvas, the moves to the window, as the server sends
// them; each move handled and painted, timed into `out` when given.
void drawMark(platform::Window *o, platform::Canvas *c, BenchScreen &screen, QPoint from,
              const std::vector<QPoint> &through, std::vector<double> *out = nullptr)
{
    screen.pointerAt = from;
    send(c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from - c->pixelGeometry().topLeft());
    for (QPoint p : through) {
        screen.pointerAt = p;
        QElapsedTimer t;
        t.start();
        send(o, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, p);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (out)
            out->push_back(double(t.nsecsElapsed()) / 1e6);
    }
    send(c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, screen.pointerAt - c->pixelGeometry().topLeft());
}

struct Markup {
    std::vector<double> arrowMs, mosaicMs, blurMs;
};

// On the whole screen selected (Ctrl+A), 50 arrows and rectangles placed;
// then the moves of one more arrow, and of a mosaic and a blur spanning
// 1000x1000 pixels, each move handled and repainted.
Markup markup(platform::Window *o, BenchScreen &screen, int moves)
{
    Markup out;
    auto *c = o->findChild<platform::Canvas *>(QString::fromUtf8("画板_截屏"));
    key(o, Qt::Key_A, Qt::ControlModifier);
    const QSize s = screen.size();
    for (int i = 0; i < 50; ++i) {
        key(o, i % 2 ? Qt::Key_R : Qt::Key_A);
        const QPoint at(40 + (i * 71) % (s.width() - 300), 40 + (i * 53) % (s.height() - 300));
        drawMark(o, c, screen, at, {at + QPoint(120, 60), at + QPoint(240, 180)});
    }
    key(o, Qt::Key_A);
    std::vector<QPoint> hand;
    for (int i = 0; i < moves; ++i)
        hand.push_back(QPoint(s.width() / 2 + (i * 7) % 400, s.height() / 2 + (i * 3) % 200));
    drawMark(o, c, screen, {s.width() / 3, s.height() / 3}, hand, &out.arrowMs);
    // Growing a pixel a move to 1000x1000: each move a new rectangle, as a
    // hand drags it, so no move can reuse what an earlier one computed.
    std::vector<QPoint> corner;
    const int steps = std::max(1, moves / 4);
    for (int i = 0; i < steps; ++i)
        corner.push_back(QPoint(1200 - steps + i, 1100 - steps + i));
    key(o, Qt::Key_X);
    drawMark(o, c, screen, {200, 100}, corner, &out.mosaicMs);
    key(o, Qt::Key_B);
    drawMark(o, c, screen, {200, 100}, corner, &out.blurMs);
    return out;
}

struct Capture {
    double mappedMs = -1;
    double paintedMs = -1;
    // The first paint done and in the X server's hands: the pixels a person
    // sees.
    double shownMs = -1;
    std::vector<double> moveMs;
    std::vector<double> magnifierMs;
    Markup marks;
};

// The magnifier's frames: pointer moves with no button held, each handled
// and painted (the repaint of where the magnifier was and where it goes)
// before the next.
void magnifierFrames(platform::Window *o, BenchScreen &screen, int frames, std::vector<double> &out)
{
    const QSize s = screen.size();
    for (int i = 0; i < frames; ++i) {
        // Across the middle of the screen, a few pixels a move as a hand goes.
        screen.pointerAt = QPoint(s.width() / 3 + (i * 7) % (s.width() / 3), s.height() / 2 + (i * 3) % 200);
        QElapsedTimer t;
        t.start();
        send(o, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, screen.pointerAt);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        out.push_back(double(t.nsecsElapsed()) / 1e6);
    }
}

// One capture: click, wait for the overlay, optionally drag over the whole
// screen, then Esc.
Capture capture(主界面 &ui, MapWatch &watch, BenchScreen &screen, int moves, int frames = 0, int markMoves = 0)
{
    Capture out;
    watch.forget();
    bool painted = false;
    xcb_window_t overlayId = 0;
    struct PaintWatch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && onPaint)
                onPaint();
            return false;
        }
    } paintWatch;
    qint64 clickAt = 0;
    paintWatch.onPaint = [&] {
        if (!painted) {
            painted = true;
            out.paintedMs = double(watch.clock.nsecsElapsed() - clickAt) / 1e6;
            // Once the paint that begins now has been flushed: a round trip
            // on the program's own connection returns after the server has
            // drawn what was sent before it.
            QTimer::singleShot(0, [&] {
                xcb_connection_t *c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                out.shownMs = double(watch.clock.nsecsElapsed() - clickAt) / 1e6;
            });
        }
    };
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        platform::Window *o = overlay();
        if (o && !overlayId) {
            overlayId = xcb_window_t(o->winId());
            o->installEventFilter(&paintWatch);
        }
        const bool late = watch.clock.nsecsElapsed() - clickAt > 10'000'000'000;
        if (!late && (!o || out.shownMs < 0 || watch.mappedAt(overlayId) < 0))
            return;
        if (!o)
            return;
        poll.stop();
        if (watch.mappedAt(overlayId) >= 0)
            out.mappedMs = double(watch.mappedAt(overlayId) - clickAt) / 1e6;
        if (frames > 0)
            magnifierFrames(o, screen, frames, out.magnifierMs);
        if (moves > 0) {
            const QSize s = screen.size();
            send(o, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {0, 0});
            QElapsedTimer t;
            for (int i = 0; i < moves; ++i) {
                // Alternate between two corners so every move changes the
                // rectangle, nearly the whole screen each time.
                screen.pointerAt = QPoint(s.width() - 1 - i % 2, s.height() - 1 - i % 2);
                t.start();
                send(o, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, screen.pointerAt);
                out.moveMs.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            send(o, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, screen.pointerAt);
        }
        if (markMoves > 0)
            out.marks = markup(o, screen, markMoves);
        o->close();
    });
    poll.start();
    clickAt = watch.clock.nsecsElapsed();
    ui.截图.按钮_截图->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return out;
}

double grabMs(const std::function<QImage()> &grab, int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        const QImage img = grab();
        v.push_back(double(t.nsecsElapsed()) / 1e6);
        if (img.isNull())
            return -1;
    }
    return median(v);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    准备应用程序(app);
    platform::SkinH_AttachEx(QStringLiteral(QORV_BENCH_SKIN), QString());
    const int captures = argc > 1 ? atoi(argv[1]) : 9;
    const int moves = argc > 2 ? atoi(argv[2]) : 400;
    const int memoryCaptures = argc > 3 ? atoi(argv[3]) : 50;

    static 程序值 值;
    创建起点(值);
    服务 s;
    auto screen = std::make_unique<BenchScreen>();
    BenchScreen &benchScreen = *screen;
    s.屏幕 = std::move(screen);
    s.消息框 = std::make_unique<SilentMessages>();
    s.文件对话框 = std::make_unique<NoDialogs>();
    主界面 ui;
    建立主界面(ui, QStringLiteral("bench@example.org"));
    绑定截图(值, s, ui);
    MapWatch watch;
    watch.clock.start();
    ui.窗口_主界面->show();
    settle(500);

    const QSize size = benchScreen.size();
    std::vector<double> mapped, painted, shown;
    int unseen = 0;
    for (int i = 0; i < captures; ++i) {
        const Capture c = capture(ui, watch, benchScreen, 0);
        if (c.mappedMs < 0 || c.paintedMs < 0 || c.shownMs < 0) {
            ++unseen;
            continue;
        }
        mapped.push_back(c.mappedMs);
        painted.push_back(c.paintedMs);
        shown.push_back(c.shownMs);
    }
    const Capture dragged = capture(ui, watch, benchScreen, moves);
    const double move = median(dragged.moveMs);
    const Capture magnified = capture(ui, watch, benchScreen, 0, moves);
    const double magnifier = median(magnified.magnifierMs);
    const Capture marked = capture(ui, watch, benchScreen, 0, 0, moves);
    const double arrow = median(marked.marks.arrowMs), mosaic = median(marked.marks.mosaicMs),
                 blur = median(marked.marks.blurMs);

    capture(ui, watch, benchScreen, 20);
    const long rss1 = residentKiB();
    for (int i = 1; i < memoryCaptures; ++i)
        capture(ui, watch, benchScreen, 20);
    const long rssN = residentKiB();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 31000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    const long rssIdle = residentKiB();

    const double ours = grabMs([&] { return benchScreen.grab(QRect(QPoint(0, 0), size)); }, 5);
    const double plainQt = grabMs([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 5);

    std::printf("screen %dx%d\n", size.width(), size.height());
    std::printf("  click to dimmed overlay mapped:   median %.1f ms (first paint begins %.1f ms), %zu captures"
                " (%d not seen mapped, left out)\n",
                median(mapped), median(painted), mapped.size(), unseen);
    std::printf("  click to first paint on the screen: median %.1f ms (painted, flushed, drawn by the server)\n",
                median(shown));
    std::printf("  one pointer move, whole screen:   median %.2f ms over %d moves\n", move, moves);
    std::printf("  one magnifier frame before press: median %.3f ms over %d moves\n", magnifier, moves);
    std::printf("  drawing an arrow over 50 marks:  median %.2f ms a move (handled and repainted)\n", arrow);
    std::printf("  a mosaic / blur of 1000x1000:    median %.2f / %.2f ms a move\n", mosaic, blur);
    std::printf("  resident memory: %ld KiB after 1 capture, %ld KiB after %d, growth %+ld KiB;"
                " %ld KiB after 31 s idle\n", rss1, rssN, memoryCaptures, rssN - rss1, rssIdle);
    std::printf("  snapshot baseline: X server read %.1f ms, QScreen::grabWindow %.1f ms (%.2fx)\n", ours,
                plainQt, ours > 0 ? plainQt / ours : 0.0);
    std::printf("RESULT %dx%d mapped_ms=%.2f painted_ms=%.2f shown_ms=%.2f move_ms=%.3f magnifier_ms=%.3f rss1_kib=%ld rssN_kib=%ld idle_kib=%ld grab_ms=%.2f "
                "qt_grab_ms=%.2f arrow_ms=%.3f mosaic_ms=%.3f blur_ms=%.3f\n",
                size.width(), size.height(), median(mapped), median(painted), median(shown), move, magnifier, rss1, rssN, rssIdle, ours, plainQt, arrow, mosaic, blur);
    delete ui.窗口_主界面;
    return 0;
}
