// Binds the events of the converter to its handlers.
#include "app/bindings.h"

#include "app/layout.h"
#include "app/services.h"
#include "convert/command.h"
#include "shared/values.h"

#include <QPushButton>

namespace qorv {

void 绑定转换(程序值 &, 服务 &服务, 主界面 &ui)
{
    QObject::connect(ui.转换.按钮_转换, &QPushButton::clicked, ui.窗口_主界面, [&] {
        转换点击(ui.转换, *服务.消息框, *服务.文件对话框, *服务.转换服务);
    });
}

} // namespace qorv
