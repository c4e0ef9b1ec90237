#pragma once
// System-wide hot keys: while registered, each press anywhere runs the
// registration's callback on the interface thread.
#include <Qt>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace qorv::platform {

class GlobalHotKeys
{
public:
    virtual ~GlobalHotKeys() = default;
    // `keyCode` is a virtual-key code: 'A'..'Z' and '0'..'9' are their ASCII
    // codes. `pressed` runs at each press, from the event loop (never from
    // inside the window system's own event handling). Returns a non-zero id,
    // or 0 when the system refused the key (for example because another
    // program holds it).
    virtual int registerHotKey(QWidget *owner, std::function<void()> pressed, Qt::KeyboardModifiers modifiers,
                               int keyCode) = 0;
    // Releases a key registered for `owner`; an unknown id does nothing.
    virtual bool unregisterHotKey(QWidget *owner, int id) = 0;

    // Each handler runs on the interface thread when a key that
    // registerHotKey() accepted turns out to be refused after all: a desktop
    // that answers later said no.
    void whenRefused(std::function<void(int id)> handler) { refused_.push_back(std::move(handler)); }

protected:
    void reportRefused(int id) const
    {
        for (const auto &handler : refused_)
            handler(id);
    }

private:
    std::vector<std::function<void(int)>> refused_;
};

// The hot keys of this session, as the session file chose them (session.h):
// the X grab, the portal's shortcuts on a Wayland desktop behind XWayland,
// RegisterHotKey on Windows; one that refuses every key where the window
// system has none.
std::unique_ptr<GlobalHotKeys> makeGlobalHotKeys();

} // namespace qorv::platform
