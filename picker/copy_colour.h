#pragma once
// Copying the colour the picker shows, as a web colour for other programs.
namespace qorv::platform {
class Clipboard;
} // namespace qorv::platform

namespace qorv {
struct 取色控件;
class 最近颜色;

// Puts the colour of 编辑框_颜色值 on the clipboard as "#RRGGBB", and notes
// it among the recent colours when given. Nothing happens before the first
// reading or when the box holds no colour value.
void 复制颜色(const 取色控件 &c, platform::Clipboard &剪贴板, 最近颜色 *最近 = nullptr);

} // namespace qorv
