// Opening a capture, stacking its two windows, tearing them down, and the
// notification-area icon that marks a capture.
#include "capture/capture.h"
#include "capture/mark_render.h"

#include "platform/memory.h"
#include "platform/screen.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/first_paint.h"
#include "widgets/tray.h"
#include "widgets/window.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace qorv {
namespace {

QByteArray 程序图标()
{
    QFile f(QString::fromLatin1(程序图标文件));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void 按钮_截图点击(截图环境 &e)
{
    // The tray icon can bring the main window back while a capture is open;
    // a second capture nested in the first would take over its windows.
    if (e.全屏.窗口_全屏 || e.截屏.窗口_截屏)
        return;
    // Held from the click to the end of the capture: a source that has to
    // start watching first gets the 100 ms wait to do it in.
    e.屏幕.hold();
    e.屏幕已失去 = false;
    e.主.托盘图标->set(程序图标(), QString::fromUtf8("截图中..."));
    e.主.窗口_主界面->hide();
    e.全屏 = e.建立全屏窗口();
    // Returns only once the capture is over: the creation handling holds the
    // selection window's modal loop.
    e.全屏.窗口_全屏->load(false);
    e.屏幕.release();
    // The frozen screen and its copies are freed by now. Their pages go back
    // to the system once the program has sat idle a while: at once, the next
    // capture would pay for fresh pages (some 60 ms at 3840x2160).
    QTimer::singleShot(30000, e.主.窗口_主界面, [] { platform::returnFreedMemory(); });
}

void 窗口_全屏创建(截图环境 &e)
{
    // The main window has just been hidden (the magnifier keeps ticking
    // meanwhile if it was on). What needs no picture of the screen is done
    // while the screen settles: the other windows read as the frozen picture
    // will show them, the selection window built and styled, the memory for
    // the picture and for its first paint made.
    QElapsedTimer settling;
    settling.start();
    记下窗口(e);
    e.屏幕.expectGrabAll();
    截屏窗口控件 selection = e.建立截屏窗口();
    selection.窗口_截屏->ensurePolished();
    platform::preparePaintMemory(*selection.窗口_截屏, e.屏幕.desktop().size());
    platform::waitForScreenToSettle(int(qMax<qint64>(0, 100 - settling.elapsed())));
    QImage picture = e.屏幕.grabAll();
    platform::Window *w = e.全屏.窗口_全屏;
    if (e.屏幕已失去) {
        // Nothing to freeze: leave before any window covers the screen. The
        // usual teardown shows the main window again.
        selection.窗口_截屏->destroyWindow();
        w->destroyWindow();
        return;
    }
    platform::Canvas *c = e.全屏.画板_全屏画板;
    // The whole desktop, every monitor, in device pixels: the windows' and
    // canvases' positions are then the screen's own pixels at any scale,
    // counted from the desktop's corner.
    const QRect desktop = e.屏幕.desktop();
    w->setDeviceGeometry(desktop);
    c->setPixelGeometry(QRect(QPoint(0, 0), desktop.size()));
    c->drawPicture(picture, 0, 0);
    picture = QImage();

    e.截屏 = selection;
    // Blocks the frozen-screen window only: the main window and its tray icon
    // keep working during the capture.
    e.截屏.窗口_截屏->loadModal(Qt::WindowModal);
    // Both capture windows are gone by now.
}

void 窗口_截屏创建(截图环境 &e)
{
    标注开始(e);
    重置选区(e);
    platform::Window *frozen = e.全屏.窗口_全屏;
    platform::Window *overlay = e.截屏.窗口_截屏;
    // The selection window is kept above the frozen one by making it its
    // transient: the window manager stacks a transient over its parent, also
    // when both stay on top of everything else.
    frozen->winId();
    overlay->winId();
    overlay->windowHandle()->setTransientParent(frozen->windowHandle());
    // The selection window covers the frozen one from its first moment and
    // shows the frozen picture itself, dimmed: its paint comes first.
    platform::paintAfter(*frozen, *overlay);
    frozen->show();
    // The selection window takes the drag and the keys from the first moment:
    // a window manager that refused it the focus would leave it beneath the
    // frozen screen, which then shows undimmed and takes no selection.
    overlay->activateWhenShown();
    overlay->setDeviceGeometry(e.屏幕.desktop());
    overlay->setBackdrop(e.全屏.画板_全屏画板->content());
    overlay->setBlendsItself(true);
    overlay->setOpacity255(200);
    // The magnifier once the dimmed screen is up: nothing delays its first
    // paint.
    // The same region again: made at once, complete as after a release.
    if (const auto 选区 = std::exchange(e.预选区, std::nullopt))
        设置选区(e, 选区->translated(-e.屏幕.desktop().topLeft()));
    截图环境 *p = &e;
    QTimer::singleShot(0, overlay, [p] { 更新叠加层(*p); });
}

void 窗口_截屏即将销毁(截图环境 &e)
{
    // Kept for this run only, in screen coordinates: the next capture may
    // cover other monitors.
    platform::Canvas *c = e.截屏.画板_截屏;
    if (e.值.已截取 && c && !c->isHidden())
        e.上次选区 = c->pixelGeometry().translated(e.屏幕.desktop().topLeft());
    // The blurs kept for quick repaints are pictures of the frozen screen.
    marks::forgetBlurs();
    if (e.全屏.窗口_全屏)
        e.全屏.窗口_全屏->destroyWindow();
}

void 截取上次区域(截图环境 &e)
{
    if (e.全屏.窗口_全屏 || e.截屏.窗口_截屏)
        return;
    e.预选区 = e.上次选区;
    按钮_截图点击(e);
    // Not taken where the capture never got as far as the selection window.
    e.预选区.reset();
}

void 窗口_全屏即将销毁(截图环境 &e)
{
    e.主.窗口_主界面->show();
}

void 屏幕不可用_截图(截图环境 &e)
{
    if (e.全屏.窗口_全屏 && !e.截屏.窗口_截屏)
        e.屏幕已失去 = true;
}

void 托盘图标事件(截图环境 &e, int operationCode)
{
    if (operationCode != 1)
        return;
    e.主.窗口_主界面->show();
    e.主.托盘图标->set(QByteArray(), QString());
}

void 重置选区(截图环境 &e)
{
    // The selection and its marks, lost to a stray click otherwise, become
    // a step that undo brings back.
    记录重置(e);
    e.值.拖动中 = false;
    e.值.已截取 = false;
    e.调整.reset();
    platform::Canvas *c = e.截屏.画板_截屏;
    if (!c)
        return;
    c->clearPicture();
    const QPoint at = c->pixelGeometry().topLeft();
    c->setPixelGeometry(QRect(at, QSize(c->pixelGeometry().width(), 1)));
    c->setPixelGeometry(QRect(at, QSize(1, 1)));
    c->hide();
    更新叠加层(e);
}

} // namespace qorv
