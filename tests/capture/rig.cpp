/*
 * Builds the program's main window over scripted services and drives it with synthetic Qt events.
 * The constructor moves the scripted objects into the services and keeps raw pointers to them, so
 * a test can change the screen or read the clipboard while the program uses the same objects. The
 * capture windows are looked up by name at each use, since they come and go with a capture.
 * capture() opens one and runs the test's steps from a timer; the input helpers that target the
 * overlay need it open.
 */
#include "rig.h"

#include "app/bindings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPushButton>
#include <QWindow>
#include <QTimer>

namespace rig {
namespace {

// Skips a window already being destroyed, so one waiting for its deferred deletion does not pass
// for an open capture.
qorv::platform::Window *window(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *win = qobject_cast<qorv::platform::Window *>(w);
        if (win && win->objectName() == QString::fromUtf8(name) && !win->isBeingDestroyed())
            return win;
    }
    return nullptr;
}

// `b` is the button that changed and `held` the buttons down after the event: a press carries its
// button in both, a release has none held, a move has only `held`.
void send(QWidget *w, QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held, QPoint pos)
{
    // As Qt delivers it: the position in the widget, in its window and on the
    // screen.
    QMouseEvent ev(type, QPointF(pos), QPointF(w->mapTo(w->window(), pos)), QPointF(w->mapToGlobal(pos)), b, held,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(w, &ev);
}

} // namespace

Rig::Rig(std::unique_ptr<qorv::ocr::TextReader> reader, int readingLimitMs)
{
    服务.文字识别 = std::move(reader);
    服务.识别时限毫秒 = readingLimitMs;
    qorv::创建起点(值);
    auto s = std::make_unique<ScriptedScreen>();
    auto m = std::make_unique<ScriptedMessages>();
    auto d = std::make_unique<ScriptedDialogs>();
    auto c = std::make_unique<qorv::test::ScriptedClipboard>();
    // Taken before the std::move below, which leaves `c` empty.
    clipboard = c.get();
    auto w = std::make_unique<ScriptedWindows>();
    windows = w.get();
    服务.窗口列表 = std::move(w);
    服务.剪贴板 = std::move(c);
    screen = s.get();
    messages = m.get();
    dialogs = d.get();
    服务.屏幕 = std::move(s);
    服务.消息框 = std::move(m);
    服务.文件对话框 = std::move(d);
    qorv::建立主界面(ui, QStringLiteral("test@example.org"));
    qorv::绑定截图(值, 服务, ui);
    ui.窗口_主界面->show();
}

Rig::~Rig()
{
    delete ui.窗口_主界面;
    // Runs pending deleteLater() deletions now, while the values released next still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qorv::释放起点(值);
}

qorv::platform::Window *Rig::frozen() const { return window("窗口_全屏"); }
qorv::platform::Window *Rig::overlay() const { return window("窗口_截屏"); }

qorv::platform::Canvas *Rig::frozenCanvas() const
{
    auto *w = frozen();
    return w ? w->findChild<qorv::platform::Canvas *>(QString::fromUtf8("画板_全屏画板")) : nullptr;
}

qorv::platform::Canvas *Rig::selection() const
{
    auto *w = overlay();
    return w ? w->findChild<qorv::platform::Canvas *>(QString::fromUtf8("画板_截屏")) : nullptr;
}

bool Rig::capture(const std::function<void()> &during)
{
    return capture(during, [this] { ui.截图.按钮_截图->click(); });
}

bool Rig::capture(const std::function<void()> &during, const std::function<void()> &open)
{
    // Polled without blocking: the capture's own 100 ms wait runs timers too.
    bool opened = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!overlay() || !overlay()->isVisible())
            return;
        // Stopped before `during`, which may run an event loop of its own; a further tick would
        // start it again.
        poll.stop();
        opened = true;
        during();
        if (overlay())
            esc();
    });
    poll.start();
    // `poll` is the context object, so the pending shot dies with it on return and its references
    // to locals are never used late.
    QTimer::singleShot(10000, &poll, [&] {
        // Never opened, or `during` left a modal loop open: end the capture.
        poll.stop();
        if (overlay())
            overlay()->destroyWindow();
    });
    open();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return opened;
}

void Rig::press(QWidget *w, Qt::MouseButton b, QPoint pos)
{
    send(w, QEvent::MouseButtonPress, b, b, pos);
}

void Rig::release(QWidget *w, Qt::MouseButton b, QPoint pos)
{
    send(w, QEvent::MouseButtonRelease, b, Qt::NoButton, pos);
}

void Rig::postRelease(QWidget *w, QPoint pos)
{
    // The queue owns the event, hence `new`; it arrives only when events are next processed.
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(pos), QPointF(pos),
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void Rig::move(QPoint screenPos)
{
    screen->pointerAt = screenPos;
    // The scripted pointer is set first, so code asking the screen agrees with the event. With the
    // origin at (-1920, 0), screen point (-1911, 4) becomes (9, 4) in the overlay.
    send(overlay(), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, screenPos - screen->origin);
}

void Rig::doubleClick(QWidget *w, QPoint pos)
{
    send(w, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, pos);
}

void Rig::esc()
{
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(overlay(), &ev);
}

void Rig::wheel(int notches)
{
    const QPointF at = screen->pointerAt - screen->origin;
    for (int i = 0; i < qAbs(notches); ++i) {
        // Qt counts 120 to a wheel notch; each notch is an event of its own.
        QWheelEvent ev{at, at, QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false};
        QCoreApplication::sendEvent(overlay(), &ev);
    }
}

void Rig::copy()
{
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    QCoreApplication::sendEvent(overlay()->windowHandle(), &ev);
}

void Rig::drag(QPoint from, const QList<QPoint> &to)
{
    press(overlay(), Qt::LeftButton, from);
    for (QPoint p : to)
        move(p);
    // With an empty `to`, press and release share one point and no move is sent: a plain click.
    release(overlay(), Qt::LeftButton, to.isEmpty() ? from : to.last());
}

} // namespace rig
