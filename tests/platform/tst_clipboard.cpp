// The clipboard's picture file: private to its owner, one file however many
// copies were made and however earlier runs ended, gone with the program
// unless another run has put its own copy there since.
#include "platform/clipboard.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using namespace qorv::platform;

namespace {

int modeOf(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QImage filled(QRgb colour)
{
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("left over");
}

} // namespace

class ClipboardTest : public QObject
{
    Q_OBJECT

private slots:
    void latestCopyOnly()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/cache/qorvinel";
        // What earlier runs left: a copy of each picture, a file cut short
        // by a crash, and a folder anyone could enter.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther));
        for (const char *name : {"copy-20261201-101010-001.png", "copy-20261201-101011-002.png", "clipboard.png.new"})
            touch(folder + "/" + name);

        const QString file = folder + "/clipboard.png";
        {
            auto clipboard = makeClipboard(folder);
            for (const QRgb colour : {qRgb(200, 30, 60), qRgb(10, 220, 40)}) {
                clipboard->setImage(filled(colour));
                QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"clipboard.png"});
                QCOMPARE(modeOf(file), 0600);
                QCOMPARE(modeOf(folder), 0700);
                QCOMPARE(QImage(file).convertToFormat(QImage::Format_RGB32), filled(colour));
                const QMimeData *data = QGuiApplication::clipboard()->mimeData();
                QVERIFY(data);
                QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
                QCOMPARE(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32), filled(colour));
            }
            clipboard->setText("#C81E3C");
            QVERIFY(QFile::exists(file));
        }
        QVERIFY(!QFile::exists(file));
    }

    // A run that crashed never removed its file; the next copy replaces it.
    void afterACrash()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/qorvinel";
        // Kept alive through the checks: its run never got to tidy up, as
        // after a crash.
        auto crashed = makeClipboard(folder);
        crashed->setImage(filled(qRgb(1, 2, 3)));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"clipboard.png"});
        auto next = makeClipboard(folder);
        next->setImage(filled(qRgb(4, 5, 6)));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"clipboard.png"});
        QCOMPARE(QImage(folder + "/clipboard.png").convertToFormat(QImage::Format_RGB32), filled(qRgb(4, 5, 6)));
    }

    // Two runs at once: the one that ends first leaves the other's copy.
    void anotherRunsCopyStays()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/qorvinel";
        auto first = makeClipboard(folder);
        auto second = makeClipboard(folder);
        first->setImage(filled(qRgb(1, 2, 3)));
        second->setImage(filled(qRgb(4, 5, 6)));
        first.reset();
        QCOMPARE(QImage(folder + "/clipboard.png").convertToFormat(QImage::Format_RGB32), filled(qRgb(4, 5, 6)));
    }

    // Someone else's folder is not used: the picture is still on the
    // clipboard as an image, without a file.
    void folderNotOurs()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/qorvinel";
        QVERIFY(QDir().mkpath(folder));
        if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
            QSKIP("giving the folder away needs root");
        auto clipboard = makeClipboard(folder);
        clipboard->setImage(filled(qRgb(7, 8, 9)));
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasImage());
        QVERIFY(data->urls().isEmpty());
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

QTEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"
