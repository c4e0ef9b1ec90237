// Saving the selection where the user points the save dialog (BMP unless the
// name asks for PNG or JPEG), copying it, pinning it.
#include "capture/capture.h"

#include "platform/clipboard.h"
#include "platform/replacing_file.h"
#include "platform/screen.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/destination_probe.h"
#include "widgets/dialogs.h"
#include "widgets/window.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

namespace qorv {
namespace {

// The file's bytes in the format its name asks for: PNG or JPEG by their
// extensions, BMP for every other name (the dialog gives a bare name ".bmp").
QByteArray 文件内容(截图环境 &e, const QImage &图, const QString &destination, const std::function<QByteArray()> &bmp)
{
    const QString suffix = QFileInfo(destination).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        if (!e.编码图片)
            return {};
        return e.编码图片(图, suffix == QLatin1String("png") ? QByteArrayLiteral("png") : QByteArrayLiteral("jpg"));
    }
    return bmp();
}

bool 写入(platform::ReplacingFile &file, const QByteArray &picture)
{
    // No bytes means no picture: an empty file would pass for a saved one.
    return !picture.isEmpty() && file.write(picture) && file.commit();
}

} // namespace

void 结束截图(截图环境 &e)
{
    if (e.全屏.窗口_全屏)
        e.全屏.窗口_全屏->hide();
    if (e.截屏.窗口_截屏)
        e.截屏.窗口_截屏->destroyWindow();
}

QByteArray 位图文件(const QImage &图)
{
    if (图.isNull())
        return {};
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    return QImageWriter(&out, "bmp").write(图.convertToFormat(QImage::Format_RGB888)) ? bytes : QByteArray();
}

bool 保存图片(截图环境 &e, QWidget *parent, platform::FileDialog &dialog, const QImage &图,
              const std::function<QByteArray()> &bmp, const std::function<void()> &写好后)
{
    QPointer<QWidget> w = parent;
    if (!e.文件对话框.show(w, dialog) || !w)
        return false;
    const QString destination = dialog.fileName;
    if (!检查文件可用(destination)) {
        e.消息框.show(w, QString::fromUtf8("文件被占用！保存失败"));
        return false;
    }
    // The picture goes into a new file beside the destination and replaces
    // it only once complete: a failed write leaves an existing file as it was.
    platform::ReplacingFile file(destination);
    if (!file.open() || !写入(file, 文件内容(e, 图, destination, bmp))) {
        file.close();
        e.消息框.show(w, QString::fromUtf8("图片文件被占用或无法打开！"));
        return false;
    }
    写好后();
    file.close();
    return true;
}

void 画板_截屏双击(截图环境 &e)
{
    if (!e.值.已截取)
        return;
    // The double-click's first press may have started a move of the
    // selection; the dialog needs the pointer free.
    窗口_截屏调整放开(e);
    if (!e.截屏.画板_截屏)
        return;
    // What the screen shows, with the marks rendered into it.
    const QImage 图 = 标注后的选区(e);
    保存图片(
        e, e.截屏.窗口_截屏, *e.截屏.通用对话框_保存图片, 图, [&] { return 位图文件(图); },
        [&] {
            e.消息框.show(e.截屏.窗口_截屏, QString::fromUtf8("图片截取成功！"));
            // The file stays open and locked until the teardown has run.
            结束截图(e);
        });
}

void 窗口_截屏复制(截图环境 &e)
{
    platform::Canvas *selection = e.截屏.画板_截屏;
    if (!e.值.已截取 || !selection || !e.剪贴板)
        return;
    e.剪贴板->setImage(标注后的选区(e));
    结束截图(e);
}

void 窗口_截屏钉住(截图环境 &e)
{
    platform::Canvas *selection = e.截屏.画板_截屏;
    if (!e.值.已截取 || !selection)
        return;
    const QImage 图 = 标注后的选区(e);
    // On the screen where it lay: the selection counts from the desktop's
    // corner.
    const QRect 位置 = selection->pixelGeometry().translated(e.屏幕.desktop().topLeft());
    // The main window comes back first: the pin, shown after it, lies above
    // it (both stay on top of other programs' windows).
    结束截图(e);
    钉住图片(e, 图, 位置);
}

} // namespace qorv
