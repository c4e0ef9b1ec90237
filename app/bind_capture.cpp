// Binds the events of the capture tool to its handlers.
#include "app/bindings.h"

#include "app/layout.h"
#include "app/services.h"
#include "shared/values.h"

namespace qorv {

void 绑定截图(程序值 &值, 服务 &服务, 主界面 &ui)
{
    (void)值;
    (void)服务;
    (void)ui;
}

} // namespace qorv
