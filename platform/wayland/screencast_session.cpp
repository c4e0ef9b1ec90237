/*
 * Walks the desktop portal through a chain of D-Bus calls, each sent from the answer to the one
 * before, until a PipeWire connection delivers pictures of the monitors. createSession(),
 * selectSources() and startStreams() go through request(), which passes on only a granted answer;
 * openRemote() then hands the descriptor to streams_. Every ending runs through stop(), which
 * raises generation_, so that answers still on their way to an earlier start are ignored. grab()
 * and pointer() yield something only while Streaming, and waitForFreshPictures() spins a local
 * event loop until the pictures are current.
 */
#include "platform/wayland/screencast_session.h"

#include "platform/wayland/portal_request.h"
#include "platform/wayland/screen.h"
#include "platform/wayland/screen_log.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace qorv::platform {
namespace {

using screencast::personAnswerMs;
using screencast::quickAnswerMs;

const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// A capture's snapshot: a monitor that sends no new picture for this long
// after the request shows an unchanged screen (pictures come only when the
// desktop repaints), so its latest one is current.
constexpr int unchangedAfterMs = 80;
// Pictures that never come do not hold a capture up longer than this.
constexpr int firstPictureMs = 2000;

// Asks the portal for a permission that outlasts this session, which is what makes it hand back a
// restore token.
constexpr uint persistUntilRevoked = 2;

QDBusMessage screenCastCall(const QString &method)
{
    return QDBusMessage::createMethodCall(portalService, portalPath, screencast::interfaceName, method);
}

// The path the portal will give the session, worked out beforehand: the bus name without its
// colon, dots turned to underscores, then our token. For ":1.42" and "abc" it ends in
// "session/1_42/abc".
QString sessionPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2").arg(sender, token);
}

// Reads a D-Bus structure of two integers. A property the desktop left out arrives as an invalid
// variant and gives nothing, so the caller can choose its own default.
std::optional<QPoint> pairOf(const QVariant &v)
{
    if (!v.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument arg = v.value<QDBusArgument>();
    int a = 0, b = 0;
    arg.beginStructure();
    arg >> a >> b;
    arg.endStructure();
    return QPoint(a, b);
}

// The streams of a started session: a(ua{sv}) with each monitor's node and,
// where the desktop says so, its position and size.
std::vector<StreamPlacement> placementsOf(const QVariant &streams, QSize screen)
{
    std::vector<StreamPlacement> out;
    if (!streams.canConvert<QDBusArgument>())
        return out;
    const QDBusArgument arg = streams.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        uint node = 0;
        QVariantMap props;
        arg.beginStructure();
        arg >> node >> props;
        arg.endStructure();
        const QPoint position = pairOf(props.value(QStringLiteral("position"))).value_or(QPoint(0, 0));
        const std::optional<QPoint> size = pairOf(props.value(QStringLiteral("size")));
        // Without a size there is one monitor the size of the whole screen.
        const QSize area = size ? QSize(size->x(), size->y()) : screen;
        // Position (1920, 0) with size (2560, 1440) gives the monitor right of a 1920 wide one;
        // without a position it lies at the origin.
        out.push_back({node, QRect(position, area)});
    }
    arg.endArray();
    return out;
}

} // namespace

