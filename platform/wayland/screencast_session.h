#pragma once
// A screen-sharing session of the desktop portal (ScreenCast) over every
// monitor, a PipeWire stream per monitor, with the pointer from the streams'
// cursor metadata where the desktop gives it. start() walks the portal's
// steps (create the session, select the monitors, start, which may ask the
// person, open the PipeWire remote): Idle, then Starting, then Streaming,
// or Failed with the person's message. The session ends with stop(), with
// the desktop closing it, or with the portal leaving the bus. The restore
// token spares the person the question on later runs.
#include "platform/wayland/pipewire_screens.h"
#include "platform/wayland/restore_token.h"
#include "platform/wayland/screen.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace qorv::platform {

class PortalRequest;

namespace screencast {

inline const QString interfaceName = QStringLiteral("org.freedesktop.portal.ScreenCast");
// AvailableSourceTypes, AvailableCursorModes
constexpr uint sourceMonitor = 1;
constexpr uint cursorHidden = 1;
constexpr uint cursorMetadata = 4;
// Waits for answers that need no person, and for the one that may.
constexpr int quickAnswerMs = 10000;
constexpr int personAnswerMs = 180000;

} // namespace screencast

class ScreenCastSession final : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Starting, Streaming, Failed };

    // `screenSize` is the whole screen's, asked when the streams are known:
    // a stream that tells no size of its own shows all of it.
    ScreenCastSession(RestoreTokenStore tokens, std::function<QSize()> screenSize,
                      QDBusConnection bus = QDBusConnection::sessionBus());
    ~ScreenCastSession() override;

    State state() const { return state_; }
    // Starts anew (a session still running is stopped first), asking for
    // `cursorMode` where there is one. `stillPictures`: whether the desktop
    // has a screenshot service too, which changes what a failed start means
    // to the person.
    void start(std::optional<uint> cursorMode, bool stillPictures);
    // Stops the session, whatever step it is at; Idle.
    void stop();

    // From the streams' latest pictures, while Streaming; `region` in screen
    // coordinates.
    QImage grab(const QRect &region) const;
    std::optional<QPoint> pointer() const;
    // Until every monitor has sent a picture painted after this call, or has
    // shown no change for a while; or the session ended or failed. The person
    // may be answering the desktop's question meanwhile.
    void waitForFreshPictures() const;

signals:
    // A picture arrived (on any thread) or the session moved on.
    void changed();
    // The session failed, or the desktop ended it: Failed, and `why` is the
    // message for the person.
    void failed(const QString &why);

private slots:
    void onSessionClosed();
    void onPortalGone();

private:
    bool current(int generation) const { return generation == generation_ && state_ == State::Starting; }
    void createSession();
    void selectSources();
    void startStreams();
    void openRemote();
    // One step of starting the session; `next` runs only on a granted
    // answer to this very start.
    void request(SharingStep step, const QDBusMessage &call, int timeoutMs,
                 std::function<void(const QVariantMap &)> next);
    void fail(const char *message);

    RestoreTokenStore tokens_;
    std::function<QSize()> screenSize_;
    QDBusConnection bus_;
    std::optional<uint> cursorMode_;
    bool stillPictures_ = false;
    State state_ = State::Idle;
    int generation_ = 0;
    QString session_;
    QPointer<PortalRequest> pending_;
    std::vector<StreamPlacement> placements_;
    QElapsedTimer since_; // since start()
    std::atomic<bool> pictureSeen_{false};
    PipeWireScreens streams_;
};

} // namespace qorv::platform
