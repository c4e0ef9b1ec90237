// Binds the events of the capture tool to its handlers. The capture windows
// are built afresh for every capture, and bound as they are built.
#include "app/bindings.h"

#include "app/layout.h"
#include "app/services.h"
#include "capture/capture.h"
#include "capture/markup_toolbar.h"
#include "convert/picture_bytes.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/tray.h"
#include "widgets/window.h"

#include <QAction>
#include <QPushButton>
#include <QWheelEvent>

#include <memory>

namespace qorv {
namespace {

// The mouse wheel over the capture changes the width of the tool in hand.
class 滚轮 final : public QObject
{
public:
    // The parent owns the filter, so it goes with the window it is installed on, and a fresh
    // window gets a fresh one.
    滚轮(QObject *parent, std::function<void(int)> turned)
        : QObject(parent)
        , turned_(std::move(turned))
    {
    }

protected:
    // Turns each vertical wheel event into one step of 1 or -1, whatever its size: an angle of 120
    // and one of 240 both give 1.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel) {
            const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
            if (dy != 0)
                turned_(dy > 0 ? 1 : -1);
            // Consumed even when dy is 0, as in a purely sideways scroll, so the watched window
            // never handles a wheel event itself.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> turned_;
};

// The bar is the context object of each connection, so they end with it; `p` is a plain pointer
// and must outlive the bar.
void 绑定工具栏(截图环境 *p, MarkupBar *bar)
{
    QObject::connect(bar, &MarkupBar::toolClicked, bar, [p](int tool) { 选择标注工具(*p, tool); });
    QObject::connect(bar, &MarkupBar::colourClicked, bar, [p](int c) { 选择标注颜色(*p, c); });
    QObject::connect(bar, &MarkupBar::widthClicked, bar, [p](int w) { 选择标注粗细(*p, w); });
    QObject::connect(bar, &MarkupBar::fillClicked, bar, [p] { 切换标注填充(*p); });
    QObject::connect(bar, &MarkupBar::undoClicked, bar, [p] { 撤销标注(*p); });
    QObject::connect(bar, &MarkupBar::redoClicked, bar, [p] { 重做标注(*p); });
    QObject::connect(bar, &MarkupBar::readTextClicked, bar, [p] { 识别选区文字(*p); });
    QObject::connect(bar, &MarkupBar::pinClicked, bar, [p] { 窗口_截屏钉住(*p); });
    QObject::connect(bar, &MarkupBar::copyClicked, bar, [p] { 窗口_截屏复制(*p); });
    // Saving takes the same path as a double click on the selection that no markup claims.
    QObject::connect(bar, &MarkupBar::saveClicked, bar, [p] { 画板_截屏双击(*p); });
    QObject::connect(bar, &MarkupBar::cancelClicked, bar, [p] {
        if (platform::Window *w = p->截屏.窗口_截屏)
            w->close();
    });
}

} // namespace

void 绑定截图(程序值 &值, 服务 &服务, 主界面 &ui)
{
    // One environment serves every capture of the run. The callbacks at the end of this function
    // share its ownership, while the services it points to are only borrowed and must outlive it.
    auto e = std::make_shared<截图环境>(截图环境{
        值, *服务.屏幕, *服务.消息框, *服务.文件对话框, ui.截图, {}, {}, {}, {}, false, 服务.剪贴板.get()});
    // The builders below are stored in the environment itself, so they capture this plain pointer:
    // a shared one would make the environment own itself and never be freed.
    截图环境 *p = e.get();
    p->编码图片 = convert::pictureBytes;
    p->文字识别 = 服务.文字识别;
    p->识别时限毫秒 = 服务.识别时限毫秒;
    p->窗口列表 = 服务.窗口列表.get();
    using platform::Window;

    // Signals are connected before the window is handed back, so the caller can load it without
    // missing any.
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
        QObject::connect(w, &Window::created, w, [p] {
            窗口_截屏创建(*p);
            准备文字识别(*p);
        });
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
        // Presses on the selection's canvas have their own left-button handler; a right click
        // resets the selection here as it does on the window around it.
        platform::Canvas *selection = c.画板_截屏;
        QObject::connect(selection, &platform::Canvas::pressed, w, [p](Qt::MouseButton b, QPoint pos) {
            if (b == Qt::RightButton)
                重置选区(*p);
            else if (b == Qt::LeftButton)
                选区左键按下(*p, pos);
        });
        QObject::connect(selection, &platform::Canvas::released, w, [p](Qt::MouseButton b, QPoint pos) {
            // The markup gets the release first; only when it answers false does the release end
            // an adjustment of the selection.
            if (b == Qt::LeftButton && !标注放开(*p, pos))
                窗口_截屏调整放开(*p, pos);
        });
        w->setKeyHandler([p](int key, Qt::KeyboardModifiers modifiers) { return 窗口_截屏按键(*p, key, modifiers); });
        QObject::connect(selection, &platform::Canvas::doubleClicked, w, [p](QPoint pos) {
            if (!标注双击(*p, pos))
                画板_截屏双击(*p);
        });
        // Before the press it steps through the windows under the pointer
        // (down: the one beneath), afterwards it sizes the tool in hand.
        w->installEventFilter(new 滚轮(w, [p](int steps) {
            // The sign is flipped for the window step: wheel up gives steps = 1, so the layer
            // moves by -1, and only if that answers false does the tool get +1.
            if (!换点选层(*p, -steps, false))
                标注滚轮(*p, steps);
        }));
        绑定工具栏(p, c.工具栏);
        return c;
    };

    // No context object here: the callback's own share keeps the environment alive for as long as
    // the callback is kept.
    服务.屏幕->whenUnavailable([e](const QString &) { 屏幕不可用_截图(*e); });

    Window *main = ui.窗口_主界面;
    // These connections end with the main window, and their shares of the environment go with
    // them.
    QObject::connect(ui.截图.按钮_截图, &QPushButton::clicked, main, [e] { 按钮_截图点击(*e); });
    QObject::connect(ui.截图.托盘图标, &platform::TrayIcon::event, main, [e](int code) { 托盘图标事件(*e, code); });
    QObject::connect(ui.截图.动作_截取上次区域, &QAction::triggered, main, [e] { 截取上次区域(*e); });
}

} // namespace qorv
