// Binds the events of the picker tool to its handlers.
#include "app/bindings.h"

#include "app/layout.h"
#include "app/services.h"
#include "picker/magnifier.h"
#include "picker/pick_mode.h"
#include "platform/feedback_label.h"
#include "platform/period_timer.h"
#include "platform/pointer_moves.h"
#include "platform/window.h"
#include "shared/values.h"

#include <QPushButton>

namespace qorv {

void 绑定取色(程序值 &值, 服务 &服务, 主界面 &ui)
{
    取色控件 &c = ui.取色;
    platform::Window *w = c.窗口_主界面;
    QObject::connect(c.按钮_开始, &QPushButton::clicked, w, [&] { 按钮_开始点击(值, *服务.屏幕, c); });
    QObject::connect(c.反馈, &platform::FeedbackLabel::feedback, w, [&] { 反馈_热键(值, *服务.屏幕, c); });
    // Without the screen pick mode shows nothing useful: it ends as Alt+A
    // would end it.
    服务.屏幕->whenUnavailable([&](const QString &) {
        if (值.取色中)
            反馈_热键(值, *服务.屏幕, c);
    });
    QObject::connect(c.时钟_取色, &QTimer::timeout, w, [&] { 时钟_取色周期(值, *服务.屏幕, c); });
    // Moves over the window's controls count as moves over the window: the
    // controls have no move handling of their own, and the window must dodge
    // a pointer that reaches it over a button or an edit box just the same.
    auto *moves = new platform::PointerMoves(w);
    QObject::connect(moves, &platform::PointerMoves::moved, w, [&] { 主界面鼠标移动(值, *服务.屏幕, c); });
}

} // namespace qorv
