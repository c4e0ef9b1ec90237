/*
 * Creates and frees the heap-held start record; its null pointer keeps repeated releases
 * uncounted.
 */
#include "shared/values.h"

namespace qorv {
namespace {
int releases = 0;
}

起点记录 *创建起点(程序值 &值)
{
    值.起点 = new 起点记录{};
    return 值.起点;
}

void 释放起点(程序值 &值)
{
    if (!值.起点)
        return;
    delete 值.起点;
    值.起点 = nullptr;
    ++releases;
}

int 起点释放次数()
{
    return releases;
}

} // namespace qorv
