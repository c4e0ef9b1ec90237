// The command line of the window program (`qorvinel`, `qorvinel pick`,
// `qorvinel capture`) and what a later process does with its command: the
// exit status and what it says on standard error.
#include "app/commands.h"
#include "platform/instance.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>

using namespace qorv;
using namespace std::chrono_literals;
// Test data cells are kept as QVariant, so the enum has to be a known metatype to serve as a
// column.
Q_DECLARE_METATYPE(qorv::命令)

namespace {

// What was written to a stream, as text.
QString written(std::FILE *f)
{
    std::fflush(f);
    // Going from writing to reading needs a reposition in between, and the text is wanted from its
    // start.
    std::rewind(f);
    QByteArray bytes;
    char chunk[256];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, f))
        bytes.append(chunk, static_cast<qsizetype>(n));
    // Decoded once everything is collected: a 256-byte chunk may end in the middle of a Chinese
    // character.
    return QString::fromUtf8(bytes);
}

} // namespace

// Two tables and their tests cover parsing and hand-over; the hand-over tests play both processes
// inside this one, with two channels on the same place.
class TestCommands : public QObject
{
    Q_OBJECT
private slots:
    void parsing_data()
    {
        // An empty `error` marks a line that must parse; `what` is compared for those rows alone.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<命令>("what");
        QTest::addColumn<QString>("error");
        const QString usage = QStringLiteral("用法：qorvinel [pick | capture [--last] | convert …]");
        const QString unknown = QStringLiteral("未知的命令：%1\n") + usage;
        const QString lastOnlyCapture = QStringLiteral("--last 只用于 capture\n") + usage;
        QTest::newRow("nothing") << QStringList{} << 命令::打开 << QString();
        QTest::newRow("pick") << QStringList{"pick"} << 命令::取色 << QString();
        QTest::newRow("capture") << QStringList{"capture"} << 命令::截图 << QString();
        QTest::newRow("Qt's options are Qt's") << QStringList{"-platform", "xcb"} << 命令::打开 << QString();
        // xcb and fusion belong to the options before them. Read as words of their own they would
        // be unknown commands.
        QTest::newRow("Qt's options before and after")
            << QStringList{"-platform", "xcb", "pick", "--style", "fusion", "-reverse"} << 命令::取色 << QString();
        QTest::newRow("unknown word") << QStringList{"pik"} << 命令::打开 << unknown.arg("pik");
        QTest::newRow("the wire's own word is not a command") << QStringList{"show"} << 命令::打开
                                                               << unknown.arg("show");
        QTest::newRow("case matters") << QStringList{"Pick"} << 命令::打开 << unknown.arg("Pick");
        // This message comes without the usage text, unlike the one for an unknown word.
        QTest::newRow("extra word") << QStringList{"capture", "now"} << 命令::截图
                                    << QStringLiteral("命令 capture 不带参数：now");
        QTest::newRow("the last region") << QStringList{"capture", "--last"} << 命令::截取上次区域 << QString();
        QTest::newRow("the last region, option first") << QStringList{"--last", "-platform", "xcb", "capture"}
                                                        << 命令::截取上次区域 << QString();
        QTest::newRow("--last for pick") << QStringList{"pick", "--last"} << 命令::取色 << lastOnlyCapture;
        QTest::newRow("--last alone") << QStringList{"--last"} << 命令::打开 << lastOnlyCapture;
        QTest::newRow("its wire word is not a command") << QStringList{"capture-last"} << 命令::打开
                                                         << unknown.arg("capture-last");
    }
    void parsing()
    {
        QFETCH(QStringList, args);
        QFETCH(命令, what);
        QFETCH(QString, error);
        const 命令行结果 r = 解析命令行(args);
        QCOMPARE(r.错误, error);
        // With an error the command has no agreed value, so the `what` of such rows is just a
        // filler.
        if (error.isEmpty())
            QCOMPARE(r.what, what);
    }

    void wordsGoBothWays()
    {
        for (命令 c : {命令::打开, 命令::取色, 命令::截图, 命令::截取上次区域})
            QCOMPARE(读命令词(命令词(c)), std::optional<命令>(c));
        // The usage text lists convert, yet it is no word one process sends to another.
        QCOMPARE(读命令词(QStringLiteral("convert")), std::nullopt);
    }

    // The first process keeps the command for itself; the next one hands
    // it over and ends with 0, or with 1 and the instance's reason.
    void handOver_data()
    {
        // `answer` is what the running instance replies. Empty means it took the command, giving
        // status 0 and silence; any other text is the reason for status 1 and is printed with a
        // line break after it.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("taken") << QString() << 0 << QString();
        QTest::newRow("refused") << QStringLiteral("Qorvinel 正在截图或有对话框未关闭，请先完成它") << 1
                                 << QStringLiteral("Qorvinel 正在截图或有对话框未关闭，请先完成它\n");
    }
    void handOver()
    {
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString place = dir.filePath(QStringLiteral("s"));
        // Stands in for standard error so that the output can be read back; the system removes it
        // when it is closed.
        std::FILE *err = std::tmpfile();
        auto first = platform::makeInstanceChannel(place, 5000);
        // Nobody holds the place yet, so there is no exit status: this process is to carry on and
        // run the command itself.
        QCOMPARE(交给运行中的实例(*first, 命令::取色, err), std::nullopt);
        QStringList received;
        first->serve([&](const QString &word) {
            received << word;
            return answer;
        });

        auto second = platform::makeInstanceChannel(place, 5000);
        // The hand-over waits for its answer, and the answer comes from `first` on this thread.
        // Called directly here it would block the very event loop that has to reply, so it runs on
        // a second thread while the loop below processes events.
        auto r = std::async(std::launch::async, [&] { return 交给运行中的实例(*second, 命令::截图, err); });
        while (r.wait_for(0ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // get() comes before the other checks, as the worker has then finished writing to err.
        QCOMPARE(r.get(), std::optional<int>(status));
        // Just the second command arrives, as its wire word; the 取色 given to `first` was never
        // sent.
        QCOMPARE(received, QStringList{QStringLiteral("capture")});
        QCOMPARE(written(err), said);
        std::fclose(err);
    }

    void anInstanceThatDoesNotAnswer()
    {
        QTemporaryDir dir;
        const QString place = dir.filePath(QStringLiteral("s"));
        std::FILE *err = std::tmpfile();
        auto first = platform::makeInstanceChannel(place, 5000);
        QCOMPARE(交给运行中的实例(*first, 命令::打开, err), std::nullopt); // never serves
        auto second = platform::makeInstanceChannel(place, 200);
        // This call may block the thread, since no reply is expected. It has to give up by itself,
        // with status 1 and a message that tells the user why.
        QCOMPARE(交给运行中的实例(*second, 命令::取色, err), std::optional<int>(1));
        QCOMPARE(written(err), QStringLiteral("无法把命令交给正在运行的 Qorvinel：正在运行的 Qorvinel 没有应答\n"));
        std::fclose(err);
    }
};

// Gives a core application without a display, which is enough for the event loop that handOver()
// turns.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
