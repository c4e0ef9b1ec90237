// Stay-on-top and composition on Windows.
#include "platform/windows/window_manager.h"

#include <QWidget>

#include <dwmapi.h>
#include <windows.h>

namespace qorv::platform {

bool Win32WindowManager::requestStaysOnTop(QWidget *window, bool on)
{
    if (!window)
        return false;
    // The topmost band is a Z-order position of the existing window: no
    // re-creation, no move, no activation.
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    return SetWindowPos(hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER) != 0;
}

void Win32WindowManager::keepAbove(QWidget *window, QWidget *below)
{
    // An owned window stays above its owner.
    if (window)
        SetWindowLongPtrW(reinterpret_cast<HWND>(window->winId()), GWLP_HWNDPARENT,
                          below ? static_cast<LONG_PTR>(below->winId()) : 0);
}

bool Win32WindowManager::requestActivation(QWidget *window)
{
    if (!window)
        return false;
    // Our own process has just had the user's click, so Windows lets it take
    // the foreground.
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    BringWindowToTop(hwnd);
    return SetForegroundWindow(hwnd) != 0;
}

bool Win32WindowManager::compositorActive()
{
    // Always on since Windows 8; off under Windows 7's basic theme, and under
    // emulations that draw windows without a compositor.
    BOOL enabled = FALSE;
    return SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled;
}

} // namespace qorv::platform
