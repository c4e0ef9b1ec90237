// The screen through the desktop portal: a screen-sharing session of every
// monitor, running only while the tools hold the screen (the desktop shows an
// indicator while it runs), with the pointer from the streams' cursor
// metadata. The person is asked once; the portal's restore token spares them
// the question on later runs. Where the sharing gives no pointer position
// (wlroots desktops, among others) still pictures from the screenshot
// service serve instead, and pick mode freezes the screen under windows of
// its own, over which the X server follows the pointer.
#include "platform/wayland/screen.h"

#include "platform/wayland/pipewire_screens.h"
#include "platform/wayland/portal_request.h"
#include "platform/wayland/restore_token.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace qorv::platform {
namespace {

// Silent unless asked for (QT_LOGGING_RULES="qorvinel.screen.debug=true"):
// the steps of a screen-sharing start with their times, for diagnosing a
// desktop.
Q_LOGGING_CATEGORY(lcScreen, "qorvinel.screen", QtWarningMsg)

const QString screenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Waits for answers that need no person, and for the one that may.
constexpr int quickAnswerMs = 10000;
constexpr int personAnswerMs = 180000;
// A capture's snapshot: a monitor that sends no new picture for this long
// after the request shows an unchanged screen (pictures come only when the
// desktop repaints), so its latest one is current.
constexpr int unchangedAfterMs = 80;
// Pictures that never come do not hold a capture up longer than this.
constexpr int firstPictureMs = 2000;

constexpr uint sourceMonitor = 1;
constexpr uint cursorHidden = 1;
constexpr uint cursorMetadata = 4;
constexpr uint persistUntilRevoked = 2;

QDBusMessage screenCastCall(const QString &method) { return QDBusMessage::createMethodCall(portalService, portalPath, screenCastInterface, method); }

QString sessionPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2").arg(sender, token);
}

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
        out.push_back({node, QRect(position, area)});
    }
    arg.endArray();
    return out;
}

// Whether the X server sees the pointer now: while it is over one of our own
// windows, or one of them holds it, the X server's position is exact and
// immediate; elsewhere on a Wayland desktop it stands still.
bool pointerOverOurWindows()
{
    if (QWidget::mouseGrabber())
        return true;
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *w : windows)
        if (w->isVisible() && w->underMouse())
            return true;
    return false;
}

