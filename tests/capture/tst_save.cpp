// Saving the selection: the file written, and every way a save can fail
// without costing the user an existing file or the capture.
#include "rig.h"
#include "lock_holder.h"

#include "widgets/destination_probe.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace qorv;
using rig::Rig;

namespace {

// The three texts are compared whole with what the capture shows, so rewording a message in the
// program fails these tests.
const QString kSaved = QString::fromUtf8("图片截取成功！");
// Expected when something is already at the destination and it cannot be had: a file locked by
// another process, or a folder of that name.
const QString kInUse = QString::fromUtf8("文件被占用！保存失败");
// Expected when there is no folder to hold the file, when writing stops part way, and when the
// picture has no bytes.
const QString kCannotWrite = QString::fromUtf8("图片文件被占用或无法打开！");

// Puts the value together byte by byte, so neither the host's byte order nor the alignment of `at`
// matters. There is no bounds check: `at + 3` must lie inside `b`, which decodeBmp24 ensures by
// asking for 54 bytes first.
quint32 le32(const QByteArray &b, int at)
{
    // Each byte goes through quint8 because char may be signed: 0xF0 would otherwise widen from
    // -16 to 0xFFFFFFF0 and overwrite the higher bytes.
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

// Reads a 24-bit BMP by its published layout, not with the writer's library.
QImage decodeBmp24(const QByteArray &b)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header, so every fixed offset read
    // below is in range. The recorded size must equal the real one, which catches the tail of a
    // longer old file left behind the new picture.
    if (b.size() < 54 || !b.startsWith("BM") || le32(b, 2) != quint32(b.size()))
        return {};
    const int offset = int(le32(b, 10));
    const int width = int(le32(b, 18));
    // Read as signed, since the sign gives the row order: positive means the bottom row comes
    // first in the file, negative the top row.
    const int height = int(qint32(le32(b, 22)));
    const int bits = quint8(b[28]) | quint8(b[29]) << 8;
    if (bits != 24 || le32(b, 30) != 0 || width <= 0 || height == 0)
        return {};
    const int rows = qAbs(height);
    // Rows are padded to a multiple of four bytes: 50 pixels take 150 bytes, and (150 + 3) & ~3
    // gives 152.
    const int stride = (width * 3 + 3) & ~3;
    if (b.size() < offset + stride * rows)
        return {};
    QImage img(width, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        // In a bottom-up file of 30 rows, picture row 0 is file row 29 and picture row 29 is file
        // row 0.
        const int fileRow = height > 0 ? rows - 1 - y : y;
        const char *p = b.constData() + offset + fileRow * stride;
        // The file keeps a pixel as blue, green, red, hence the falling indexes.
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, qRgb(quint8(p[3 * x + 2]), quint8(p[3 * x + 1]), quint8(p[3 * x])));
    }
    return img;
}

// A file that cannot be opened reads as empty, which decodeBmp24 turns into a null image, so a
// size comparison fails instead of the test crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes beyond `limit` bytes fail in this process as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default this signal ends the process. Ignored, it leaves the write to return an
        // error, and this is done before the limit drops.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = old_;
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // limit again without privileges.
        l.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    // Undone in the reverse order: the limit goes back up before the signal gets its old handling.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

} // namespace

// Each test has its own Rig and, where files are written, its own folder, so no row sees another's
// leftovers. Checks inside the function given to `capture` run with the capture open; those after
// it look at what remains.
class CaptureSaveTest : public QObject
{
    Q_OBJECT
private slots:
    void saves_data();
    void saves();
    void failedSaveKeepsEverything_data();
    void failedSaveKeepsEverything();
    void nothingWithoutSelection();
    void copiesSelection();
};

void CaptureSaveTest::saves_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::newRow("new file") << QByteArray();
    // Far longer than a 50 by 30 picture, whose rows take 152 * 30 = 4560 bytes, so a save that
    // overwrites without shortening the file is noticed.
    QTest::newRow("longer file replaced") << QByteArray(100000, 'x');
}

void CaptureSaveTest::saves()
{
    QFETCH(QByteArray, existing);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.bmp"));
    if (!existing.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(existing);
    }
    Rig r;
    r.dialogs->answer = path;
    bool sawWindowsDuringMessage = false;
    // Other messages come through here too, so the check waits for the one that reports success.
    r.messages->whileShown = [&](const QString &text) {
        if (text != kSaved)
            return;
        // Complete on disk before the user is told, and still held until
        // the windows are gone.
        QCOMPARE(decodeBmp24(readAll(path)).size(), QSize(50, 30));
        QVERIFY(!检查文件可用(path));
        // Set only when the success message was really shown; without the flag, a callback that
        // never ran would pass unnoticed.
        sawWindowsDuringMessage = r.overlay() && r.frozen() && r.frozen()->isVisible();
    };
    QVERIFY(r.capture([&] {
        // Dragged up and to the left on purpose: the selection must still start at (100, 100) and
        // measure 50 by 30.
        r.drag({150, 130}, {{100, 100}});
        r.doubleClick(r.selection(), {5, 5});
    }));
    QCOMPARE(r.dialogs->shown, 1);
    QCOMPARE(r.dialogs->lastSettings.title, QString::fromUtf8("请选择图片保存位置"));
    QCOMPARE(r.dialogs->lastSettings.defaultExtension, QStringLiteral(".bmp"));
    QCOMPARE(r.messages->shown.size(), 2);
    QCOMPARE(r.messages->shown.last(), kSaved);
    QVERIFY(sawWindowsDuringMessage);
    QVERIFY(!r.overlay());
    QVERIFY(!r.frozen());
    QVERIFY(r.ui.窗口_主界面->isVisible());
    QVERIFY(r.值.已截取);

    const QImage saved = decodeBmp24(readAll(path));
    QCOMPARE(saved.size(), QSize(50, 30));
    QCOMPARE(saved, r.screen->picture.copy(100, 100, 50, 30));
    QVERIFY(检查文件可用(path));
    // Hidden files are listed too, so a temporary file left by the writer would show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("shot.bmp")});
}

