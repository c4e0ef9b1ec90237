#pragma once
// The controls the converter works on, built by the application's layout.
#include "widgets/dialogs.h"

class QPushButton;
class QRadioButton;

namespace qorv::platform {
class Window;
}

namespace qorv {

struct 转换控件 {
    platform::Window *窗口_主界面 = nullptr;
    QRadioButton *单选框SGI = nullptr;
    QRadioButton *单选框PIC = nullptr;
    QRadioButton *单选框PCX = nullptr;
    QRadioButton *单选框PBM = nullptr;
    QRadioButton *单选框PGM = nullptr;
    QRadioButton *单选框BMP = nullptr;
    QRadioButton *单选框TIF = nullptr;
    QRadioButton *单选框PNG = nullptr;
    QRadioButton *单选框PPM = nullptr;
    QRadioButton *单选框JPG = nullptr;
    QPushButton *按钮_转换 = nullptr;
    // Lives as long as the main window; its settings carry over between runs.
    platform::FileDialog *通用对话框_图片转换 = nullptr;
};

} // namespace qorv
