#include "platform/wayland/restore_token.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorv::platform {
namespace {

// Tokens are short; anything larger is not ours.
constexpr qint64 maxTokenBytes = 4096;

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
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
    if (path_.isEmpty())
        return {};
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.read(maxTokenBytes + 1);
    if (bytes.size() > maxTokenBytes)
        return {};
    return QString::fromUtf8(bytes).trimmed();
}

bool RestoreTokenStore::save(const QString &token) const
{
    if (path_.isEmpty())
        return false;
    const QString folder = QFileInfo(path_).absolutePath();
    // Our own folder is made private from the start rather than tightened
    // afterwards; the state folder above it is the desktop's.
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()))
        return false;
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return false;

    // Written beside the old one and renamed over it, so a crash leaves
    // either token whole; created 0600 so it is never readable by others.
    const QByteArray target = QFile::encodeName(path_);
    const QByteArray temporary = target + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, token.toUtf8()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void RestoreTokenStore::clear() const
{
    if (!path_.isEmpty())
        ::unlink(QFile::encodeName(path_).constData());
}

} // namespace qorv::platform
