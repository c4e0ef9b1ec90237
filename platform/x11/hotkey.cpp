// Global hot keys on X11: a passive grab of the key on the root window, taken
// for every combination of the lock modifiers (Caps Lock, Num Lock) so the key
// works whatever state they are in, and picked out of Qt's native event stream.
#include "platform/x11/hotkey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace qorv::platform {
namespace {

// Registration turns a key code into an X keycode, asks the server for one grab per lock
// combination, and files a Grab under a new id only if none was refused. Presses then reach
// nativeEventFilter, which ignores the lock bits, finds the matching record and queues its
// callback. Registering, filtering and releasing share lockMasks_ and grabs_, so a change to the
// masks affects all three. The factory at the end supplies the object only when Qt itself runs on
// an X connection.
struct Grab {
    QPointer<QWidget> owner;
    std::function<void()> pressed;
    xcb_keycode_t keycode = 0;
    uint16_t modifiers = 0;
};

// Letters map to the lower-case keysym because Shift travels separately as a modifier bit: 'C'
// gives XK_a + 2, which is XK_c. A code outside A-Z and 0-9 gives NoSymbol, which makes
// registration return 0.
KeySym keysymForVirtualKey(int keyCode)
{
    if (keyCode >= 'A' && keyCode <= 'Z')
        return XK_a + (keyCode - 'A');
    if (keyCode >= '0' && keyCode <= '9')
        return XK_0 + (keyCode - '0');
    return NoSymbol;
}

// Alt and Meta are assumed to sit on Mod1 and Mod4, while Num Lock is looked up. Ctrl+Shift gives
// 0x04 | 0x01 = 0x05; other Qt modifiers are dropped.
uint16_t x11Modifiers(Qt::KeyboardModifiers m)
{
    uint16_t out = 0;
    if (m & Qt::AltModifier)
        out |= XCB_MOD_MASK_1;
    if (m & Qt::ControlModifier)
        out |= XCB_MOD_MASK_CONTROL;
    if (m & Qt::ShiftModifier)
        out |= XCB_MOD_MASK_SHIFT;
    if (m & Qt::MetaModifier)
        out |= XCB_MOD_MASK_4;
    return out;
}

// The modifier bit that Num Lock sets, which varies with the keyboard map.
uint16_t numLockMask(Display *dpy)
{
    const KeyCode numLock = XKeysymToKeycode(dpy, XK_Num_Lock);
    XModifierKeymap *map = XGetModifierMapping(dpy);
    uint16_t mask = 0;
    if (map && numLock) {
        // The map holds eight rows of max_keypermod keycodes, one row per modifier. With four keys
        // per row, a match at index 17 lies in row 4 and gives 1 << 4 = 0x10, which is Mod2.
        for (int mod = 0; mod < 8; ++mod)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[mod * map->max_keypermod + k] == numLock)
                    mask = uint16_t(1u << mod);
    }
    if (map)
        XFreeModifiermap(map);
    return mask ? mask : uint16_t(XCB_MOD_MASK_2);
}

class XcbHotKeys final : public GlobalHotKeys, public QAbstractNativeEventFilter
{
public:
    // The application object must exist already. The masks stand for no lock, Caps Lock, Num Lock
    // and both, for example 0, 0x02, 0x10 and 0x12; nativeEventFilter relies on index 2 being Num
    // Lock alone.
    XcbHotKeys(Display *dpy, xcb_connection_t *c)
        : dpy_(dpy)
        , c_(c)
        , root_(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root)
        , lockMasks_{0, XCB_MOD_MASK_LOCK, numLockMask(dpy), uint16_t(XCB_MOD_MASK_LOCK | numLockMask(dpy))}
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~XcbHotKeys() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        for (auto it = grabs_.begin(); it != grabs_.end(); ++it)
            ungrab(it.value());
    }

    int registerHotKey(QWidget *owner, std::function<void()> pressed, Qt::KeyboardModifiers modifiers,
                       int keyCode) override
    {
        const KeySym sym = keysymForVirtualKey(keyCode);
        const xcb_keycode_t keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy_, sym);
        if (!keycode)
            return 0;
        Grab g{owner, std::move(pressed), keycode, x11Modifiers(modifiers)};
        std::vector<xcb_void_cookie_t> cookies;
        // All four requests go out before any result is awaited, so the first check below waits
        // for the whole batch instead of each grab costing a round trip.
        for (uint16_t lock : lockMasks_)
            cookies.push_back(xcb_grab_key_checked(c_, 1, root_, uint16_t(g.modifiers | lock), keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool refused = false;
        for (auto cookie : cookies) {
            if (xcb_generic_error_t *e = xcb_request_check(c_, cookie)) {
                refused = true; // BadAccess: another client holds this key
                std::free(e);
            }
        }
        // One refusal undoes the whole set, since the key would otherwise work only in some lock
        // states. Ungrabbing a combination held by another client leaves that client's grab alone.
        if (refused) {
            ungrab(g);
            return 0;
        }
        const int id = nextId_++;
        grabs_.insert(id, g);
        return id;
    }

    // Both the id and the owner must match; otherwise nothing is released.
    bool unregisterHotKey(QWidget *owner, int id) override
    {
        auto it = grabs_.find(id);
        if (it == grabs_.end() || it->owner != owner)
            return false;
        ungrab(it.value());
        grabs_.erase(it);
        return true;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *ev = static_cast<xcb_generic_event_t *>(message);
        if ((ev->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(ev);
        if (key->event != root_)
            return false;
        const uint16_t allLocks = uint16_t(XCB_MOD_MASK_LOCK | lockMasks_[2]);
        for (const Grab &g : std::as_const(grabs_)) {
            // With both locks on, Ctrl+A arrives as state 0x16; clearing 0x12 leaves 0x04, the
            // stored modifiers. The 0xff drops the mouse button bits, which start at bit 8.
            if (g.keycode != key->detail || (key->state & ~allLocks & 0xff) != g.modifiers)
                continue;
            // Deliver as an ordinary queued event, never from inside the
            // native event processing itself.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [pressed = g.pressed] {
                    // The callback was copied into the event, so a press already queued still runs
                    // after its key is unregistered.
                    if (pressed)
                        pressed();
                },
                Qt::QueuedConnection);
            return true;
        }
        return false;
    }

private:
    void ungrab(const Grab &g)
    {
        for (uint16_t lock : lockMasks_)
            xcb_ungrab_key(c_, g.keycode, root_, uint16_t(g.modifiers | lock));
        // The ungrab requests are only buffered until this flush sends them.
        xcb_flush(c_);
    }

    Display *dpy_;
    xcb_connection_t *c_;
    xcb_window_t root_;
    uint16_t lockMasks_[4];
    QMap<int, Grab> grabs_;
    // Starts at 1 because 0 is what registerHotKey returns on failure.
    int nextId_ = 1;
};

} // namespace

std::unique_ptr<GlobalHotKeys> makeX11HotKeys()
{
    // Grabbed presses go to the connection that made the grab, so it has to be Qt's own for the
    // event filter to see them.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display() && x11->connection())
        return std::make_unique<XcbHotKeys>(x11->display(), x11->connection());
    return nullptr;
}

} // namespace qorv::platform
