#pragma once
// A Win32 error code as the system words it, for messages to the user.
#include <QString>

#include <windows.h>

namespace qorv::platform::windows {

QString systemError(DWORD err);

} // namespace qorv::platform::windows
