#include "platform/wayland/portal_registry.h"

#include "platform/wayland/portal_request.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QPointer>

#include <utility>
#include <vector>

namespace qorv::platform {
namespace {

const QString registryInterface = QStringLiteral("org.freedesktop.host.portal.Registry");

struct Registration {
    bool answered = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

// The portal keeps the id per connection, so the record is kept per
// connection too, under its unique name on the bus.
QHash<QString, Registration> &registrations()
{
    static QHash<QString, Registration> byConnection;
    return byConnection;
}

QString connectionKey(const QDBusConnection &bus)
{
    const QString unique = bus.baseService();
    return unique.isEmpty() ? bus.name() : unique;
}

// Portals before the registry do not know the interface; without a portal
// or a bus there is nobody to tell.
bool registryAbsent(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownObject:
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected: return true;
    default: return false;
    }
}

void answered(const QString &key, const QString &appId, const QLoggingCategory &log, const QDBusError &error)
{
    if (!error.isValid())
        qCDebug(log) << "application id" << appId << "registered with the desktop portal";
    else if (registryAbsent(error))
        qCDebug(log) << "no application registry in this desktop portal:" << error.name();
    else
        qCWarning(log) << "the desktop portal did not take the application id" << appId << "-" << error.name()
                       << error.message();

    Registration &r = registrations()[key];
    r.answered = true;
    // Taken out first: a handler may well ask again.
    auto waiting = std::exchange(r.waiting, {});
    for (auto &[context, then] : waiting)
        if (context)
            then();
}

} // namespace

void registerWithPortal(const QDBusConnection &bus, const QString &appId, const QLoggingCategory &log,
                        QObject *context, std::function<void()> then)
{
    const QString key = connectionKey(bus);
    Registration &r = registrations()[key];
    if (r.answered) {
        then();
        return;
    }
    const bool first = r.waiting.empty();
    r.waiting.emplace_back(context, std::move(then));
    if (!first)
        return;

    // Sent straight away rather than after introspecting: one round trip,
    // and an older portal's "no such interface" costs no more than that.
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, registryInterface,
                                                       QStringLiteral("Register"));
    call << appId << QVariantMap();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, portalCallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [key, appId, &log](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<> reply = *w;
        answered(key, appId, log, reply.isError() ? reply.error() : QDBusError());
    });
}

} // namespace qorv::platform
