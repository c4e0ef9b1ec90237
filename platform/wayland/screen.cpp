// The screen through the desktop portal: a screen-sharing session of every
// monitor (screencast_session.h), running only while the tools hold the
// screen (the desktop shows an indicator while it runs), with the pointer
// from the streams' cursor metadata. Where the sharing gives no pointer
// position (wlroots desktops, among others) still pictures from the
// screenshot service (screenshot.h) serve instead, and pick mode freezes the
// screen under windows of its own, over which the X server follows the
// pointer.
#include "platform/wayland/screen.h"

#include "platform/wayland/portal_request.h"
#include "platform/wayland/restore_token.h"
#include "platform/wayland/screen_log.h"
#include "platform/wayland/screencast_session.h"
#include "platform/wayland/screenshot.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QWidget>

#include <optional>

namespace qorv::platform {

Q_LOGGING_CATEGORY(lcScreen, "qorvinel.screen", QtWarningMsg)

namespace {

using screencast::cursorHidden;
using screencast::cursorMetadata;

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
public:
    PortalScreen(std::unique_ptr<ScreenSource> x11, RestoreTokenStore tokens)
        : x11_(std::move(x11))
        , session_(new ScreenCastSession(std::move(tokens), [this] { return size(); }, bus_))
        , screenshot_(new PortalScreenshot(bus_, this))
    {
        connect(session_, &ScreenCastSession::failed, this, &PortalScreen::lost);
        connect(screenshot_, &PortalScreenshot::failed, this, &PortalScreen::lost);
    }

    // The session stops first, while the screen it reports to is whole.
    ~PortalScreen() override { delete session_; }

    QSize size() const override { return x11_->size(); }
    // The X server knows the monitors and their places as the compositor
    // lays them out.
    std::vector<QRect> monitors() const override { return x11_->monitors(); }

    QImage grab(const QRect &region) const override
    {
        return session_->grab(region.intersected(QRect(QPoint(0, 0), size())));
    }

    QImage grabAll() const override
    {
        if (!streamWanted())
            return screenshot_->take();
        if (holds_ > 0)
            session_->waitForFreshPictures();
        return session_->grab(QRect(QPoint(0, 0), size()));
    }

    QPoint pointer() const override
    {
        if (session_->state() == ScreenCastSession::State::Streaming && !pointerOverOurWindows())
            if (std::optional<QPoint> p = session_->pointer())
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
            session_->start(offer_->cursorMode, offer_->screenshot);
    }

    void release() override
    {
        if (holds_ > 0 && --holds_ == 0)
            session_->stop();
    }

private:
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
            const QDBusMessage reply = bus_.call(call, QDBus::Block, screencast::quickAnswerMs);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return std::nullopt;
            return qdbus_cast<QVariantMap>(reply.arguments().front());
        };
        Offer o;
        if (const auto cast = properties(screencast::interfaceName)) {
            o.screenCast = (cast->value(QStringLiteral("AvailableSourceTypes")).toUInt() & screencast::sourceMonitor) != 0;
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

    // The screen is lost for this stretch of holding; the tools hear of it
    // once. They may release their hold from inside the report.
    void lost(const QString &why)
    {
        if (holds_ > 0 && !reported_) {
            reported_ = true;
            reportUnavailable(why);
        }
    }

    std::unique_ptr<ScreenSource> x11_;
    QDBusConnection bus_ = QDBusConnection::sessionBus();
    ScreenCastSession *session_; // ours, deleted first
    PortalScreenshot *screenshot_; // a child
    int holds_ = 0;
    bool reported_ = false;
    struct Offer {
        bool screenCast = false;
        std::optional<uint> cursorMode;
        bool screenshot = false;
    };
    mutable std::optional<Offer> offer_;
};

} // namespace

std::optional<uint> chooseCursorMode(uint availableCursorModes)
{
    for (uint mode : {cursorMetadata, cursorHidden})
        if (availableCursorModes & mode)
            return mode;
    return std::nullopt;
}

const char *sharingEndedMessage(SharingStep step, PortalAnswer answer, bool stillPictures)
{
    switch (answer) {
    case PortalAnswer::Refused: return screen_messages::refused;
    case PortalAnswer::TimedOut: return screen_messages::noAnswer;
    case PortalAnswer::Gone: return screen_messages::ended;
    case PortalAnswer::Granted:
    case PortalAnswer::Failed: break;
    }
    return step == SharingStep::Start && !stillPictures ? screen_messages::noOneToAsk : screen_messages::broken;
}

std::unique_ptr<ScreenSource> makePortalScreen(std::unique_ptr<ScreenSource> x11, RestoreTokenStore tokens)
{
    qCDebug(lcScreen) << "the X server gives no screen: the desktop portal's screen sharing, token at"
                      << tokens.path();
    return std::make_unique<PortalScreen>(std::move(x11), std::move(tokens));
}

} // namespace qorv::platform
