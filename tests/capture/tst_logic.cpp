// The selection rectangle a drag gives, and the destination probe.
#include "capture/selection_rect.h"
#include "widgets/destination_probe.h"
#include "lock_holder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace qorv;
using Steps = QList<选区设置>;
// Lets a step list travel through QVariant, which the data columns and QFETCH use to store and
// fetch values.
Q_DECLARE_METATYPE(Steps)

namespace {

// Copies the steps into a QList so that QCOMPARE checks their order as well as their values.
Steps steps(const 选区变化 &c)
{
    return Steps(c.begin(), c.end());
}

// Listing the directory itself takes a descriptor, so the number means something only against
// another call's. QDir::System brings in links to sockets and pipes.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// The probe's answer as an unprivileged user would get it: root may write
// any file, so a read-only file is asked about by a child without root.
bool probeUnprivileged(const QString &path)
{
    if (::geteuid() != 0)
        return 检查文件可用(path);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: once the user id is no longer root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(检查文件可用(path) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child exits with 1 for a usable file; a crash or another code counts as not usable.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

} // namespace

class CaptureLogicTest : public QObject
{
    Q_OBJECT
private slots:
    void dragTable_data();
    void dragTable();
    void probe_data();
    void probe();
};

void CaptureLogicTest::dragTable_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<Steps>("expected");
    using enum 选区属性;
    const QPoint s(100, 100);
    // The order of the steps is part of the expectation and differs with the direction of the
    // drag.
    QTest::newRow("right and below") << s << QPoint(150, 130) << Steps{{左, 100}, {顶, 100}, {宽, 50}, {高, 30}};
    QTest::newRow("left and below") << s << QPoint(60, 130) << Steps{{顶, 100}, {左, 60}, {高, 30}, {宽, 40}};
    QTest::newRow("right and above") << s << QPoint(150, 60) << Steps{{顶, 60}, {左, 100}, {高, 40}, {宽, 50}};
    QTest::newRow("left and above") << s << QPoint(60, 60) << Steps{{顶, 60}, {左, 60}, {高, 40}, {宽, 40}};
    // Sizes are plain differences, 101 - 100 = 1, so the pointer's own column and row lie outside
    // the selection.
    QTest::newRow("one pixel right and below") << s << QPoint(101, 101) << Steps{{左, 100}, {顶, 100}, {宽, 1}, {高, 1}};
    // With no width or no height there are no steps at all, not a selection of size zero.
    QTest::newRow("start point's row") << s << QPoint(150, 100) << Steps{};
    QTest::newRow("start point's column") << s << QPoint(100, 130) << Steps{};
    QTest::newRow("start point itself") << s << s << Steps{};
    // Left and below across zero: width -5 - (-10) = 5, height 3 - (-5) = 8.
    QTest::newRow("negative coordinates") << QPoint(-5, -5) << QPoint(-10, 3) << Steps{{顶, -5}, {左, -10}, {高, 8}, {宽, 5}};
}

void CaptureLogicTest::dragTable()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, pointer);
    QFETCH(Steps, expected);
    QCOMPARE(steps(拖动选区(start, pointer)), expected);
}

void CaptureLogicTest::probe_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("free");
    QTest::newRow("no file") << "missing" << true;
    QTest::newRow("empty path") << "empty" << true;
    QTest::newRow("free file") << "free" << true;
    QTest::newRow("flock held by another process") << "flock" << false;
    QTest::newRow("fcntl lock held by another process") << "fcntl" << false;
    QTest::newRow("a directory") << "directory" << false;
    QTest::newRow("read-only file") << "read-only" << false;
}

void CaptureLogicTest::probe()
{
    QFETCH(QString, kind);
    QFETCH(bool, free);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    if (kind != QLatin1String("missing") && kind != QLatin1String("empty")) {
        if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("BM old content");
        }
    }
    if (kind == QLatin1String("read-only")) {
        // The directory's 0755 mode lets the child without root reach this file, so only the
        // file's own mode decides.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(probeUnprivileged(path), free);
        return;
    }
    // Declared out here so that the lock is still held when the probe runs below.
    std::unique_ptr<LockHolder> holder;
    if (kind == QLatin1String("flock") || kind == QLatin1String("fcntl")) {
        holder = std::make_unique<LockHolder>(path, kind == QLatin1String("flock") ? LockHolder::Flock
                                                                                  : LockHolder::Fcntl);
        QVERIFY(holder->locked());
    }
    // Counted after the holder exists, so that anything it keeps open here is in both counts.
    const int before = openDescriptors();
    QCOMPARE(检查文件可用(kind == QLatin1String("empty") ? QString() : path), free);
    QCOMPARE(openDescriptors(), before);
    // Asking changes nothing on disk.
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFile::exists(path));
    // The 14 bytes written above must remain: a probe that truncated the file on opening would
    // leave 0.
    if (kind == QLatin1String("free") || kind == QLatin1String("flock"))
        QCOMPARE(QFile(path).size(), qint64(14));
}

QTEST_GUILESS_MAIN(CaptureLogicTest)
#include "tst_logic.moc"
