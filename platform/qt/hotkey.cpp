/*
 * Refuses every hot key with fixed answers, 0 for registering and false for unregistering; the
 * handler is dropped without being called.
 */
#include "platform/qt/hotkey.h"

namespace qorv::platform {
namespace {

class NoHotKeys final : public GlobalHotKeys
{
public:
    int registerHotKey(QWidget *, std::function<void()>, Qt::KeyboardModifiers, int) override { return 0; }
    bool unregisterHotKey(QWidget *, int) override { return false; }
};

} // namespace

std::unique_ptr<GlobalHotKeys> makeNoHotKeys()
{
    return std::make_unique<NoHotKeys>();
}

} // namespace qorv::platform
