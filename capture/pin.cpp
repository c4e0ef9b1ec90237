// Pictures pinned to the screen from a capture: each stays until it is closed
// or the program ends, and offers copying and saving in its own menu.
#include "capture/capture.h"

#include "capture/pinned_picture.h"
#include "platform/clipboard.h"
#include "widgets/dialogs.h"

#include <QMenu>
#include <QShortcut>

#include <memory>

namespace qorv {
namespace {

void 复制钉图(截图环境 &e, const PinnedPicture &pin)
{
    if (e.剪贴板)
        e.剪贴板->setImage(pin.picture());
}

void 另存钉图(截图环境 &e, PinnedPicture *pin, platform::FileDialog &dialog)
{
    const QImage 图 = pin->picture();
    保存图片(e, pin, dialog, 图, [&] { return 位图文件(图); },
             [&] { e.消息框.show(pin, QString::fromUtf8("图片保存成功！")); });
}

void 钉图菜单(截图环境 &e, PinnedPicture *pin, platform::FileDialog &dialog, QPoint at)
{
    QMenu menu(pin);
    QAction *copy = menu.addAction(QString::fromUtf8("复制"));
    QAction *save = menu.addAction(QString::fromUtf8("另存为…"));
    QAction *close = menu.addAction(QString::fromUtf8("关闭"));
    QAction *chosen = menu.exec(at);
    if (chosen == copy)
        复制钉图(e, *pin);
    else if (chosen == save)
        另存钉图(e, pin, dialog);
    else if (chosen == close)
        pin->close();
}

} // namespace

void 钉住图片(截图环境 &e, const QImage &图, const QRect &位置)
{
    auto *pin = new PinnedPicture(图, 位置);
    // Its own save settings, as the capture's dialog: they outlive the capture.
    auto dialog = std::make_shared<platform::FileDialog>(*e.截屏.通用对话框_保存图片);
    截图环境 *p = &e;
    QObject::connect(pin, &PinnedPicture::menuRequested, pin,
                     [p, pin, dialog](QPoint at) { 钉图菜单(*p, pin, *dialog, at); });
    auto *copy = new QShortcut(QKeySequence::Copy, pin);
    QObject::connect(copy, &QShortcut::activated, pin, [p, pin] { 复制钉图(*p, *pin); });
    pin->show();
}

} // namespace qorv
