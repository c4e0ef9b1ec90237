#include "platform/clipboard.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

namespace qorv::platform {
namespace {

class QtClipboard final : public Clipboard
{
public:
    ~QtClipboard() override { removeLastFile(); }

    void setImage(const QImage &picture) override
    {
        auto *data = new QMimeData;
        data->setImageData(picture);
        // Only the latest copy is kept as a file: older ones are no longer
        // on the clipboard and would only fill the cache.
        removeLastFile();
        const QString file = writePng(picture);
        if (!file.isEmpty()) {
            data->setUrls({QUrl::fromLocalFile(file)});
            lastFile_ = file;
        }
        QGuiApplication::clipboard()->setMimeData(data);
    }

    void setText(const QString &text) override { QGuiApplication::clipboard()->setText(text); }

private:
    static QString writePng(const QImage &picture)
    {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (folder.isEmpty())
            folder = QDir::tempPath();
        folder += QStringLiteral("/qorvinel");
        if (!QDir().mkpath(folder))
            return {};
        const QString file = folder
            + QStringLiteral("/copy-%1.png").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
        // Without the file the picture is still on the clipboard as an image.
        return picture.save(file, "PNG") ? file : QString();
    }

    void removeLastFile()
    {
        if (!lastFile_.isEmpty())
            QFile::remove(lastFile_);
        lastFile_.clear();
    }

    QString lastFile_;
};

} // namespace

std::unique_ptr<Clipboard> makeClipboard()
{
    return std::make_unique<QtClipboard>();
}

} // namespace qorv::platform
