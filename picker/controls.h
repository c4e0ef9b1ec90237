#pragma once
// The controls the colour picker works on, built by the application's layout.
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qorv::platform {
class Canvas;
class FeedbackLabel;
class PeriodTimer;
class ScreenSource;
class Window;
} // namespace qorv::platform

namespace qorv {
struct 程序值;
struct 静止取色;

// The window that shows pick mode's still picture where the desktop tells
// only our own windows where the pointer is: one over the whole desktop.
struct 静止窗口控件 {
    QPointer<platform::Window> 窗口_静止画面;
    QPointer<platform::Canvas> 画板_静止画面;
};

struct 取色控件 {
    platform::Window *窗口_主界面 = nullptr;
    platform::PeriodTimer *时钟_取色 = nullptr;
    platform::Canvas *画板_大图 = nullptr;
    platform::FeedbackLabel *反馈 = nullptr;
    QLineEdit *编辑框_颜色值 = nullptr;
    QLabel *标签_色块 = nullptr;
    QLineEdit *编辑框_红色 = nullptr;
    QLineEdit *编辑框_绿色 = nullptr;
    QLineEdit *编辑框_蓝色 = nullptr;
    QPushButton *按钮_开始 = nullptr;
    // Builds the still picture's window as laid out, its events bound; not
    // shown yet.
    std::function<静止窗口控件()> 建立静止窗口;
    // While pick mode reads a still picture: the picture and its window.
    std::shared_ptr<静止取色> 静止;
};

} // namespace qorv
