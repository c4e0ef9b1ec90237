/*
 * Builds a window with the picker's controls and hands them over through one struct, which a test
 * passes to the tick or the copy function together with a scripted screen or clipboard. The tests
 * call the tick directly. Each fixture starts with its own values and controls.
 */
#pragma once
// The picker's controls as the layout builds them, on a window of its own.
#include "picker/controls.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/feedback_label.h"
#include "widgets/period_timer.h"
#include "widgets/window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace qorv::test {

struct 取色窗口 {
    // Owns the controls too: each is created as a child of this window and goes with it, so the
    // pointers in `c` must not outlive it.
    std::unique_ptr<platform::Window> 窗口 = std::make_unique<platform::Window>();
    程序值 值;
    取色控件 c;

    explicit 取色窗口(QSize 画板 = {152, 104})
    {
        platform::Window *w = 窗口.get();
        w->setWindowTitle(QStringLiteral("Qorvinel"));
        w->setFixedOuterSize({220, 291});
        w->move(50, 50);
        c.窗口_主界面 = w;
        c.时钟_取色 = new platform::PeriodTimer(w);
        c.画板_大图 = new platform::Canvas(w);
        c.画板_大图->setGeometry(QRect(QPoint(29, 36), 画板));
        c.画板_大图->setRepaintsOnlyChanges(true);
        c.反馈 = new platform::FeedbackLabel(w);
        c.反馈->setVisible(false);
        c.编辑框_颜色值 = new QLineEdit(w);
        c.编辑框_颜色值->setGeometry(81, 146, 64, 24);
        c.标签_色块 = new QLabel(w);
        c.标签_色块->setGeometry(153, 146, 24, 24);
        // Hidden explicitly, since isVisibleTo() is true for an unhidden child even while the
        // window is not shown; the tick test relies on the difference.
        c.标签_色块->setVisible(false);
        c.编辑框_红色 = new QLineEdit(w);
        c.编辑框_红色->setGeometry(47, 179, 32, 24);
        c.编辑框_绿色 = new QLineEdit(w);
        c.编辑框_绿色->setGeometry(100, 178, 32, 24);
        c.编辑框_蓝色 = new QLineEdit(w);
        c.编辑框_蓝色->setGeometry(145, 178, 32, 24);
        c.按钮_开始 = new QPushButton(QStringLiteral("开始取色"), w);
        c.按钮_开始->setGeometry(49, 210, 112, 32);
    }

    // What the canvas showed before, over its whole surface.
    void 旧画面(QRgb colour)
    {
        QImage earlier(c.画板_大图->size(), QImage::Format_RGB32);
        earlier.fill(colour);
        c.画板_大图->content() = earlier;
    }
};

} // namespace qorv::test
