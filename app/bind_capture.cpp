// Binds the events of the capture tool to its handlers. The capture windows
// are built afresh for every capture, and bound as they are built.
#include "app/bindings.h"

#include "app/layout.h"
#include "app/services.h"
#include "capture/capture.h"
#include "convert/picture_bytes.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/tray.h"
#include "widgets/window.h"

#include <QPushButton>

#include <memory>

namespace qorv {

void 绑定截图(程序值 &值, 服务 &服务, 主界面 &ui)
{
    auto e = std::make_shared<截图环境>(截图环境{
        值, *服务.屏幕, *服务.消息框, *服务.文件对话框, ui.截图, {}, {}, {}, {}, false, 服务.剪贴板.get()});
    截图环境 *p = e.get();
    p->编码图片 = convert::pictureBytes;
    using platform::Window;

    p->建立全屏窗口 = [p] {
        全屏窗口控件 c = 建立全屏窗口();
        Window *w = c.窗口_全屏;
        QObject::connect(w, &Window::created, w, [p] { 窗口_全屏创建(*p); });
        QObject::connect(w, &Window::aboutToBeDestroyed, w, [p] { 窗口_全屏即将销毁(*p); });
        return c;
    };
    p->建立截屏窗口 = [p] {
        截屏窗口控件 c = 建立截屏窗口();
        Window *w = c.窗口_截屏;
        QObject::connect(w, &Window::created, w, [p] { 窗口_截屏创建(*p); });
        QObject::connect(w, &Window::aboutToBeDestroyed, w, [p] { 窗口_截屏即将销毁(*p); });
        QObject::connect(w, &Window::buttonPressed, w, [p](Qt::MouseButton b, QPoint pos) {
            if (b == Qt::LeftButton)
                窗口_截屏左键按下(*p, pos);
            else if (b == Qt::RightButton)
                重置选区(*p);
        });
        QObject::connect(w, &Window::mouseMoved, w, [p] { 窗口_截屏鼠标移动(*p); });
        QObject::connect(w, &Window::buttonReleased, w, [p](Qt::MouseButton b, QPoint pos) {
            if (b == Qt::LeftButton)
                窗口_截屏左键放开(*p, pos);
        });
        platform::Canvas *selection = c.画板_截屏;
        QObject::connect(selection, &platform::Canvas::pressed, w, [p](Qt::MouseButton b, QPoint) {
            if (b == Qt::RightButton)
                重置选区(*p);
            else if (b == Qt::LeftButton)
                选区左键按下(*p);
        });
        QObject::connect(selection, &platform::Canvas::released, w, [p](Qt::MouseButton b, QPoint) {
            if (b == Qt::LeftButton)
                窗口_截屏调整放开(*p);
        });
        w->setKeyHandler([p](int key, Qt::KeyboardModifiers modifiers) { return 窗口_截屏按键(*p, key, modifiers); });
        QObject::connect(selection, &platform::Canvas::doubleClicked, w, [p] { 画板_截屏双击(*p); });
        return c;
    };

    服务.屏幕->whenUnavailable([e](const QString &) { 屏幕不可用_截图(*e); });

    Window *main = ui.窗口_主界面;
    QObject::connect(ui.截图.按钮_截图, &QPushButton::clicked, main, [e] { 按钮_截图点击(*e); });
    QObject::connect(ui.截图.托盘图标, &platform::TrayIcon::event, main, [e](int code) { 托盘图标事件(*e, code); });
}

} // namespace qorv
