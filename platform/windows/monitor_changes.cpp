#include "platform/windows/monitor_changes.h"

#include "platform/qt/screen.h"
#include "platform/windows/monitors.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <windows.h>

#include <algorithm>
#include <utility>

namespace qorv::platform::windows {
namespace {

bool sameMonitors(std::vector<QRect> a, std::vector<QRect> b)
{
    const auto order = [](const QRect &l, const QRect &r) {
        return std::pair(l.y(), l.x()) < std::pair(r.y(), r.x());
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    return a == b;
}

class DisplayChanges final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        // Sent to every top-level window: one look at the monitors after all
        // of them, once Qt has done what it does with the message.
        if (static_cast<const MSG *>(message)->message == WM_DISPLAYCHANGE)
            bringQtScreensUpToDateLater();
        return false;
    }
};

} // namespace

void bringQtScreensUpToDate()
{
    const std::vector<QRect> system = displayMonitors();
    if (system.empty() || sameMonitors(system, monitorsOfQt()))
        return;
    // Qt reads every monitor again when told that the work area changed,
    // which it is when monitors come or go. Any window of ours hears it for
    // all of them; the screens Qt adds or removes are added and removed
    // while the message is handled.
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (w->handle()) {
            SendMessageW(reinterpret_cast<HWND>(w->winId()), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
            return;
        }
    }
}

void bringQtScreensUpToDateLater()
{
    // One look however often it is asked for meanwhile.
    static bool queued = false;
    if (std::exchange(queued, true))
        return;
    QTimer::singleShot(0, qApp, [] {
        queued = false;
        bringQtScreensUpToDate();
    });
}

void followDisplayChanges()
{
    static DisplayChanges *const filter = [] {
        auto *f = new DisplayChanges;
        QCoreApplication::instance()->installNativeEventFilter(f);
        return f;
    }();
    Q_UNUSED(filter);
}

} // namespace qorv::platform::windows
