#pragma once
// One still picture of the whole screen from the desktop portal's screenshot
// service, without a dialog: for a capture where screen sharing is missing.
#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>

namespace qorv::platform {

class PortalScreenshot final : public QObject
{
    Q_OBJECT
public:
    explicit PortalScreenshot(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Waits for the picture, serving the interface meanwhile but not the
    // person's input. A null image when there is none: failed() has then
    // told why.
    QImage take();

signals:
    // `why` is the message for the person.
    void failed(const QString &why);

private:
    QDBusConnection bus_;
};

} // namespace qorv::platform
