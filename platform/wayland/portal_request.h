#pragma once
// One call to the desktop portal that answers later: the method's reply names
// a request object, whose Response signal carries the outcome (the person may
// be asked first). Every wait has a time-out, and the portal leaving the bus
// ends it too, so no caller waits for ever.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>

namespace qorv::platform {

inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// How a portal request ended.
enum class PortalAnswer {
    Granted,  // response 0
    Refused,  // response 1: the person said no
    Failed,   // response 2, an error reply, or a malformed answer
    TimedOut, // no answer in time
    Gone,     // the portal left the bus
};

class PortalRequest : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(PortalAnswer, const QVariantMap &results)>;

    // Calls `call` (its last argument must be the options map, to which the
    // request's handle token is added) and reports once through `done`,
    // unless the request is deleted first. `answerTimeoutMs` bounds the wait
    // for the Response, which may include the person's decision.
    static PortalRequest *send(QDBusConnection bus, QDBusMessage call, int answerTimeoutMs, Done done,
                               QObject *parent);

    // The request is dismissed (a dialog it opened goes away) and reports
    // nothing any more.
    void cancel();

private slots:
    void onResponse(uint code, const QVariantMap &results);
    void onPortalGone();

private:
    PortalRequest(QDBusConnection bus, QObject *parent);
    void finish(PortalAnswer answer, const QVariantMap &results = {});

    QDBusConnection bus_;
    QString path_;
    Done done_;
    QTimer timeout_;
    bool finished_ = false;
};

// A token unique within this run, as the portal's handle tokens want it.
QString portalToken();
// Portal method calls wait this long for their immediate reply.
inline constexpr int portalCallTimeoutMs = 5000;

} // namespace qorv::platform
