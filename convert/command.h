#pragma once
// The converter tab's command: asks for the source and the destination,
// checks the destination, hands both to the conversion service and reports
// the result.
#include <QString>

#include <cstdint>

namespace qorv {

struct 转换控件;

namespace platform {
class FileDialogs;
class MessageBoxes;
} // namespace platform

namespace convert {
class ConversionService;
}

// The message for a service result code; empty for codes that have none.
QString 转换结果消息(std::int32_t code);

void 转换点击(转换控件 &控件, platform::MessageBoxes &消息框, platform::FileDialogs &文件对话框,
             convert::ConversionService &转换服务);

} // namespace qorv
