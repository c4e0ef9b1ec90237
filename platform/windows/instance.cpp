// The session's channel on Windows: a named pipe whose name carries the
// user's SID and the logon session. Creating its first instance is the claim
// (two processes started at once cannot both succeed); only the user may
// open it, and a later process checks that the pipe it reached is the
// user's own before it says anything. The instance serves the pipe without a
// thread of its own: the pipe's overlapped operations signal an event that
// the interface thread's event loop watches.
#include "platform/instance.h"
#include "platform/instance_protocol.h"
#include "platform/windows/system_error.h"

#include <QByteArray>
#include <QWinEventNotifier>

#include <memory>
#include <vector>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace qorv::platform {
namespace {

constexpr int defaultTimeLimitMs = 15000;

using windows::systemError;

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE v) : h(v) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle()
    {
        if (h && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    explicit operator bool() const { return h && h != INVALID_HANDLE_VALUE; }
};

// The user this process runs as.
class CurrentUser
{
public:
    CurrentUser()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD len = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &len);
        buffer_.resize(len);
        if (len == 0 || !GetTokenInformation(token, TokenUser, buffer_.data(), len, &len))
            buffer_.clear();
        CloseHandle(token);
        wchar_t *text = nullptr;
        if (sid() && ConvertSidToStringSidW(sid(), &text)) {
            text_ = QString::fromWCharArray(text);
            LocalFree(text);
        }
    }
    PSID sid() const
    {
        return buffer_.empty() ? nullptr : reinterpret_cast<const TOKEN_USER *>(buffer_.data())->User.Sid;
    }
    const QString &text() const { return text_; }

private:
    std::vector<BYTE> buffer_;
    QString text_;
};

std::wstring defaultPipeName(const CurrentUser &user)
{
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    const QString name = QStringLiteral("\\\\.\\pipe\\qorvinel-%1-%2").arg(user.text()).arg(session);
    return name.toStdWString();
}

// The pipe that `pipe` leads to belongs to `user`.
bool belongsTo(HANDLE pipe, const CurrentUser &user)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &sd) != ERROR_SUCCESS)
        return false;
    const bool same = owner && user.sid() && EqualSid(owner, user.sid());
    LocalFree(sd);
    return same;
}

class PipeChannel final : public InstanceChannel
{
public:
    PipeChannel(std::wstring name, int timeLimitMs) : name_(std::move(name)), timeLimitMs_(timeLimitMs) {}
    ~PipeChannel() override
    {
        notifier_.reset();
        if (pipe_) {
            CancelIo(pipe_.h);
            DisconnectNamedPipe(pipe_.h);
        }
    }

    Claim claim(QString *why) override
    {
        if (!user_.sid() || user_.text().isEmpty()) {
            *why = QStringLiteral("无法确定当前用户");
            return Claim::Failed;
        }
        // Owned by the user and open to the user only.
        const std::wstring sddl = QStringLiteral("O:%1D:P(A;;GA;;;%1)").arg(user_.text()).toStdWString();
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr)) {
            *why = systemError(GetLastError());
            return Claim::Failed;
        }
        SECURITY_ATTRIBUTES sa {sizeof sa, sd, FALSE};
        HANDLE pipe = CreateNamedPipeW(name_.c_str(),
                                       PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                       1, longestLine, longestLine, 0, &sa);
        const DWORD err = GetLastError();
        LocalFree(sd);
        if (pipe == INVALID_HANDLE_VALUE) {
            if (err == ERROR_ACCESS_DENIED || err == ERROR_PIPE_BUSY)
                return Claim::Taken;
            *why = QStringLiteral("无法建立命令通道：%1").arg(systemError(err));
            return Claim::Failed;
        }
        pipe_.h = pipe;
        return Claim::Ours;
    }

    void serve(Handler handler) override
    {
        if (!pipe_ || notifier_)
            return;
        handler_ = std::move(handler);
        event_.h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!event_)
            return;
        notifier_ = std::make_unique<QWinEventNotifier>(event_.h);
        QObject::connect(notifier_.get(), &QWinEventNotifier::activated, notifier_.get(), [this] { stepEnded(); });
        waitForVisitor();
    }

    HandOver handOver(const QString &command) override
    {
        const ULONGLONG deadline = GetTickCount64() + timeLimitMs_;
        const auto left = [deadline]() -> DWORD {
            const ULONGLONG now = GetTickCount64();
            return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        };
        Handle pipe;
        for (;;) {
            pipe.h = CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED, nullptr);
            if (pipe)
                break;
            const DWORD err = GetLastError();
            if (err == ERROR_FILE_NOT_FOUND)
                return {Outcome::NoInstance, {}};
            if (err != ERROR_PIPE_BUSY)
                return {Outcome::Failed, systemError(err)};
            // The instance is talking to another process just now.
            if (left() == 0)
                return {Outcome::Failed, noAnswer()};
            WaitNamedPipeW(name_.c_str(), left() < 500 ? left() : 500);
        }
        if (!belongsTo(pipe.h, user_))
            return {Outcome::Failed, notSameUser()};
        // Our key press may bring the instance's window to the front.
        ULONG server = 0;
        if (GetNamedPipeServerProcessId(pipe.h, &server))
            AllowSetForegroundWindow(server);

        Handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        const QByteArray line = command.toUtf8() + '\n';
        DWORD n = 0;
        if (!waitForCompletion(pipe.h, done.h, left(), [&](OVERLAPPED *ov) {
                return WriteFile(pipe.h, line.constData(), static_cast<DWORD>(line.size()), nullptr, ov);
            }, &n))
            return {Outcome::Failed, noAnswer()};
        QByteArray answer;
        while (!answer.contains('\n')) {
            char chunk[256];
            if (left() == 0)
                return {Outcome::Failed, noAnswer()};
            if (!waitForCompletion(pipe.h, done.h, left(), [&](OVERLAPPED *ov) {
                    return ReadFile(pipe.h, chunk, sizeof chunk, nullptr, ov);
                }, &n) || n == 0 || answer.size() > longestLine)
                return {Outcome::Failed, connectionBroken()};
            answer.append(chunk, static_cast<int>(n));
        }
        return readAnswer(answer.left(answer.indexOf('\n')));
    }

