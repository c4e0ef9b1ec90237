/*
 * Forks a child that takes a blocking exclusive lock on the file and then sleeps, so the lock
 * lasts as long as the child does. The constructor waits for one byte through a pipe, from which
 * locked() gets its answer. The destructor kills and reaps the child.
 */
#pragma once
// Another process holding a lock on a file, as a program that has the file
// open for itself would: flock(2) or an fcntl(2) record lock.
#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class LockHolder
{
public:
    enum Kind { Flock, Fcntl };
    LockHolder(const QString &path, Kind kind)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(name.constData(), O_RDWR);
            bool locked = false;
            if (fd >= 0 && kind == Flock) {
                locked = ::flock(fd, LOCK_EX) == 0;
            } else if (fd >= 0) {
                struct flock l {};
                l.l_type = F_WRLCK;
                l.l_whence = SEEK_SET;
                locked = ::fcntl(fd, F_SETLKW, &l) == 0;
            }
            const char c = locked ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        // The parent's own write end is closed by now, so if the fork failed or the child died,
        // read() returns 0 and locked_ stays false.
        locked_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};
