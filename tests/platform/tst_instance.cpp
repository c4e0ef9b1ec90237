// The session's command channel: one process claims it, later ones hand
// their command over and get the instance's answer; a crashed instance's
// socket, a silent instance and a folder open to others are told apart.
#include "platform/instance.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace qorv::platform;
using namespace std::chrono_literals;
using Claim = InstanceChannel::Claim;
using Outcome = InstanceChannel::Outcome;

namespace {

// handOver() blocks, as it does in a process that only hands over; the
// instance's side needs the event loop meanwhile.
InstanceChannel::HandOver handOverWhileServing(InstanceChannel &from, const QString &command)
{
    // launch::async forces a second thread. Under the default policy the call could be deferred,
    // wait_for would then never report ready, and the loop below would not end.
    auto answer = std::async(std::launch::async, [&] { return from.handOver(command); });
    // The zero wait just polls, so this thread stays free to deliver the instance's socket events.
    // Blocking here would leave the command unanswered until handOver() gave up.
    while (answer.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer.get();
}

// The socket's address, for a process of our own making.
sockaddr_un addressOf(const QString &place)
{
    const QByteArray path = QFile::encodeName(place);
    // Zeroed first because memcpy below copies the path without a terminating NUL.
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), path.size());
    return addr;
}

} // namespace

// Both ends of the channel live in this one process. Each test puts its socket in a temporary
// folder of its own, so nothing left by one test is met by the next.
class TestInstance : public QObject
{
    Q_OBJECT

    QString place(const QTemporaryDir &dir) { return dir.filePath(QStringLiteral("test.socket")); }

private slots:
    void commandReachesTheInstance_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("outcome");
        // The handler's return value decides the outcome: an empty string comes back as Delivered,
        // the text in the next row as Refused with that text as the message.
        QTest::newRow("done") << QString() << int(Outcome::Delivered);
        QTest::newRow("refused, with the reason") << QStringLiteral("正在截图") << int(Outcome::Refused);
    }
    void commandReachesTheInstance()
    {
        QFETCH(QString, answer);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        auto instance = makeInstanceChannel(place(dir), 5000);
        QString why;
        QCOMPARE(instance->claim(&why), Claim::Ours);
        QStringList received;
        instance->serve([&](const QString &c) {
            received << c;
            return answer;
        });

        auto later = makeInstanceChannel(place(dir), 5000);
        // Losing the claim does not spoil the channel: the same object then hands its command
        // over.
        QCOMPARE(later->claim(&why), Claim::Taken);
        const auto r = handOverWhileServing(*later, QStringLiteral("pick"));
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.message, answer);
        // Comparing the whole list also shows that the command ran once.
        QCOMPARE(received, QStringList{QStringLiteral("pick")});
        // Only its owner may connect.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(place(dir)).constData(), &st), 0);
        // The mask keeps the group and other bits: 0600 gives 0, while 0660 would give 060 and
        // fail.
        QCOMPARE(st.st_mode & 077, 0u);
    }

    void afterTheInstanceEndsTheNextProcessTakesOver()
    {
        QTemporaryDir dir;
        QString why;
        auto later = makeInstanceChannel(place(dir), 5000);
        // No socket file exists yet; further down the same answer is expected when a file exists
        // but nobody listens.
        QCOMPARE(later->handOver(QStringLiteral("pick")).outcome, Outcome::NoInstance);
        {
            auto first = makeInstanceChannel(place(dir), 5000);
            QCOMPARE(first->claim(&why), Claim::Ours);
        }
        // A socket left behind by an instance that crashed: nobody listens.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = addressOf(place(dir));
        // bind() fails on a path that exists, so this also shows that first removed its socket
        // file when it was destroyed. Closing the descriptor afterwards leaves the new file in
        // place.
        QCOMPARE(::bind(stale, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(stale);
        QCOMPARE(later->handOver(QStringLiteral("pick")).outcome, Outcome::NoInstance);

        // The leftover file must not block the claim, and third's Taken below shows that the new
        // socket is really answering.
        QCOMPARE(later->claim(&why), Claim::Ours);
        later->serve([](const QString &) { return QString(); });
        auto third = makeInstanceChannel(place(dir), 5000);
        QCOMPARE(third->claim(&why), Claim::Taken);
        QCOMPARE(handOverWhileServing(*third, QStringLiteral("capture")).outcome, Outcome::Delivered);
    }

    void aSilentInstanceDoesNotHangTheCaller()
    {
        QTemporaryDir dir;
        QString why;
        auto instance = makeInstanceChannel(place(dir), 5000);
        QCOMPARE(instance->claim(&why), Claim::Ours); // claimed, never served
        auto later = makeInstanceChannel(place(dir), 300);
        // Called directly, with no event loop running, so nothing can answer and the call has to
        // end by later's own shorter limit. The outcome is Failed, not NoInstance, because the
        // socket is still held.
        const auto r = later->handOver(QStringLiteral("pick"));
        QCOMPARE(r.outcome, Outcome::Failed);
        QCOMPARE(r.message, QStringLiteral("正在运行的 Qorvinel 没有应答"));
    }

    void aLineThatNeverEndsIsDropped()
    {
        QTemporaryDir dir;
        QString why;
        auto instance = makeInstanceChannel(place(dir), 5000);
        QCOMPARE(instance->claim(&why), Claim::Ours);
        int calls = 0;
        instance->serve([&](const QString &) {
            ++calls;
            return QString();
        });
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = addressOf(place(dir));
        QCOMPARE(::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        // No newline anywhere, so these bytes never make up a complete line.
        const QByteArray junk(4096, 'x');
        // MSG_NOSIGNAL turns a hang-up during the send into an error return; SIGPIPE would
        // otherwise end the test program.
        QCOMPARE(::send(s, junk.constData(), junk.size(), MSG_NOSIGNAL), junk.size());
        // The instance hangs up on it without running anything.
        char c;
        // recv() gives 0 once the other end has closed, and -1 while the connection is open and
        // empty. MSG_DONTWAIT lets QTRY_COMPARE retry and run the event loop in between, which the
        // instance needs in order to read and hang up.
        QTRY_COMPARE(::recv(s, &c, 1, MSG_DONTWAIT), ssize_t(0));
        ::close(s);
        QCOMPARE(calls, 0);
        // And goes on serving.
        auto later = makeInstanceChannel(place(dir), 5000);
        QCOMPARE(handOverWhileServing(*later, QStringLiteral("pick")).outcome, Outcome::Delivered);
        // Exactly one call: nothing of the dropped bytes was run or joined to this command.
        QCOMPARE(calls, 1);
    }

    void aFolderOpenToOthersIsRefused()
    {
        QTemporaryDir dir;
        // This makes the mode 0703. The owner keeps full access, so the claim fails because of
        // what others may do and not because the folder is out of reach.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::WriteOther |
                                                      QFileDevice::ExeOther));
        QString why;
        auto instance = makeInstanceChannel(place(dir), 5000);
        QCOMPARE(instance->claim(&why), Claim::Failed);
        // The reason has to name the folder, so that the user can tell which one to correct.
        QVERIFY2(why.contains(dir.path()) && why.contains(QStringLiteral("不是只属于当前用户")), qPrintable(why));
        // A refused claim leaves no socket behind in the open folder.
        QVERIFY(!QFile::exists(place(dir)));
    }
};

// A QCoreApplication is enough here: the tests need an event loop but no display.
QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
