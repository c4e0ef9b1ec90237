#pragma once
// The destination probe (platform/file_probe.h) under the name the handlers
// know it by.
#include "platform/file_probe.h"

namespace qorv {

inline bool 检查文件可用(const QString &path)
{
    return platform::canWriteDestination(path);
}

} // namespace qorv
