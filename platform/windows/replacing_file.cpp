// Windows: a uniquely named file in the destination's folder, opened so that
// nobody else may write it or open it for writing (the destination probe
// then sees it busy), but may rename it: that is how it takes the
// destination's place. ReplaceFileW keeps the replaced file's attributes and
// security settings; where it cannot be used (no old file, or a file system
// that does not support it) MoveFileExW replaces in one step, written
// through to disk before it returns.
#include "platform/replacing_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>

namespace qorv::platform {
namespace {

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

bool ReplacingFile::open()
{
    if (handle_ || destination_.isEmpty())
        return false;
    const QFileInfo info(resolvedDestination());
    target_ = native(info.absoluteFilePath());
    for (int attempt = 0; attempt < 16 && !handle_; ++attempt) {
        const QString name = QStringLiteral("%1.%2.tmp")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        temporary_ = native(info.absolutePath() + QLatin1Char('/') + name);
        const HANDLE h = CreateFileW(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            handle_ = h;
        else if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return handle_ != nullptr;
}

bool ReplacingFile::write(const QByteArray &bytes)
{
    if (!handle_ || committed_)
        return false;
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = DWORD(qMin<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(static_cast<HANDLE>(handle_), p, chunk, &written, nullptr) || written == 0)
            return false; // ERROR_DISK_FULL and friends
        p += written;
        left -= written;
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (!handle_ || committed_)
        return false;
    const HANDLE h = static_cast<HANDLE>(handle_);
    if (!FlushFileBuffers(h))
        return false;
    // The new file was marked temporary only so that the cache need not
    // hurry it to disk before it is complete; in place, it is an ordinary file.
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    }
    const bool replaced =
        GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(target_.c_str(), temporary_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!replaced &&
        !MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return false;
    committed_ = true;
    return true;
}

void ReplacingFile::close()
{
    if (!handle_)
        return;
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    if (!committed_)
        DeleteFileW(temporary_.c_str());
}

} // namespace qorv::platform
