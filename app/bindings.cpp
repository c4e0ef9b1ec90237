/*
 * Connects the main window's own events to their handlers, then lets the picker, capture and
 * converter bind theirs. The lambdas hold references, so the values, services and window record
 * must outlive the window and every registered callback.
 */
#include "app/bindings.h"

#include "app/build_config.h"
#include "app/layout.h"
#include "app/services.h"
#include "app/shell.h"
#include "widgets/window.h"

#include <QPushButton>

namespace qorv {

void 绑定主界面(程序值 &值, 服务 &服务, 主界面 &ui)
{
    platform::Window *w = ui.窗口_主界面;
    QObject::connect(w, &platform::Window::created, w, [&] { 主界面创建(值, 服务, ui); });
    QObject::connect(w, &platform::Window::aboutToBeDestroyed, w, [&] { 主界面即将销毁(值, 服务, ui); });
    QObject::connect(ui.软件制作, &QPushButton::clicked, w,
                     [&] { 软件制作点击(服务, QString::fromUtf8(QORV_MAKER_URL)); });
    服务.屏幕->whenUnavailable([&](const QString &why) { 屏幕不可用(服务, ui, why); });
    绑定取色(值, 服务, ui);
    绑定截图(值, 服务, ui);
    绑定转换(值, 服务, ui);
}

} // namespace qorv
