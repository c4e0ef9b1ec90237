// POSIX: a uniquely named file in the destination's folder, rename(2) over the
// destination (atomic within one file system), and an flock(2) lock, which is
// what the destination probe looks for.
#include "platform/replacing_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorv::platform {

bool ReplacingFile::open()
{
    if (fd_ >= 0 || destination_.isEmpty())
        return false;
    const QString target = resolvedDestination();
    const QFileInfo info(target);
    target_ = QFile::encodeName(target);
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.tmp")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        temporary_ = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + name);
        fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        return false;
    // The replacement keeps the permissions of the file it replaces.
    struct stat st {};
    if (::stat(target_.constData(), &st) == 0)
        ::fchmod(fd_, st.st_mode & 07777);
    ::flock(fd_, LOCK_EX | LOCK_NB);
    return true;
}

bool ReplacingFile::write(const QByteArray &bytes)
{
    if (fd_ < 0 || committed_)
        return false;
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (fd_ < 0 || committed_)
        return false;
    if (::fsync(fd_) != 0)
        return false;
    if (::rename(temporary_.constData(), target_.constData()) != 0)
        return false;
    committed_ = true;
    // Make the rename itself durable; a failure here loses nothing already
    // visible, so it is not a failed save.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target_)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void ReplacingFile::close()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    if (!committed_)
        ::unlink(temporary_.constData());
}

} // namespace qorv::platform
