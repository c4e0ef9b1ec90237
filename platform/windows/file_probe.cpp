// On Windows the opener of a file decides who else may open it: a file held
// by a program that shares neither reading nor writing cannot be opened
// again. The probe asks for reading and writing while sharing nothing, so
// any other handle open on the file for reading or writing makes it busy
// (and with it any range lock, which needs such a handle).
#include "platform/file_probe.h"

#include <QDir>

#include <windows.h>

namespace qorv::platform {

bool canWriteDestination(const QString &path)
{
    if (path.isEmpty())
        return true;
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return false;
    const HANDLE h = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false; // sharing violation, access denied, …
    CloseHandle(h);
    return true;
}

} // namespace qorv::platform
