#pragma once
// The platform services the handlers use, created once at start-up and handed
// to whoever needs them. Tests build the same record with scripted fakes.
#include "convert/conversion_service.h"
#include "ocr/reader.h"
#include "platform/clipboard.h"
#include "platform/hotkey.h"
#include "platform/screen.h"
#include "platform/window_list.h"
#include "widgets/dialogs.h"

#include <functional>
#include <memory>

namespace qorv {

struct 服务 {
    std::unique_ptr<platform::ScreenSource> 屏幕;
    std::unique_ptr<platform::GlobalHotKeys> 热键;
    std::unique_ptr<platform::MessageBoxes> 消息框;
    std::unique_ptr<platform::FileDialogs> 文件对话框;
    std::unique_ptr<convert::ConversionService> 转换服务;
    std::unique_ptr<platform::Clipboard> 剪贴板;
    // Reads the text in a selection; loads nothing until asked. Shared with
    // the readings under way, which may outlive the capture that began them.
    std::shared_ptr<ocr::TextReader> 文字识别;
    // How long the capture waits for a reading before it gives up.
    int 识别时限毫秒 = 30000;
    // The other programs' windows, for a click that takes one whole; none
    // known where it is null.
    std::unique_ptr<platform::WindowList> 窗口列表;
    // Opens the maker's web address; the desktop opener unless a test replaces it.
    std::function<bool(const QString &)> 打开网址;
};

// The services of the running desktop session.
服务 本机服务();

} // namespace qorv
