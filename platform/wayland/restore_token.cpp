#include "platform/wayland/restore_token.h"

#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unistd.h>

namespace qorv::platform {
namespace {

// Tokens are short; anything larger is not ours.
constexpr qint64 maxTokenBytes = 4096;

// Portals hand out tokens of printable ASCII (UUIDs and the like); anything
// else in the file was not written by us, or not whole.
bool plausibleToken(const QByteArray &token)
{
    return !token.isEmpty()
        && std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

QString RestoreTokenStore::defaultPath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG_STATE_HOME must be absolute; a relative value is ignored.
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return {};
        state = home + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/qorvinel/screencast-token");
}

QString RestoreTokenStore::load() const
{
    // A file someone else could have written or read is no secret of the
    // person's: it is ignored, the desktop asks again, and the new token
    // replaces it. So is one that does not hold a token.
    if (!isPrivateFile(path_))
        return {};
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.read(maxTokenBytes + 1).trimmed();
    if (bytes.size() > maxTokenBytes || !plausibleToken(bytes))
        return {};
    return QString::fromLatin1(bytes);
}

bool RestoreTokenStore::save(const QString &token) const
{
    // Written beside the old one and renamed over it, so a crash leaves
    // either token whole.
    return !path_.isEmpty() && makePrivateFolder(QFileInfo(path_).absolutePath())
        && replacePrivateFile(path_, token.toUtf8());
}

void RestoreTokenStore::clear() const
{
    if (!path_.isEmpty())
        ::unlink(QFile::encodeName(path_).constData());
}

} // namespace qorv::platform
