// Windows has one window system and one screen device: the session is
// always the same, and Qt's own platform plugin is the only one.
#include "platform/session.h"

#include "platform/windows/hotkey.h"
#include "platform/windows/screen.h"
#include "platform/windows/window_list.h"
#include "platform/windows/window_manager.h"

namespace qorv::platform {

void preferX11Windows() {}

std::unique_ptr<ScreenSource> makeScreenSource()
{
    return makeGdiScreen();
}

std::unique_ptr<GlobalHotKeys> makeGlobalHotKeys()
{
    return makeWin32HotKeys();
}

std::unique_ptr<WindowList> makeWindowList()
{
    return makeWin32WindowList();
}

WindowManager &windowManager()
{
    static Win32WindowManager manager;
    return manager;
}

} // namespace qorv::platform
