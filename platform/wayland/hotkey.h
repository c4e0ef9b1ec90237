#pragma once
// Global hot keys through the desktop portal, for an X client on a Wayland
// desktop; `fallback` (the X grab) serves until and unless the desktop binds
// the key.
#include "platform/hotkey.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

namespace qorv::platform {

// `bus` is the connection the portal is reached on (the session bus).
std::unique_ptr<GlobalHotKeys> makePortalHotKeys(std::unique_ptr<GlobalHotKeys> fallback,
                                                 QDBusConnection bus = QDBusConnection::sessionBus());

// A key as the portal's shortcuts name it ("ALT+a"); empty for a key code
// that has no such name here.
QString portalTrigger(Qt::KeyboardModifiers modifiers, int keyCode);

} // namespace qorv::platform
