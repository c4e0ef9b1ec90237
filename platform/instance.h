#pragma once
// One Qorvinel per desktop session. The first process claims the session and
// takes commands ("pick", "capture", "show") from later ones, which hand
// their command over and end: a key bound in the desktop's own settings to
// `qorvinel pick` then reaches the program that is already on the screen.
//
// Only the same user may hand a command over: on Linux a socket in the
// user's runtime folder, readable by its owner only, whose peers are checked;
// on Windows a named pipe that only its owner may open, checked the same way.
#include <QString>

#include <functional>
#include <memory>

namespace qorv::platform {

class InstanceChannel
{
public:
    enum class Claim {
        Ours,   // this process is the session's instance; serve() takes commands
        Taken,  // another process is; handOver() reaches it
        Failed, // nobody can tell (no place for the channel): `why` says so
    };
    enum class Outcome {
        Delivered,  // the instance ran the command
        Refused,    // the instance answered that it cannot now; `message` says why
        NoInstance, // nobody listens (the instance ended meanwhile)
        Failed,     // the command could not be handed over; `message` says why
    };
    struct HandOver {
        Outcome outcome = Outcome::Failed;
        QString message; // for the person, in Chinese; empty when delivered
    };
    // What the instance does with a command: an empty answer when done,
    // otherwise a message for the person who gave it.
    using Handler = std::function<QString(const QString &command)>;

    virtual ~InstanceChannel() = default;
    virtual Claim claim(QString *why) = 0;
    // After a successful claim, once the application object exists: every
    // command handed over runs `handler` on the interface thread.
    virtual void serve(Handler handler) = 0;
    // Hands `command` to the instance and waits for its answer, never longer
    // than the channel's time limit.
    virtual HandOver handOver(const QString &command) = 0;
};

// The channel of this user's desktop session.
std::unique_ptr<InstanceChannel> makeInstanceChannel();
// A channel at `place` (a socket path on Linux, a pipe name on Windows),
// waiting at most `timeLimitMs` for an answer; for tests.
std::unique_ptr<InstanceChannel> makeInstanceChannel(const QString &place, int timeLimitMs);

} // namespace qorv::platform
