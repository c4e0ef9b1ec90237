/*
 * Turns Qt strings into bytes for C streams.
 */
#include "platform/terminal.h"

#include <QByteArray>
#include <QString>

namespace qorv::platform {

void writeText(std::FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Written by length, so an embedded NUL cuts nothing off.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

} // namespace qorv::platform
