#pragma once
// Telling the desktop portal who we are. The portal names an unsandboxed
// program after the systemd unit it runs in, which a program started from a
// terminal or by a plain launcher does not have; newer portals let the program
// register its application id instead, and a desktop may refuse global
// shortcuts to a program without one.
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <functional>

namespace qorv::platform {

// Registers `appId` for the connection `bus` the first time any caller asks,
// and calls `then` once the portal has answered (at once when it already
// has), unless `context` is gone by then. The portal takes one registration
// per connection, and only ahead of every other portal method call on it:
// ask before the first call, and hold back what needs the id until `then`.
// A portal without the registry is no error; a refusal is logged, once, as a
// warning in the first caller's `log`, and what needs the id goes on without.
void registerWithPortal(const QDBusConnection &bus, const QString &appId, const QLoggingCategory &log,
                        QObject *context, std::function<void()> then);

} // namespace qorv::platform