class PortalScreen final : public QObject, public ScreenSource
{
    Q_OBJECT
public:
    PortalScreen(std::unique_ptr<ScreenSource> x11, RestoreTokenStore tokens)
        : x11_(std::move(x11))
        , tokens_(std::move(tokens))
        , streams_(
              [this] {
                  if (!pictureSeen_.exchange(true))
                      qCDebug(lcScreen) << "first picture" << since_.elapsed() << "ms";
                  emit changed();
              },
                   [this] {
                       QMetaObject::invokeMethod(
                           this, [this] {
                               if (state_ == State::Streaming)
                                   fail(screen_messages::ended);
                           },
                           Qt::QueuedConnection);
                   })
    {
        // The portal ending takes its sessions with it, though the
        // compositor may keep the stream running for a while.
        auto *portal = new QDBusServiceWatcher(portalService, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
        connect(portal, &QDBusServiceWatcher::serviceUnregistered, this, &PortalScreen::onPortalGone);
    }

    ~PortalScreen() override { stopSession(); }

    QSize size() const override { return x11_->size(); }
    // The X server knows the monitors and their places as the compositor
    // lays them out.
    std::vector<QRect> monitors() const override { return x11_->monitors(); }

    QImage grab(const QRect &region) const override
    {
        if (state_ == State::Streaming)
            return streams_.grab(region.intersected(QRect(QPoint(0, 0), size())));
        return {};
    }

    QImage grabAll() const override
    {
        if (!streamWanted())
            return const_cast<PortalScreen *>(this)->screenshot();
        if (holds_ > 0)
            waitForFreshPictures();
        if (state_ != State::Streaming)
            return {};
        return streams_.grab(QRect(QPoint(0, 0), size()));
    }

    QPoint pointer() const override
    {
        if (state_ == State::Streaming && !pointerOverOurWindows())
            if (std::optional<QPoint> p = streams_.pointer())
                return *p;
        return x11_->pointer();
    }

    bool pointerEverywhere() const override
    {
        return streamWanted() && offer_->cursorMode == cursorMetadata;
    }

    QImage stillPicture() override
    {
        // Held for the one picture, so that a failure reaches the person.
        hold();
        QImage picture = grabAll();
        release();
        return picture;
    }

    // XWayland moves the pointer only over our own windows; the compositor
    // decides elsewhere.
    void movePointer(QPoint to) override { x11_->movePointer(to); }

    void hold() override
    {
        if (++holds_ > 1)
            return;
        reported_ = false;
        if (streamWanted())
            startSession();
    }

    void release() override
    {
        if (holds_ > 0 && --holds_ == 0)
            stopSession();
    }

signals:
    // A picture arrived (on any thread) or the session moved on.
    void changed();

private:
    enum class State { Idle, Starting, Streaming, Failed };

    bool current(int generation) const { return generation == generation_ && state_ == State::Starting; }

    // What the desktop offers, asked once per run: screen sharing, with which
    // cursor modes, and still pictures.
    void knowOffer() const
    {
        if (offer_)
            return;
        auto properties = [this](const QString &interface) -> std::optional<QVariantMap> {
            QDBusMessage call = QDBusMessage::createMethodCall(
                portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
            call << interface;
            const QDBusMessage reply = bus_.call(call, QDBus::Block, quickAnswerMs);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return std::nullopt;
            return qdbus_cast<QVariantMap>(reply.arguments().front());
        };
        Offer o;
        if (const auto cast = properties(screenCastInterface)) {
            o.screenCast = (cast->value(QStringLiteral("AvailableSourceTypes")).toUInt() & sourceMonitor) != 0;
            o.cursorMode = chooseCursorMode(cast->value(QStringLiteral("AvailableCursorModes")).toUInt());
            qCDebug(lcScreen) << "screen sharing offers cursor modes"
                              << cast->value(QStringLiteral("AvailableCursorModes")).toUInt() << "asking for"
                              << o.cursorMode.value_or(0);
        }
        o.screenshot = properties(QStringLiteral("org.freedesktop.portal.Screenshot")).has_value();
        offer_ = o;
    }

    // Screen sharing serves where it tells us where the pointer is, or where
    // there is nothing else; otherwise still pictures do (no sharing
    // indicator, no question, no stream that the desktop may fail to give).
    bool streamWanted() const
    {
        knowOffer();
        return offer_->screenCast && (offer_->cursorMode == cursorMetadata || !offer_->screenshot);
    }

    void startSession()
    {
        stopSession();
        since_.start();
        pictureSeen_ = false;
        qCDebug(lcScreen) << "screen held: starting screen sharing";
        state_ = State::Starting;
        createSession();
    }

    void createSession()
    {
        const QString token = portalToken();
        session_ = sessionPath(bus_, token);
        bus_.connect(portalService, session_, sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed()));
        QDBusMessage call = screenCastCall(QStringLiteral("CreateSession"));
        call << QVariantMap{{QStringLiteral("session_handle_token"), token}};
        request(call, quickAnswerMs, [this](const QVariantMap &) { selectSources(); });
    }

    void selectSources()
    {
        qCDebug(lcScreen) << "session created" << since_.elapsed() << "ms";
        QVariantMap options{{QStringLiteral("types"), sourceMonitor},
                            {QStringLiteral("multiple"), true},
                            {QStringLiteral("persist_mode"), persistUntilRevoked}};
        if (offer_->cursorMode)
            options.insert(QStringLiteral("cursor_mode"), *offer_->cursorMode);
        const QString token = tokens_.load();
        if (!token.isEmpty())
            options.insert(QStringLiteral("restore_token"), token);
        QDBusMessage call = screenCastCall(QStringLiteral("SelectSources"));
        call << QVariant::fromValue(QDBusObjectPath(session_)) << options;
        request(call, quickAnswerMs, [this](const QVariantMap &) { start(); });
    }

    void start()
    {
        qCDebug(lcScreen) << "sources selected" << since_.elapsed() << "ms";
        QDBusMessage call = screenCastCall(QStringLiteral("Start"));
        call << QVariant::fromValue(QDBusObjectPath(session_)) << QString() << QVariantMap();
        // The first time the person chooses and allows; that may take a while.
        request(call, personAnswerMs, [this](const QVariantMap &results) {
            placements_ = placementsOf(results.value(QStringLiteral("streams")), size());
            // A token serves once: the next run needs this new one.
            const QString token = results.value(QStringLiteral("restore_token")).toString();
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

    void openRemote()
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

    // One step of starting the session; `next` runs only on a granted
    // answer to this very start.
    void request(const QDBusMessage &call, int timeoutMs, std::function<void(const QVariantMap &)> next)
    {
        const int generation = generation_;
        pending_ = PortalRequest::send(
            bus_, call, timeoutMs,
            [this, generation, next = std::move(next)](PortalAnswer answer, const QVariantMap &results) {
                if (!current(generation))
                    return;
                pending_ = nullptr;
                switch (answer) {
                case PortalAnswer::Granted: next(results); break;
                case PortalAnswer::Refused:
                    // The stored permission, if any, no longer stands.
                    tokens_.clear();
                    fail(screen_messages::refused);
                    break;
                case PortalAnswer::TimedOut: fail(screen_messages::noAnswer); break;
                case PortalAnswer::Gone: fail(screen_messages::ended); break;
                case PortalAnswer::Failed: fail(screen_messages::broken); break;
                }
            },
            this);
    }

    void stopSession()
    {
        ++generation_;
        if (pending_)
            pending_->cancel();
        pending_ = nullptr;
        streams_.stop();
        if (!session_.isEmpty()) {
            bus_.disconnect(portalService, session_, sessionInterface, QStringLiteral("Closed"), this,
                            SLOT(onSessionClosed()));
            bus_.asyncCall(QDBusMessage::createMethodCall(portalService, session_, sessionInterface,
                                                          QStringLiteral("Close")),
                           portalCallTimeoutMs);
            session_.clear();
        }
        state_ = State::Idle;
        emit changed();
    }

    // The screen is lost for this stretch of holding; the tools hear of it
    // once. They may release their hold from inside the report.
    void fail(const char *message)
    {
        qCDebug(lcScreen) << "screen lost after" << since_.elapsed() << "ms:" << message;
        stopSession();
        state_ = State::Failed;
        if (holds_ > 0 && !reported_) {
            reported_ = true;
            reportUnavailable(QString::fromUtf8(message));
        }
    }

    // Until every monitor has sent a picture painted after this call, or has
    // shown no change for a while; or the session ended or failed. The person
    // may be answering the desktop's question meanwhile.
    void waitForFreshPictures() const
    {
        QEventLoop loop;
        QElapsedTimer streaming;
        std::vector<uint64_t> before;
        if (state_ == State::Streaming) {
            streaming.start();
            before = streams_.frameCounts();
        }
        auto check = [&] {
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
        connect(this, &PortalScreen::changed, &loop, check, Qt::QueuedConnection);
        poll.start(10);
        check();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    // A still picture from the desktop's screenshot service, for a capture
    // where screen sharing is missing.
    QImage screenshot()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                           QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                           QStringLiteral("Screenshot"));
        call << QString() << QVariantMap{{QStringLiteral("interactive"), false}};
        QEventLoop loop;
        QImage picture;
        std::optional<PortalAnswer> outcome;
        QPointer<PortalRequest> r = PortalRequest::send(
            bus_, call, personAnswerMs,
            [&](PortalAnswer answer, const QVariantMap &results) {
                outcome = answer;
                const QString file = QUrl(results.value(QStringLiteral("uri")).toString()).toLocalFile();
                if (answer == PortalAnswer::Granted && !file.isEmpty()) {
                    picture.load(file);
                    // The desktop saved it for us alone: nothing is left behind.
                    QFile::remove(file);
                }
                loop.quit();
            },
            this);
        if (!outcome)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (picture.isNull()) {
            fail(outcome == PortalAnswer::Refused ? screen_messages::refused
                 : outcome == PortalAnswer::TimedOut ? screen_messages::noAnswer
                                                      : screen_messages::missing);
            return {};
        }
        return picture.convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void onSessionClosed()
    {
        if (state_ == State::Starting || state_ == State::Streaming)
            fail(screen_messages::ended);
    }

    void onPortalGone()
    {
        if (state_ != State::Starting && state_ != State::Streaming)
            return;
        // Its session went with it: closing it would only ask the bus to
        // start a new portal.
        if (!session_.isEmpty())
            bus_.disconnect(portalService, session_, sessionInterface, QStringLiteral("Closed"), this,
                            SLOT(onSessionClosed()));
        session_.clear();
        fail(screen_messages::ended);
    }

private:
    std::unique_ptr<ScreenSource> x11_;
    RestoreTokenStore tokens_;
    QDBusConnection bus_ = QDBusConnection::sessionBus();
    int holds_ = 0;
    State state_ = State::Idle;
    int generation_ = 0;
    bool reported_ = false;
    struct Offer {
        bool screenCast = false;
        std::optional<uint> cursorMode;
        bool screenshot = false;
    };
    mutable std::optional<Offer> offer_;
    QString session_;
    QPointer<PortalRequest> pending_;
    std::vector<StreamPlacement> placements_;
    QElapsedTimer since_; // since the hold that started the session
    std::atomic<bool> pictureSeen_{false};
    PipeWireScreens streams_;
};

} // namespace

std::optional<uint> chooseCursorMode(uint availableCursorModes)
{
    for (uint mode : {cursorMetadata, cursorHidden})
        if (availableCursorModes & mode)
            return mode;
    return std::nullopt;
}

std::unique_ptr<ScreenSource> makePortalScreen(std::unique_ptr<ScreenSource> x11, RestoreTokenStore tokens)
{
    qCDebug(lcScreen) << "the X server gives no screen: the desktop portal's screen sharing, token at"
                      << tokens.path();
    return std::make_unique<PortalScreen>(std::move(x11), std::move(tokens));
}

} // namespace qorv::platform

#include "screen.moc"
