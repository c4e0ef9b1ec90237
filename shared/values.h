#pragma once
// The handful of values the whole program shares. One instance lives in main()
// for the whole run and is handed to the handlers that need it; nothing reaches
// it through a global.
#include <cstdint>

namespace qorv {

// The press position of the current or last rubber-band drag.
struct 起点记录 {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct 程序值 {
    std::int32_t 热键标识 = 0;
    // Alt+A was refused (another program holds it, or the desktop said no):
    // pick mode then says so and ends with Esc as well.
    bool 热键缺失 = false;
    bool 取色中 = false;
    std::int32_t 放大倍数 = 0;
    bool 拖动中 = false;
    bool 已截取 = false;
    起点记录 *起点 = nullptr;
};

// Creates 起点 with both fields 0. Returns the record, which 释放起点 frees.
起点记录 *创建起点(程序值 &值);
// Frees 起点 if it is still held; a second call does nothing.
void 释放起点(程序值 &值);
// How many times 释放起点 has actually freed a record in this process.
int 起点释放次数();

} // namespace qorv
