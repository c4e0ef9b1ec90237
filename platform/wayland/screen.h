#pragma once
// The screen of a Wayland desktop, for an X client whose X server (XWayland)
// does not hand out the screen: monitors and pointer come from the desktop
// portal's screen sharing, a still picture from its screenshot service where
// sharing is missing. The X server still answers the screen's size and the
// pointer while it is over one of our own windows.
#include "platform/screen.h"
#include "platform/wayland/portal_request.h"

#include <memory>
#include <optional>

namespace qorv::platform {

class RestoreTokenStore;

std::unique_ptr<ScreenSource> makePortalScreen(std::unique_ptr<ScreenSource> x11, RestoreTokenStore tokens);

// The cursor mode to ask the screen sharing for, from the bit mask of its
// AvailableCursorModes (1 hidden, 2 embedded, 4 metadata): the pointer's
// position beside the pictures where the desktop gives it, otherwise no
// pointer at all, so that its image is never among the pixels we read.
// Nothing (the option left out) where neither is offered: a portal refuses
// the whole request for a mode it does not list.
std::optional<uint> chooseCursorMode(uint availableCursorModes);

// The person's messages, one per way the screen can be lost.
namespace screen_messages {
inline const char refused[] = "无法获取屏幕画面：桌面拒绝了屏幕共享请求。";
inline const char missing[] = "无法获取屏幕画面：桌面没有提供屏幕共享服务。";
inline const char ended[] = "无法获取屏幕画面：桌面结束了屏幕共享。";
inline const char noAnswer[] = "无法获取屏幕画面：桌面没有回应屏幕共享请求。";
inline const char broken[] = "无法获取屏幕画面：屏幕共享出错。";
inline const char noOneToAsk[] = "无法获取屏幕画面：桌面不允许截图，因为没有能询问你是否允许的门户后端；"
                                 "屏幕共享也未能开始。\n"
                                 "请在桌面自带的门户后端（如 xdg-desktop-portal-wlr）之外，\n"
                                 "再安装 xdg-desktop-portal-gtk，然后重新登录。";
} // namespace screen_messages

// The steps of starting screen sharing that may end it.
enum class SharingStep { CreateSession, SelectSources, Start };

// The message for an answer other than Granted that ended a start of screen
// sharing at `step`; `stillPictures` tells whether the desktop's screenshot
// service is there. The portal offers that service only beside a backend
// that can ask the person (wlroots' own backend cannot), and sharing stands
// in without it; where that sharing then fails to start too, what helps is
// a backend that can ask.
const char *sharingEndedMessage(SharingStep step, PortalAnswer answer, bool stillPictures);

} // namespace qorv::platform
