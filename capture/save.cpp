// Saving the selection as a BMP file where the user points the save dialog.
#include "capture/capture.h"

#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/file_probe.h"
#include "platform/replacing_file.h"
#include "platform/window.h"
#include "shared/values.h"

namespace qorv {
namespace {

bool 写入(platform::ReplacingFile &file, const QByteArray &picture)
{
    // No bytes means no picture: an empty file would pass for a saved one.
    return !picture.isEmpty() && file.write(picture) && file.commit();
}

// The end of a capture once its picture is kept: the frozen screen goes
// first, then the selection window, whose destruction runs the teardown.
void 结束截图(截图环境 &e)
{
    if (e.全屏.窗口_全屏)
        e.全屏.窗口_全屏->hide();
    if (e.截屏.窗口_截屏)
        e.截屏.窗口_截屏->destroyWindow();
}

} // namespace

void 画板_截屏双击(截图环境 &e)
{
    if (!e.值.已截取)
        return;
    QPointer<platform::Window> w = e.截屏.窗口_截屏;
    QPointer<platform::Canvas> selection = e.截屏.画板_截屏;
    platform::FileDialog &dialog = *e.截屏.通用对话框_保存图片;
    if (!e.文件对话框.show(w, dialog) || !w || !selection)
        return;
    const QString destination = dialog.fileName;
    if (!检查文件可用(destination)) {
        e.消息框.show(w, QString::fromUtf8("文件被占用！保存失败"));
        return;
    }
    // The picture goes into a new file beside the destination and replaces
    // it only once complete: a failed write leaves an existing file as it was.
    platform::ReplacingFile file(destination);
    const QSize size = selection->pixelGeometry().size();
    if (!file.open() || !写入(file, selection->toBmp(size.width(), size.height()))) {
        file.close();
        e.消息框.show(w, QString::fromUtf8("图片文件被占用或无法打开！"));
        return;
    }
    e.消息框.show(w, QString::fromUtf8("图片截取成功！"));
    // The file stays open and locked until the teardown has run.
    结束截图(e);
    file.close();
}

void 窗口_截屏复制(截图环境 &e)
{
    platform::Canvas *selection = e.截屏.画板_截屏;
    if (!e.值.已截取 || !selection || !e.剪贴板)
        return;
    // The canvas holds the frozen pixels of the selection, one per device pixel.
    e.剪贴板->setImage(selection->content().copy(QRect(QPoint(0, 0), selection->pixelGeometry().size())));
    结束截图(e);
}

} // namespace qorv