// streams_ is the last member, so what its two callbacks touch is built before it and destroyed
// after it.
ScreenCastSession::ScreenCastSession(RestoreTokenStore tokens, std::function<QSize()> screenSize, QDBusConnection bus)
    : tokens_(std::move(tokens))
    , screenSize_(std::move(screenSize))
    , bus_(std::move(bus))
    , streams_(
          [this] {
              // exchange() returns the old value, so only the first picture after a start() is
              // logged, whichever thread brings it.
              if (!pictureSeen_.exchange(true))
                  qCDebug(lcScreen) << "first picture" << since_.elapsed() << "ms";
              emit changed();
          },
          [this] {
              // Queued onto this object's thread, because fail() stops the very streams that are
              // calling here. The state is tested when the call runs, since a stop() may have come
              // in between.
              QMetaObject::invokeMethod(
                  this, [this] {
                      if (state_ == State::Streaming)
                          fail(screen_messages::ended);
                  },
                  Qt::QueuedConnection);
          })
{
    // The portal ending takes its sessions with it, though the compositor
    // may keep the stream running for a while.
    auto *portal = new QDBusServiceWatcher(portalService, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(portal, &QDBusServiceWatcher::serviceUnregistered, this, &ScreenCastSession::onPortalGone);
}

ScreenCastSession::~ScreenCastSession()
{
    stop();
}

void ScreenCastSession::start(std::optional<uint> cursorMode, bool stillPictures)
{
    // Also clears away a Failed start, so every start begins from Idle with a new generation.
    stop();
    cursorMode_ = cursorMode;
    stillPictures_ = stillPictures;
    since_.start();
    pictureSeen_ = false;
    qCDebug(lcScreen) << "screen held: starting screen sharing";
    // Must be set before the first request: current() accepts answers only while Starting.
    state_ = State::Starting;
    createSession();
}

void ScreenCastSession::createSession()
{
    const QString token = portalToken();
    session_ = sessionPath(bus_, token);
    // Subscribed before the session exists, so that a Closed sent right after its creation is not
    // missed. This works because the path is known from the token.
    bus_.connect(portalService, session_, sessionInterface, QStringLiteral("Closed"), this, SLOT(onSessionClosed()));
    QDBusMessage call = screenCastCall(QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("session_handle_token"), token}};
    request(SharingStep::CreateSession, call, quickAnswerMs, [this](const QVariantMap &) { selectSources(); });
}

