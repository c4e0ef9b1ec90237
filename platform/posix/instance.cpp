// The session's channel on Linux: a Unix socket in the user's runtime folder.
// A lock file beside it says who the instance is, so that a socket left by a
// program that crashed is told from one that is still being set up, and two
// processes started at once never both become the instance.
#include "platform/instance.h"
#include "platform/instance_protocol.h"

#include <QFile>
#include <QSocketNotifier>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qorv::platform {
namespace {

// An instance that is still starting may take a while on a busy machine
// before it answers; one that never does must not hang the desktop's key.
constexpr int defaultTimeLimitMs = 15000;

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd &&o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd &operator=(Fd &&o) noexcept
    {
        reset(std::exchange(o.fd_, -1));
        return *this;
    }
    ~Fd() { reset(); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// The peer of a connected socket runs as this user.
bool sameUser(int fd)
{
    ucred cred {};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

bool fillAddress(const QByteArray &path, sockaddr_un &addr)
{
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= static_cast<int>(sizeof addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, path.constData(), path.size());
    return true;
}

// The folder must be ours and closed to everyone else, or another user could
// put a socket of their own in our place.
bool ownedByUserAlone(const QByteArray &folder, QString *why)
{
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0) {
        *why = QStringLiteral("无法使用文件夹 %1：%2").arg(QString::fromLocal8Bit(folder), systemError(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        *why = QStringLiteral("文件夹 %1 不是只属于当前用户的文件夹").arg(QString::fromLocal8Bit(folder));
        return false;
    }
    return true;
}

QByteArray folderOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArrayLiteral("/");
}

// The desktop session the command comes from: a person may run two (a nested
// desktop, a second seat), and each gets its own instance.
QByteArray sessionName()
{
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty()) {
        name = qgetenv("DISPLAY");
        // ":1" and ":1.0" are the same session.
        const int dot = name.lastIndexOf('.');
        if (dot > name.lastIndexOf(':') && dot > 0)
            name.truncate(dot);
    }
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            c = '_';
    return name.isEmpty() ? QByteArrayLiteral("none") : name;
}

QByteArray defaultPlace()
{
    QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) {
        // No runtime folder (a bare X session): a folder of our own in /tmp,
        // which ownedByUserAlone checks before anything is put there.
        folder = "/tmp/qorvinel-" + QByteArray::number(::getuid());
        ::mkdir(folder.constData(), 0700);
    }
    return folder + "/qorvinel-" + sessionName() + ".socket";
}

// One connection of a later process: reads its line, answers, closes.
class Visitor final : public QObject
{
public:
    Visitor(Fd fd, const InstanceChannel::Handler &handler, QObject *parent)
        : QObject(parent), fd_(std::move(fd)), handler_(handler), notifier_(fd_.get(), QSocketNotifier::Read, this)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { readMore(); });
    }

