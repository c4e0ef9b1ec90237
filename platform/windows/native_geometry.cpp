// Top-level window geometry in physical pixels, from Win32. The program is
// per-monitor DPI aware, so these rectangles are the screen's own pixels,
// where Qt's logical positions at 125% or 150% cannot name every one of them
// and a corner placed through them may land a pixel off.
#include "platform/windows/window_manager.h"

#include "platform/windows/monitor_changes.h"
#include "platform/windows/monitors.h"

#include <QWidget>

#include <dwmapi.h>
#include <windows.h>

namespace qorv::platform {
namespace {

HWND handle(const QWidget *window)
{
    if (!window || !window->testAttribute(Qt::WA_WState_Created))
        return nullptr;
    return reinterpret_cast<HWND>(window->winId());
}

QRect fromRect(const RECT &r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// The window rectangle includes the borders Windows 10 and later leave
// invisible around a resizable frame (left, right and bottom); the frame as
// the person sees it is what the compositor draws. Where the compositor does
// not answer (emulations of Windows), the borders are taken off as the
// system metrics size them.
std::optional<QRect> visibleFrame(HWND w)
{
    RECT r{};
    if (SUCCEEDED(DwmGetWindowAttribute(w, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r)) && r.right > r.left)
        return fromRect(r);
    if (!GetWindowRect(w, &r))
        return std::nullopt;
    if (GetWindowLongW(w, GWL_STYLE) & WS_THICKFRAME) {
        const int border = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
        r.left += border;
        r.right -= border;
        r.bottom -= border;
    }
    return fromRect(r);
}

} // namespace

std::optional<QRect> Win32WindowManager::frameGeometry(const QWidget *window)
{
    const HWND w = handle(window);
    return w ? visibleFrame(w) : std::nullopt;
}

bool Win32WindowManager::moveFrame(QWidget *window, QPoint topLeft)
{
    const HWND w = handle(window);
    RECT outer{};
    const auto visible = w ? visibleFrame(w) : std::nullopt;
    if (!visible || !GetWindowRect(w, &outer))
        return false;
    // SetWindowPos places the window rectangle: offset by the invisible
    // borders so that the visible frame lands on `topLeft`.
    const QPoint border = visible->topLeft() - QPoint(outer.left, outer.top);
    return SetWindowPos(w, nullptr, topLeft.x() - border.x(), topLeft.y() - border.y(), 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER)
        != 0;
}

bool Win32WindowManager::setClientGeometry(QWidget *window, const QRect &area)
{
    const HWND w = handle(window);
    RECT outer{}, client{};
    if (!w || area.isEmpty() || !GetWindowRect(w, &outer) || !GetClientRect(w, &client))
        return false;
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    // The frame around the client area, whatever it is (none for the
    // windows that cover the desktop).
    const int left = origin.x - outer.left, top = origin.y - outer.top;
    const int right = (outer.right - outer.left) - (client.right - client.left) - left;
    const int bottom = (outer.bottom - outer.top) - (client.bottom - client.top) - top;
    return SetWindowPos(w, nullptr, area.x() - left, area.y() - top, area.width() + left + right,
                        area.height() + top + bottom, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER)
        != 0;
}

std::vector<QRect> Win32WindowManager::monitorsToSplitAcross()
{
    // Each monitor has a scale of its own (the program is per-monitor DPI
    // aware), and a window spanning several gets the scale of one of them.
    std::vector<QRect> all = windows::displayMonitors();
    if (all.size() < 2)
        all.clear();
    return all;
}

std::vector<QRect> Win32WindowManager::monitorsNow()
{
    return windows::displayMonitors();
}

void Win32WindowManager::monitorsMayHaveChanged()
{
    windows::bringQtScreensUpToDateLater();
}

} // namespace qorv::platform
