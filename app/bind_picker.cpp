// Binds the events of the picker tool to its handlers.
#include "app/bindings.h"

#include "app/layout.h"
#include "app/services.h"
#include "shared/values.h"

namespace qorv {

void 绑定取色(程序值 &值, 服务 &服务, 主界面 &ui)
{
    (void)值;
    (void)服务;
    (void)ui;
}

} // namespace qorv
