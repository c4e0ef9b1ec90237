#include "platform/clipboard.h"

#include "platform/private_files.h"

#include <QBuffer>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

namespace qorv::platform {
namespace {

// The one picture file: each copy replaces the last, so however a run ends
// the cache holds at most the latest copy.
constexpr auto pictureName = "clipboard.png";

class QtClipboard final : public Clipboard
{
public:
    explicit QtClipboard(QString folder) : folder_(std::move(folder)) {}

    // The file goes with the program unless another run has replaced it
    // since with a copy of its own.
    ~QtClipboard() override
    {
        if (!written_.isEmpty() && digestOf(file()) == written_)
            QFile::remove(file());
    }

    void setImage(const QImage &picture) override
    {
        auto *data = new QMimeData;
        data->setImageData(picture);
        // Without the file the picture is still on the clipboard as an image.
        if (writePng(picture))
            data->setUrls({QUrl::fromLocalFile(file())});
        QGuiApplication::clipboard()->setMimeData(data);
    }

    void setText(const QString &text) override { QGuiApplication::clipboard()->setText(text); }

private:
    QString file() const { return folder_ + QLatin1Char('/') + QLatin1String(pictureName); }

    bool writePng(const QImage &picture)
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG") || !makePrivateFolder(folder_))
            return false;
        removeOldCopies();
        if (!replacePrivateFile(file(), png))
            return false;
        written_ = QCryptographicHash::hash(png, QCryptographicHash::Sha256);
        return true;
    }

    // Earlier versions kept every copy under a name of its own, and a crash
    // left them behind.
    void removeOldCopies()
    {
        if (std::exchange(cleaned_, true))
            return;
        QDir dir(folder_);
        for (const QString &name : dir.entryList({QStringLiteral("copy-*.png")}, QDir::Files | QDir::Hidden))
            dir.remove(name);
    }

    static QByteArray digestOf(const QString &path)
    {
        QFile f(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result() : QByteArray();
    }

    QString folder_;
    QByteArray written_; // digest of the file this run wrote last
    bool cleaned_ = false;
};

} // namespace

QString clipboardCacheFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/qorvinel");
}

std::unique_ptr<Clipboard> makeClipboard(const QString &cacheFolder)
{
    return std::make_unique<QtClipboard>(cacheFolder);
}

} // namespace qorv::platform