void ScreenCastSession::selectSources()
{
    qCDebug(lcScreen) << "session created" << since_.elapsed() << "ms";
    QVariantMap options{{QStringLiteral("types"), screencast::sourceMonitor},
                        {QStringLiteral("multiple"), true},
                        {QStringLiteral("persist_mode"), persistUntilRevoked}};
    if (cursorMode_)
        options.insert(QStringLiteral("cursor_mode"), *cursorMode_);
    const QString token = tokens_.load();
    if (!token.isEmpty())
        options.insert(QStringLiteral("restore_token"), token);
    QDBusMessage call = screenCastCall(QStringLiteral("SelectSources"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << options;
    request(SharingStep::SelectSources, call, quickAnswerMs, [this](const QVariantMap &) { startStreams(); });
}

void ScreenCastSession::startStreams()
{
    qCDebug(lcScreen) << "sources selected" << since_.elapsed() << "ms";
    QDBusMessage call = screenCastCall(QStringLiteral("Start"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QString() << QVariantMap();
    // The first time the person chooses and allows; that may take a while.
    request(SharingStep::Start, call, personAnswerMs, [this](const QVariantMap &results) {
        // The screen's size is asked only now, as the person may have taken minutes to answer.
        placements_ = placementsOf(results.value(QStringLiteral("streams")), screenSize_());
        // A token serves once: the next run needs this new one.
        const QString token = results.value(QStringLiteral("restore_token")).toString();
        // No new token means the one just used is spent, so it is forgotten. This comes before the
        // check for monitors, so a new token is kept even when the start fails there.
        if (token.isEmpty())
            tokens_.clear();
        else
            tokens_.save(token);
        if (placements_.empty())
            fail(screen_messages::broken);
        else
            openRemote();
    });
}

void ScreenCastSession::openRemote()
{
    qCDebug(lcScreen) << "started" << since_.elapsed() << "ms," << placements_.size() << "monitors";
    QDBusMessage call = screenCastCall(QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap();
    auto *w = new QDBusPendingCallWatcher(bus_.asyncCall(call, portalCallTimeoutMs), this);
    const int generation = generation_;
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (!current(generation))
            return;
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        // The reply closes its own descriptor when it is destroyed, so a duplicate is taken for
        // the streams. It is numbered 3 or higher, clear of the standard streams, and is not
        // inherited by programs we launch.
        const int fd = reply.isError() ? -1 : ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
        if (fd < 0 || !streams_.start(fd, placements_)) {
            fail(screen_messages::broken);
            return;
        }
        state_ = State::Streaming;
        qCDebug(lcScreen) << "streams connected" << since_.elapsed() << "ms";
        emit changed();
    });
}

void ScreenCastSession::request(SharingStep step, const QDBusMessage &call, int timeoutMs,
                                std::function<void(const QVariantMap &)> next)
{
    const int generation = generation_;
    pending_ = PortalRequest::send(
        bus_, call, timeoutMs,
        [this, step, generation, next = std::move(next)](PortalAnswer answer, const QVariantMap &results) {
            if (!current(generation))
                return;
            // Cleared before `next`, which sends the following request and stores it in pending_;
            // clearing afterwards would lose that one, and stop() could not cancel it.
            pending_ = nullptr;
            if (answer == PortalAnswer::Granted) {
                next(results);
                return;
            }
            // The stored permission, if any, no longer stands.
            if (answer == PortalAnswer::Refused)
                tokens_.clear();
            fail(sharingEndedMessage(step, answer, stillPictures_));
        },
        this);
}

void ScreenCastSession::stop()
{
    // Raised first, so that an answer arriving during or after the cancelling already counts as
    // stale.
    ++generation_;
    if (pending_)
        pending_->cancel();
    pending_ = nullptr;
    streams_.stop();
    if (!session_.isEmpty()) {
        // Unsubscribed before Close is sent, so that our own closing does not come back as the
        // desktop ending the session. The answer to Close is not awaited.
        bus_.disconnect(portalService, session_, sessionInterface, QStringLiteral("Closed"), this,
                        SLOT(onSessionClosed()));
        bus_.asyncCall(QDBusMessage::createMethodCall(portalService, session_, sessionInterface, QStringLiteral("Close")),
                       portalCallTimeoutMs);
        session_.clear();
    }
    state_ = State::Idle;
    emit changed();
}

void ScreenCastSession::fail(const char *message)
{
    qCDebug(lcScreen) << "screen lost after" << since_.elapsed() << "ms:" << message;
    stop();
    // Set after stop(), which leaves Idle behind. A slot connected directly to changed() therefore
    // still sees Idle here, while one on failed() sees Failed.
    state_ = State::Failed;
    emit failed(QString::fromUtf8(message));
}

QImage ScreenCastSession::grab(const QRect &region) const
{
    return state_ == State::Streaming ? streams_.grab(region) : QImage();
}

std::optional<QPoint> ScreenCastSession::pointer() const
{
    return state_ == State::Streaming ? streams_.pointer() : std::nullopt;
}

void ScreenCastSession::waitForFreshPictures() const
{
    QEventLoop loop;
    QElapsedTimer streaming;
    // Frame counts at the time of the call. It stays empty when sharing is still starting, and
    // then any picture counts as new.
    std::vector<uint64_t> before;
    if (state_ == State::Streaming) {
        streaming.start();
        before = streams_.frameCounts();
    }
    auto check = [&] {
        // Keeps waiting with no time limit of its own; the clock below starts only once the
        // streams are connected.
        if (state_ == State::Starting)
            return;
        if (state_ != State::Streaming) {
            loop.quit();
            return;
        }
        if (!streaming.isValid())
            streaming.start();
        const std::vector<uint64_t> now = streams_.frameCounts();
        if (before.size() != now.size())
            before.assign(now.size(), 0);
        // With counts {5, 3} before, {6, 4} is fresh and ends the wait at once. {6, 3} ends it
        // after 80 ms, as both monitors have a picture. {6, 0} waits for the second monitor's
        // first picture, up to 2000 ms.
        bool fresh = true, settled = streaming.elapsed() >= unchangedAfterMs;
        for (size_t i = 0; i < now.size(); ++i) {
            fresh = fresh && now[i] > before[i];
            settled = settled && now[i] > 0;
        }
        if (fresh || settled || streaming.elapsed() >= firstPictureMs)
            loop.quit();
    };
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, check);
    // Queued, since changed() may be emitted on a stream's thread while the check must run on the
    // loop's own.
    connect(this, &ScreenCastSession::changed, &loop, check, Qt::QueuedConnection);
    // The time limits pass without any signal, so they need polling. A quit() from the direct
    // check() below comes before exec() and has no effect; a later tick then ends the loop.
    poll.start(10);
    check();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ScreenCastSession::onSessionClosed()
{
    if (state_ == State::Starting || state_ == State::Streaming)
        fail(screen_messages::ended);
}

void ScreenCastSession::onPortalGone()
{
    if (state_ != State::Starting && state_ != State::Streaming)
        return;
    // Its session went with it: closing it would only ask the bus to start a
    // new portal.
    if (!session_.isEmpty())
        bus_.disconnect(portalService, session_, sessionInterface, QStringLiteral("Closed"), this,
                        SLOT(onSessionClosed()));
    // With the path empty, the stop() inside fail() sends no Close.
    session_.clear();
    fail(screen_messages::ended);
}

} // namespace qorv::platform
