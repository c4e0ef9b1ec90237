/*
 * Looks up the system's text for an error code and falls back to the number itself, so the result
 * is never empty.
 */
#include "platform/windows/system_error.h"

namespace qorv::platform::windows {

QString systemError(DWORD err)
{
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text, hence the LocalFree below; on failure
    // the pointer stays null.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, err, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // System messages end in a line break, which trimming removes.
    QString s = text ? QString::fromWCharArray(text).trimmed() : QString();
    LocalFree(text);
    return s.isEmpty() ? QStringLiteral("系统错误 %1").arg(err) : s;
}

} // namespace qorv::platform::windows
