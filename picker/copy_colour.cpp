#include "picker/copy_colour.h"

#include "picker/colour_forms.h"
#include "picker/controls.h"
#include "picker/magnifier_maths.h"
#include "platform/clipboard.h"

#include <QLineEdit>

namespace qorv {

void 复制颜色(const 取色控件 &c, platform::Clipboard &剪贴板, 最近颜色 *最近)
{
    // The box shows blue as the high byte; the web colour puts red first.
    if (const auto C = 读颜色值文本(c.编辑框_颜色值->text())) {
        剪贴板.setText(网页颜色文本(*C));
        if (最近)
            最近->记下(*C);
    }
}

} // namespace qorv
