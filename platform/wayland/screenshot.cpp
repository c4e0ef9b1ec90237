/*
 * Gets one still picture through the desktop portal's Screenshot call and returns it as an RGB32
 * image. take() sends the request, then blocks in a local event loop until the answer callback has
 * stored the outcome and, if granted, loaded the file the portal names. With no picture to show
 * for it, take() emits failed() before returning a null image.
 */
#include "platform/wayland/screenshot.h"

#include "platform/wayland/portal_request.h"
#include "platform/wayland/screen.h"
#include "platform/wayland/screen_log.h"
#include "platform/wayland/screencast_session.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QUrl>

#include <optional>

namespace qorv::platform {

PortalScreenshot::PortalScreenshot(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
}

QImage PortalScreenshot::take()
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                       QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("interactive"), false}};
    QEventLoop loop;
    QImage picture;
    std::optional<PortalAnswer> outcome;
    QPointer<PortalRequest> r = PortalRequest::send(
        bus_, call, screencast::personAnswerMs,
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
    // If the callback already ran during send(), its quit() met a loop that was not running yet,
    // and exec() would then wait with nothing left to end it.
    if (!outcome)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Decided by the picture, not the outcome: a granted answer whose uri is no local file, or
    // whose file does not load, also ends here, with the missing message.
    if (picture.isNull()) {
        const char *message = outcome == PortalAnswer::Refused    ? screen_messages::refused
                              : outcome == PortalAnswer::TimedOut ? screen_messages::noAnswer
                                                                   : screen_messages::missing;
        qCDebug(lcScreen) << "no still picture:" << message;
        emit failed(QString::fromUtf8(message));
        return {};
    }
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace qorv::platform
