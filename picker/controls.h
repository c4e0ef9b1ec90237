#pragma once
// The controls the colour picker works on, built by the application's layout.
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
};

} // namespace qorv