private:
    // Runs one overlapped operation to its end, waiting at most `ms`.
    template <class Start>
    static bool waitForCompletion(HANDLE h, HANDLE event, DWORD ms, Start start, DWORD *n)
    {
        OVERLAPPED ov {};
        ov.hEvent = event;
        ResetEvent(event);
        if (!start(&ov) && GetLastError() != ERROR_IO_PENDING)
            return false;
        if (WaitForSingleObject(event, ms) != WAIT_OBJECT_0) {
            CancelIo(h);
            GetOverlappedResult(h, &ov, n, TRUE);
            return false;
        }
        return GetOverlappedResult(h, &ov, n, FALSE);
    }

    // The instance's side: waiting for a process, reading its line, and
    // after the answer waiting for it to hang up, each an overlapped step
    // whose end stepEnded() handles.
    enum class Phase { AwaitingConnection, ReadingCommand, AwaitingHangUp };

    void begin(Phase phase, BOOL started)
    {
        phase_ = phase;
        if (started)
            return; // done at once: the event is set all the same
        const DWORD err = GetLastError();
        if (err == ERROR_IO_PENDING)
            return;
        if (phase == Phase::AwaitingConnection && err == ERROR_PIPE_CONNECTED) {
            SetEvent(event_.h);
            return;
        }
        // A process that came and went before we looked: disconnecting
        // makes the pipe wait for the next one.
        if (phase == Phase::AwaitingConnection && err != ERROR_NO_DATA)
            return;
        // The process went away (or the pipe broke): wait for the next one.
        waitForVisitor();
    }

    void waitForVisitor()
    {
        DisconnectNamedPipe(pipe_.h);
        line_.clear();
        ov_ = {};
        ov_.hEvent = event_.h;
        ResetEvent(event_.h);
        begin(Phase::AwaitingConnection, ConnectNamedPipe(pipe_.h, &ov_));
    }

    void readMore()
    {
        ov_ = {};
        ov_.hEvent = event_.h;
        ResetEvent(event_.h);
        begin(phase_ == Phase::AwaitingConnection ? Phase::ReadingCommand : phase_, ReadFile(pipe_.h, chunk_, sizeof chunk_, nullptr, &ov_));
    }

    void stepEnded()
    {
        DWORD n = 0;
        const BOOL ok = GetOverlappedResult(pipe_.h, &ov_, &n, FALSE);
        switch (phase_) {
        case Phase::AwaitingConnection:
            if (!ok && GetLastError() != ERROR_PIPE_CONNECTED)
                return waitForVisitor();
            return readMore();
        case Phase::ReadingCommand: {
            if (!ok || n == 0)
                return waitForVisitor();
            line_.append(chunk_, static_cast<int>(n));
            const int end = line_.indexOf('\n');
            if (end < 0)
                return line_.size() > longestLine ? waitForVisitor() : readMore();
            const QByteArray reply = answerLine(handler_(QString::fromUtf8(line_.left(end))));
            DWORD written = 0;
            Handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
            // A short line fits the pipe's buffer: the write ends at once.
            waitForCompletion(pipe_.h, done.h, 1000, [&](OVERLAPPED *ov) {
                return WriteFile(pipe_.h, reply.constData(), static_cast<DWORD>(reply.size()), nullptr, ov);
            }, &written);
            // Disconnecting now would throw the answer away before the
            // process has read it: wait until it hangs up.
            phase_ = Phase::AwaitingHangUp;
            return readMore();
        }
        case Phase::AwaitingHangUp:
            return waitForVisitor();
        }
    }

    std::wstring name_;
    int timeLimitMs_;
    CurrentUser user_;
    Handle pipe_;
    Handle event_;
    OVERLAPPED ov_ {};
    Phase phase_ = Phase::AwaitingConnection;
    char chunk_[256] {};
    QByteArray line_;
    Handler handler_;
    std::unique_ptr<QWinEventNotifier> notifier_;
};

} // namespace

std::unique_ptr<InstanceChannel> makeInstanceChannel()
{
    return std::make_unique<PipeChannel>(defaultPipeName(CurrentUser()), defaultTimeLimitMs);
}

std::unique_ptr<InstanceChannel> makeInstanceChannel(const QString &place, int timeLimitMs)
{
    return std::make_unique<PipeChannel>(place.toStdWString(), timeLimitMs);
}

} // namespace qorv::platform
