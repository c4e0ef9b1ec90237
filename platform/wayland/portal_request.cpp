/*
 * Turns the portal's two-stage answers into one callback. send() works out the request object's
 * path, subscribes to its Response signal, and only then makes the call. The Response, an error
 * reply, the timer and the portal's departure all lead to finish(), where finished_ lets just the
 * first of them through. cancel() sets the same flag without reporting. Either way the object
 * deletes itself, so a caller must drop its pointer once the callback has run or cancel() was
 * called.
 */
#include "platform/wayland/portal_request.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <atomic>

namespace qorv::platform {
namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Where the portal will put the request object: known before the call, so
// that the answer cannot slip past between the reply and our subscription.
QString requestPath(const QDBusConnection &bus, const QString &token)
{
    // A unique name ":1.42" becomes "1_42", so with the token "qorvinel7" the path ends in
    // "request/1_42/qorvinel7".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

QString portalToken()
{
    // Counts requests and screen-sharing sessions alike, starting at "qorvinel1".
    static std::atomic<int> next{0};
    return QStringLiteral("qorvinel%1").arg(++next);
}

PortalRequest::PortalRequest(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] { finish(PortalAnswer::TimedOut); });
}

PortalRequest *PortalRequest::send(QDBusConnection bus, QDBusMessage call, int answerTimeoutMs, Done done,
                                   QObject *parent)
{
    auto *r = new PortalRequest(bus, parent);
    r->done_ = std::move(done);
    const QString token = portalToken();
    QList<QVariant> args = call.arguments();
    // The options are taken off the end, extended and put back, so the caller's own entries
    // survive. A call without arguments gets a map holding just the token.
    QVariantMap options = args.isEmpty() ? QVariantMap() : args.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    args.append(options);
    call.setArguments(args);

    r->path_ = requestPath(bus, token);
    bus.connect(portalService, r->path_, requestInterface, QStringLiteral("Response"), r,
                SLOT(onResponse(uint, QVariantMap)));
    auto *watcher = new QDBusServiceWatcher(portalService, bus, QDBusServiceWatcher::WatchForUnregistration, r);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, r, &PortalRequest::onPortalGone);

    auto *pending = new QDBusPendingCallWatcher(bus.asyncCall(call, portalCallTimeoutMs), r);
    // A successful reply does not end the request, it only names the request object; an error ends
    // it here, since no Response will follow.
    connect(pending, &QDBusPendingCallWatcher::finished, r, [r](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            const auto type = reply.error().type();
            r->finish(type == QDBusError::ServiceUnknown ? PortalAnswer::Gone
                      : type == QDBusError::NoReply || type == QDBusError::Timeout ? PortalAnswer::TimedOut
                                                                                  : PortalAnswer::Failed);
            return;
        }
        // Portals older than the handle token put the request elsewhere.
        const QString actual = reply.value().path();
        // The Response can overtake this reply. The finished request then still exists until its
        // deferred deletion, and must not subscribe again.
        if (!actual.isEmpty() && actual != r->path_ && !r->finished_) {
            r->bus_.disconnect(portalService, r->path_, requestInterface, QStringLiteral("Response"), r,
                               SLOT(onResponse(uint, QVariantMap)));
            // Kept up to date because finish() and cancel() disconnect and send Close by this
            // path.
            r->path_ = actual;
            r->bus_.connect(portalService, r->path_, requestInterface, QStringLiteral("Response"), r,
                            SLOT(onResponse(uint, QVariantMap)));
        }
    });
    // Runs from the sending, beside the shorter limit on the immediate reply, so it covers both
    // stages.
    r->timeout_.start(answerTimeoutMs);
    return r;
}

void PortalRequest::cancel()
{
    if (finished_)
        return;
    finished_ = true;
    timeout_.stop();
    QDBusMessage close = QDBusMessage::createMethodCall(portalService, path_, requestInterface, QStringLiteral("Close"));
    bus_.asyncCall(close, portalCallTimeoutMs);
    bus_.disconnect(portalService, path_, requestInterface, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
    // done_ is never called on this way out; it is destroyed with the object.
    deleteLater();
}

void PortalRequest::onResponse(uint code, const QVariantMap &results)
{
    finish(code == 0 ? PortalAnswer::Granted : code == 1 ? PortalAnswer::Refused : PortalAnswer::Failed, results);
}

void PortalRequest::onPortalGone() { finish(PortalAnswer::Gone); }

void PortalRequest::finish(PortalAnswer answer, const QVariantMap &results)
{
    if (finished_)
        return;
    finished_ = true;
    timeout_.stop();
    bus_.disconnect(portalService, path_, requestInterface, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
    // A dialog nobody answered in time goes away with the request.
    if (answer == PortalAnswer::TimedOut)
        bus_.asyncCall(QDBusMessage::createMethodCall(portalService, path_, requestInterface, QStringLiteral("Close")),
                       portalCallTimeoutMs);
    // Deletion waits for the event loop, but the callback may delete the parent and this object
    // with it. Hence the callback is moved to a local, and no member is touched after it.
    deleteLater();
    // Last: the caller may well start the next request or drop its owner.
    Done done = std::move(done_);
    if (done)
        done(answer, results);
}

} // namespace qorv::platform
