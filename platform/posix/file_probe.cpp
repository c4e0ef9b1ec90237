// On POSIX nothing stops a second opener by default; programs that want a
// file to themselves take an advisory lock. A file counts as in use when
// either kind of lock (flock or fcntl/OFD) is held on it by someone else.
#include "platform/file_probe.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorv::platform {

bool canWriteDestination(const QString &path)
{
    if (path.isEmpty())
        return true;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool free = true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        free = false;
    } else {
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = 0;
        if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK)
            free = false;
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return free;
}

} // namespace qorv::platform
