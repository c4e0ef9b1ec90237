// EnumWindows hands the top-level windows over topmost first. The program is
// per-monitor DPI aware, so the rectangles are the screen's own pixels.
#include "platform/windows/window_list.h"

#include <dwmapi.h>
#include <windows.h>

#include <cwchar>

namespace qorv::platform {
namespace {

struct Walk {
    HWND leaveOut;
    std::vector<QRect> frames;
};

// The shell's desktop and the layer it draws the wallpaper in: the
// background, where a click takes the monitor instead.
bool isDesktopBackground(HWND w)
{
    wchar_t name[32] = {};
    GetClassNameW(w, name, int(std::size(name)));
    return std::wcscmp(name, L"Progman") == 0 || std::wcscmp(name, L"WorkerW") == 0;
}

// Windows 10 and later leave invisible borders round a resizable frame; the
// compositor knows the frame as drawn. Where it answers nothing (an
// emulation of Windows), the window rectangle.
bool frameAsSeen(HWND w, RECT &r)
{
    if (SUCCEEDED(DwmGetWindowAttribute(w, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r)) && r.right > r.left
        && r.bottom > r.top)
        return true;
    return GetWindowRect(w, &r) && r.right > r.left && r.bottom > r.top;
}

BOOL CALLBACK addWindow(HWND w, LPARAM data)
{
    auto *walk = reinterpret_cast<Walk *>(data);
    if (w == walk->leaveOut || !IsWindowVisible(w) || IsIconic(w) || isDesktopBackground(w))
        return TRUE;
    // Cloaked: on another virtual desktop, or a suspended store app.
    DWORD cloaked = 0;
    if (SUCCEEDED(DwmGetWindowAttribute(w, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked)
        return TRUE;
    RECT r{};
    if (frameAsSeen(w, r))
        walk->frames.emplace_back(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    return TRUE;
}

class Win32WindowList final : public WindowList
{
public:
    std::vector<QRect> stackedWindows(WId leaveOut) const override
    {
        Walk walk{reinterpret_cast<HWND>(leaveOut), {}};
        EnumWindows(addWindow, reinterpret_cast<LPARAM>(&walk));
        return walk.frames;
    }
};

} // namespace

std::unique_ptr<WindowList> makeWin32WindowList()
{
    return std::make_unique<Win32WindowList>();
}

} // namespace qorv::platform
