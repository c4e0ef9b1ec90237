// A system without a backend of ours: Qt's own view of the screen, no hot
// keys, and Qt's logical geometry for every window.
#include "platform/qt/hotkey.h"
#include "platform/qt/screen.h"
#include "platform/qt/window_manager.h"
#include "platform/session.h"
#include "platform/window_list.h"

namespace qorv::platform {

void preferX11Windows() {}

std::unique_ptr<ScreenSource> makeScreenSource()
{
    return makeQtScreen();
}

std::unique_ptr<GlobalHotKeys> makeGlobalHotKeys()
{
    return makeNoHotKeys();
}

std::unique_ptr<WindowList> makeWindowList()
{
    return std::make_unique<NoWindowList>();
}

WindowManager &windowManager()
{
    static QtWindowManager manager;
    return manager;
}

} // namespace qorv::platform
