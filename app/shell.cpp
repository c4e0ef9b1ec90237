#include "app/shell.h"

#include "app/layout.h"
#include "app/services.h"
#include "picker/frozen_pick.h"
#include "picker/pick_mode.h"
#include "platform/url.h"
#include "shared/values.h"
#include "widgets/feedback_label.h"
#include "widgets/skin.h"
#include "widgets/window.h"

#include <QEvent>
#include <QTimer>

#include <functional>

namespace qorv {
namespace {

// Runs `then` once, when `w` is next shown (at once if it is showing).
void 显示时(QWidget *w, std::function<void()> then)
{
    if (w->isVisible()) {
        then();
        return;
    }
    struct Watch final : QObject {
        std::function<void()> then;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show) {
                // Queued: the box comes after the window is on the screen.
                QTimer::singleShot(0, parent(), then);
                deleteLater();
            }
            return false;
        }
    };
    auto *watch = new Watch;
    watch->then = std::move(then);
    watch->setParent(w);
    w->installEventFilter(watch);
}

} // namespace

服务 本机服务()
{
    服务 s;
    s.屏幕 = platform::makeScreenSource();
    s.热键 = platform::makeGlobalHotKeys();
    s.消息框 = std::make_unique<platform::QtMessageBoxes>();
    s.文件对话框 = std::make_unique<platform::QtFileDialogs>();
    s.转换服务 = std::make_unique<convert::ImageConversionService>();
    s.打开网址 = platform::openWebAddress;
    s.剪贴板 = platform::makeClipboard();
    s.文字识别 = ocr::makeTextReader();
    s.窗口列表 = platform::makeWindowList();
    return s;
}

void 主界面创建(程序值 &值, 服务 &服务, 主界面 &ui)
{
    // A missing or broken skin leaves the default look; nothing to tell the user.
    platform::SkinH_AttachEx(QString::fromUtf8(皮肤文件), QString());
    // A refused key (another program holds Alt+A, often a chat program's
    // screenshot key) gives id 0. Pick mode would then have no way out but a
    // window that dodges the pointer: the picker says so and takes Esc.
    值.热键标识 = 服务.热键->registerHotKey(ui.窗口_主界面, platform::RaiseFeedback{ui.取色.反馈}, Qt::AltModifier, 'A');
    if (值.热键标识 == 0)
        热键不可用(值, ui.取色);
    if (!服务.屏幕->pointerEverywhere())
        加开始提示(ui.取色, 静止提示);
}

void 主界面即将销毁(程序值 &值, 服务 &服务, 主界面 &ui)
{
    服务.热键->unregisterHotKey(ui.窗口_主界面, 值.热键标识);
}

void 屏幕不可用(服务 &服务, 主界面 &ui, const QString &why)
{
    // Queued: the tools' own handling of the loss runs first, and no window of
    // theirs is left covering the screen behind the message. A capture whose
    // screen is already frozen goes on without the desktop; the main window
    // is hidden until it is over, and the message waits for it.
    platform::Window *main = ui.窗口_主界面;
    QTimer::singleShot(0, main, [&服务, main, why] {
        显示时(main, [&服务, main, why] { 服务.消息框->show(main, why); });
    });
}

void 软件制作点击(服务 &服务, const QString &makerAddress)
{
    // Returns at once; with no opener installed nothing happens.
    if (服务.打开网址)
        服务.打开网址(makerAddress);
}

} // namespace qorv
