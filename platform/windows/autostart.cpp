// Windows: the value `Qorvinel` under the user's Run key, the program's path
// in quotes (a path with spaces would otherwise be read as a program and its
// arguments). Explorer starts what is listed there at login.
#include "platform/autostart.h"

#include "platform/windows/system_error.h"

#include <QDir>

#include <string>

#include <windows.h>

namespace qorv::platform {
namespace {

constexpr wchar_t runKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t valueName[] = L"Qorvinel";

class RunKey
{
public:
    RunKey() = default;
    RunKey(const RunKey &) = delete;
    RunKey &operator=(const RunKey &) = delete;
    ~RunKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    HKEY *out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

class RunValueAutostart final : public Autostart
{
public:
    bool isOn() const override
    {
        return RegGetValueW(HKEY_CURRENT_USER, runKey, valueName, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr,
                            nullptr, nullptr)
            == ERROR_SUCCESS;
    }

    bool turnOn(const QString &programPath, QString *why) override
    {
        if (programPath.isEmpty()) {
            *why = QStringLiteral("不知道程序自己的路径");
            return false;
        }
        RunKey key;
        LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, runKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                         key.out(), nullptr);
        if (status == ERROR_SUCCESS) {
            const std::wstring data = L"\"" + QDir::toNativeSeparators(programPath).toStdWString() + L"\"";
            status = RegSetValueExW(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                                    DWORD((data.size() + 1) * sizeof(wchar_t)));
        }
        if (status != ERROR_SUCCESS) {
            *why = QStringLiteral("无法写入注册表的启动项：%1").arg(windows::systemError(DWORD(status)));
            return false;
        }
        return true;
    }

    bool turnOff(QString *why) override
    {
        RunKey key;
        LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, runKey, 0, KEY_SET_VALUE, key.out());
        if (status == ERROR_SUCCESS)
            status = RegDeleteValueW(key.get(), valueName);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
            *why = QStringLiteral("无法删除注册表的启动项：%1").arg(windows::systemError(DWORD(status)));
            return false;
        }
        return true;
    }
};

} // namespace

std::unique_ptr<Autostart> makeAutostart()
{
    return std::make_unique<RunValueAutostart>();
}

} // namespace qorv::platform