// `fault` picks the setup in the test body; an empty message means that nothing may be shown.
void CaptureSaveTest::failedSaveKeepsEverything_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("dialog cancelled") << "cancel" << QString();
    QTest::newRow("locked by another process") << "locked" << kInUse;
    QTest::newRow("a folder") << "folder" << kInUse;
    QTest::newRow("no such folder") << "no folder" << kCannotWrite;
    QTest::newRow("write fails part way") << "disk full" << kCannotWrite;
    QTest::newRow("no picture bytes") << "empty picture" << kCannotWrite;
}

void CaptureSaveTest::failedSaveKeepsEverything()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("shot.bmp"));
    const QByteArray old = QByteArray("an older picture the user keeps ") + QByteArray(3000, 'o');
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    std::unique_ptr<LockHolder> lock;
    if (fault == QLatin1String("locked")) {
        // Held until the test ends, so the second save also runs while the first file is locked.
        lock = std::make_unique<LockHolder>(path, LockHolder::Flock);
        QVERIFY(lock->locked());
    }
    if (fault == QLatin1String("folder"))
        path = dir.path();
    if (fault == QLatin1String("no folder"))
        path = dir.filePath(QStringLiteral("missing/shot.bmp"));

    Rig r;
    r.dialogs->answer = fault == QLatin1String("cancel") ? QString() : path;
    QVERIFY(r.capture([&] {
        r.drag({100, 100}, {{150, 130}});
        // Drops what was shown earlier, so the comparison below sees only this save's messages.
        r.messages->shown.clear();
        if (fault == QLatin1String("empty picture"))
            r.selection()->setPixelGeometry(QRect(r.selection()->pixelGeometry().topLeft(), QSize(0, 0)));
        {
            // The limit holds for the whole process, so its scope ends before the second save,
            // whose file needs more than 1000 bytes.
            std::unique_ptr<FileSizeLimit> full;
            if (fault == QLatin1String("disk full"))
                full = std::make_unique<FileSizeLimit>(1000);
            r.doubleClick(r.selection(), {5, 5});
        }
        QCOMPARE(r.messages->shown, message.isEmpty() ? QStringList() : QStringList{message});
        // The capture goes on as it was: the user can try again.
        QVERIFY(r.overlay() && r.overlay()->isVisible());
        QVERIFY(r.frozen() && r.frozen()->isVisible());
        QVERIFY(r.值.已截取);
        // Another name, so that the first file can be compared with its old bytes after both
        // attempts.
        r.dialogs->answer = dir.filePath(QStringLiteral("second try.bmp"));
        r.press(r.overlay(), Qt::RightButton, {5, 5});
        r.drag({100, 100}, {{150, 130}});
        r.doubleClick(r.selection(), {5, 5});
        QCOMPARE(r.messages->shown.last(), kSaved);
    }));
    // One dialog for the failed attempt, cancelled or not, and one for the second.
    QCOMPARE(r.dialogs->shown, 2);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("shot.bmp"))), old);
    QCOMPARE(decodeBmp24(readAll(dir.filePath(QStringLiteral("second try.bmp")))),
             r.screen->picture.copy(100, 100, 50, 30));
    // Nothing half-written is left beside the files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("second try.bmp"), QStringLiteral("shot.bmp")}));
}

void CaptureSaveTest::nothingWithoutSelection()
{
    Rig r;
    // No file can be made at this path, so a dialog opened by mistake would not leave a picture
    // behind.
    r.dialogs->answer = QStringLiteral("/nonexistent/never.bmp");
    QVERIFY(r.capture([&] {
        // Pressed and not released, so the drag is still going on when the double-click comes.
        r.press(r.overlay(), Qt::LeftButton, {100, 100});
        r.move({150, 130});
        // Mid-drag: no selection made yet.
        r.doubleClick(r.selection(), {5, 5});
        QCOMPARE(r.dialogs->shown, 0);
        QVERIFY(r.overlay());
    }));
}

// Ctrl+C: the selection to the clipboard, no dialog, no file, and the
// capture over as after a save. Before a selection is made it does nothing.
void CaptureSaveTest::copiesSelection()
{
    Rig r;
    r.dialogs->answer = QStringLiteral("/nonexistent/never.bmp");
    QVERIFY(r.capture([&] {
        r.copy();
        QCOMPARE(r.clipboard->puts, 0);
        QVERIFY(r.overlay());
        r.drag({150, 130}, {{100, 100}});
        r.copy();
    }));
    QCOMPARE(r.clipboard->puts, 1);
    QCOMPARE(r.clipboard->image.convertToFormat(QImage::Format_RGB32), r.screen->picture.copy(100, 100, 50, 30));
    QCOMPARE(r.dialogs->shown, 0);
    // A save shows two messages, the second reporting success; a copy must not add that one.
    QCOMPARE(r.messages->shown.size(), 1);
    QVERIFY(!r.overlay());
    QVERIFY(!r.frozen());
    QVERIFY(r.ui.窗口_主界面->isVisible());
}

// Hands back QTest's result, which is 0 when all tests passed.
int runSaveTests(int argc, char **argv)
{
    CaptureSaveTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_save.moc"
