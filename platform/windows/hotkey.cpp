// Global hot keys on Windows: RegisterHotKey on a message-only window of our
// own. The system posts WM_HOTKEY to that window; only our window procedure
// sees it, so a press arrives once (Qt's native event filters may see a
// message aimed at one of Qt's own windows twice: once from the dispatcher's
// message loop and once more from Qt's window procedure).
#include "platform/windows/hotkey.h"

#include <QCoreApplication>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <windows.h>

namespace qorv::platform {
namespace {

struct Registration {
    QPointer<QWidget> owner;
    std::function<void()> pressed;
};

UINT winModifiers(Qt::KeyboardModifiers m)
{
    // Holding the keys down repeats no press.
    UINT out = MOD_NOREPEAT;
    if (m & Qt::AltModifier)
        out |= MOD_ALT;
    if (m & Qt::ControlModifier)
        out |= MOD_CONTROL;
    if (m & Qt::ShiftModifier)
        out |= MOD_SHIFT;
    if (m & Qt::MetaModifier)
        out |= MOD_WIN;
    return out;
}

class Win32HotKeys final : public GlobalHotKeys
{
public:
    Win32HotKeys()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Win32HotKeys::windowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className();
        RegisterClassW(&wc); // fails harmlessly when a second instance registers it again
        hwnd_ = CreateWindowExW(0, className(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        if (hwnd_)
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    ~Win32HotKeys() override
    {
        if (!hwnd_)
            return;
        for (auto it = registrations_.cbegin(); it != registrations_.cend(); ++it)
            UnregisterHotKey(hwnd_, it.key());
        DestroyWindow(hwnd_);
    }

    int registerHotKey(QWidget *owner, std::function<void()> pressed, Qt::KeyboardModifiers modifiers,
                       int keyCode) override
    {
        const bool known = (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9');
        // Ids of application hot keys must lie in 0x0000..0xBFFF.
        if (!hwnd_ || !known || nextId_ > 0xBFFF)
            return 0;
        const int id = nextId_;
        if (!RegisterHotKey(hwnd_, id, winModifiers(modifiers), UINT(keyCode)))
            return 0; // ERROR_HOTKEY_ALREADY_REGISTERED: another program holds it
        ++nextId_;
        registrations_.insert(id, Registration{owner, std::move(pressed)});
        return id;
    }

    bool unregisterHotKey(QWidget *owner, int id) override
    {
        auto it = registrations_.find(id);
        if (it == registrations_.end() || it->owner != owner)
            return false;
        UnregisterHotKey(hwnd_, id);
        registrations_.erase(it);
        return true;
    }

private:
    static const wchar_t *className() { return L"QorvinelHotKeyWindow"; }

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_HOTKEY) {
            if (auto *self = reinterpret_cast<Win32HotKeys *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
                self->pressed(int(wParam));
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    void pressed(int id)
    {
        const auto it = registrations_.constFind(id);
        if (it == registrations_.cend())
            return;
        // Delivered as an ordinary queued event, never from inside the
        // window procedure itself.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [pressed = it->pressed] {
                if (pressed)
                    pressed();
            },
            Qt::QueuedConnection);
    }

    HWND hwnd_ = nullptr;
    QMap<int, Registration> registrations_;
    int nextId_ = 1;
};

} // namespace

std::unique_ptr<GlobalHotKeys> makeWin32HotKeys()
{
    return std::make_unique<Win32HotKeys>();
}

} // namespace qorv::platform