private:
    void readMore()
    {
        char chunk[256];
        const ssize_t n = ::recv(fd_.get(), chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n <= 0)
            return finish();
        line_.append(chunk, n);
        const int end = line_.indexOf('\n');
        if (end < 0) {
            if (line_.size() > longestLine)
                finish();
            return;
        }
        notifier_.setEnabled(false);
        const QString answer = handler_(QString::fromUtf8(line_.left(end)));
        const QByteArray reply = answerLine(answer);
        // A short line fits the socket's buffer whole; a peer that went away
        // meanwhile only loses its answer.
        (void)::send(fd_.get(), reply.constData(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        finish();
    }
    void finish()
    {
        notifier_.setEnabled(false);
        fd_.reset();
        deleteLater();
    }

    Fd fd_;
    const InstanceChannel::Handler &handler_;
    QSocketNotifier notifier_;
    QByteArray line_;
};

class PosixChannel final : public InstanceChannel
{
public:
    PosixChannel(QByteArray path, int timeLimitMs) : path_(std::move(path)), timeLimitMs_(timeLimitMs) {}
    ~PosixChannel() override
    {
        listening_.reset();
        if (listen_) {
            listen_.reset();
            ::unlink(path_.constData());
        }
    }

    Claim claim(QString *why) override
    {
        sockaddr_un addr;
        if (!fillAddress(path_, addr)) {
            *why = QStringLiteral("路径太长：%1").arg(QString::fromLocal8Bit(path_));
            return Claim::Failed;
        }
        if (!ownedByUserAlone(folderOf(path_), why))
            return Claim::Failed;
        Fd lock(::open((path_ + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!lock) {
            *why = QStringLiteral("无法打开锁文件：%1").arg(systemError(errno));
            return Claim::Failed;
        }
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return Claim::Taken;
            *why = QStringLiteral("无法锁定锁文件：%1").arg(systemError(errno));
            return Claim::Failed;
        }
        // Whatever socket is there was left by an instance that has ended.
        ::unlink(path_.constData());
        Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        const mode_t old = ::umask(077);
        const bool bound = s && ::bind(s.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        const int bindError = errno;
        ::umask(old);
        if (!bound || ::listen(s.get(), 8) != 0) {
            *why = QStringLiteral("无法建立命令通道：%1").arg(systemError(bound ? errno : bindError));
            if (bound)
                ::unlink(path_.constData());
            return Claim::Failed;
        }
        lock_ = std::move(lock);
        listen_ = std::move(s);
        return Claim::Ours;
    }

    void serve(Handler handler) override
    {
        if (!listen_ || listening_)
            return;
        handler_ = std::move(handler);
        listening_ = std::make_unique<QSocketNotifier>(listen_.get(), QSocketNotifier::Read);
        QObject::connect(listening_.get(), &QSocketNotifier::activated, listening_.get(), [this] { acceptVisitor(); });
    }

    HandOver handOver(const QString &command) override
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs_);
        sockaddr_un addr;
        if (!fillAddress(path_, addr))
            return {Outcome::Failed, QStringLiteral("路径太长：%1").arg(QString::fromLocal8Bit(path_))};
        Fd s;
        for (;;) {
            s.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (!s)
                return {Outcome::Failed, systemError(errno)};
            if (::connect(s.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
                break;
            const int err = errno;
            if (err != ENOENT && err != ECONNREFUSED && err != EAGAIN)
                return {Outcome::Failed, systemError(err)};
            if (!hasInstance())
                return {Outcome::NoInstance, {}};
            // The instance holds the lock but is not listening yet.
            if (Clock::now() >= deadline)
                return {Outcome::Failed, noAnswer()};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!sameUser(s.get()))
            return {Outcome::Failed, notSameUser()};
        const QByteArray line = command.toUtf8() + '\n';
        if (::send(s.get(), line.constData(), line.size(), MSG_NOSIGNAL) != line.size())
            return {Outcome::Failed, systemError(errno)};
        return waitForAnswer(s.get(), deadline);
    }

private:
    // Someone holds the lock: an instance runs, or is starting.
    bool hasInstance() const
    {
        Fd lock(::open((path_ + ".lock").constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!lock)
            return false;
        if (::flock(lock.get(), LOCK_SH | LOCK_NB) != 0)
            return errno == EWOULDBLOCK;
        ::flock(lock.get(), LOCK_UN);
        return false;
    }

    template <class TimePoint>
    HandOver waitForAnswer(int fd, TimePoint deadline) const
    {
        QByteArray answer;
        while (!answer.contains('\n')) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p {fd, POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                return {Outcome::Failed, noAnswer()};
            char chunk[256];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0 || answer.size() > longestLine)
                return {Outcome::Failed, connectionBroken()};
            answer.append(chunk, n);
        }
        return readAnswer(answer.left(answer.indexOf('\n')));
    }

    void acceptVisitor()
    {
        for (;;) {
            Fd c(::accept4(listen_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!c)
                return;
            if (sameUser(c.get()))
                new Visitor(std::move(c), handler_, listening_.get());
        }
    }

    QByteArray path_;
    int timeLimitMs_;
    Fd lock_;
    Fd listen_;
    Handler handler_;
    std::unique_ptr<QSocketNotifier> listening_;
};

} // namespace

std::unique_ptr<InstanceChannel> makeInstanceChannel()
{
    return std::make_unique<PosixChannel>(defaultPlace(), defaultTimeLimitMs);
}

std::unique_ptr<InstanceChannel> makeInstanceChannel(const QString &place, int timeLimitMs)
{
    return std::make_unique<PosixChannel>(QFile::encodeName(place), timeLimitMs);
}

} // namespace qorv::platform
