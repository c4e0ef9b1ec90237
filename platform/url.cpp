#include "platform/url.h"

#include <QDesktopServices>
#include <QUrl>

namespace qorv::platform {

bool openWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    // Only web addresses: anything else could name a local program or file.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace qorv::platform
