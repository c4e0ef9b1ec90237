/* Pointer and keys for tests on wlroots desktops (sway), through the
 * virtual-pointer and virtual-keyboard protocols: a headless sway seat has no
 * pointer or keyboard until a client makes them, and they live as long as
 * the client stays connected. So this runs for the whole test and takes one
 * command a line on standard input, answering "ok" once the compositor has
 * handled it (after a round trip):
 *
 *   move X Y W H        absolute position X,Y on a layout W x H pixels large
 *                       (the extent of every monitor together)
 *   button CODE 1|0     press or release (evdev codes: 272 left, 273 right)
 *   key CODE[+CODE...]  press in order, release in reverse (evdev codes:
 *                       56 left Alt, 30 A, 1 Esc, 28 Return)
 *
 * The keyboard has the usual US layout, so that XWayland's key codes (and an
 * X client's passive key grabs) stay those of a real keyboard.
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "virtual-keyboard-client-protocol.h"
#include "virtual-pointer-client-protocol.h"

/* Compiled by the compositor from the system's keyboard data, as for
 * XKB_DEFAULT_LAYOUT=us on the pc105 model. */
static const char keymap[] =
    "xkb_keymap {\n"
    "  xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
    "  xkb_types { include \"complete\" };\n"
    "  xkb_compat { include \"complete\" };\n"
    "  xkb_symbols { include \"pc+us+inet(evdev)\" };\n"
    "};\n";
/* Modifier masks of that keymap, by evdev code. */
static uint32_t modifier_of(uint32_t code) {
    switch (code) {
    case 42: case 54: return 1u << 0;  /* Shift */
    case 29: case 97: return 1u << 2;  /* Control */
    case 56: case 100: return 1u << 3; /* Alt (Mod1) */
    default: return 0;
    }
}

static struct zwp_virtual_keyboard_manager_v1 *keyboard_manager;

static struct zwlr_virtual_pointer_manager_v1 *manager;
static struct wl_seat *seat;

static void on_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                      uint32_t version) {
    (void)data, (void)version;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        keyboard_manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

static void on_global_remove(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

static struct zwp_virtual_keyboard_v1 *make_keyboard(void) {
    int fd = memfd_create("qorv-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, keymap, sizeof keymap) != (ssize_t)sizeof keymap)
        return NULL;
    struct zwp_virtual_keyboard_v1 *keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard_manager, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof keymap);
    close(fd);
    return keyboard;
}

/* The compositor takes a virtual keyboard's modifiers as told, not from its
 * keys: each key's modifier goes with its press and release. */
static void keys(struct zwp_virtual_keyboard_v1 *keyboard, struct wl_display *display, const char *combo) {
    uint32_t codes[8], mods = 0;
    int n = 0;
    char *copy = strdup(combo), *save = NULL;
    for (char *tok = strtok_r(copy, "+", &save); tok && n < 8; tok = strtok_r(NULL, "+", &save))
        codes[n++] = (uint32_t)strtoul(tok, NULL, 10);
    free(copy);
    for (int i = 0; i < n; ++i) {
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), codes[i], WL_KEYBOARD_KEY_STATE_PRESSED);
        if (modifier_of(codes[i]))
            zwp_virtual_keyboard_v1_modifiers(keyboard, mods |= modifier_of(codes[i]), 0, 0, 0);
        wl_display_roundtrip(display);
    }
    for (int i = n - 1; i >= 0; --i) {
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), codes[i], WL_KEYBOARD_KEY_STATE_RELEASED);
        if (modifier_of(codes[i]))
            zwp_virtual_keyboard_v1_modifiers(keyboard, mods &= ~modifier_of(codes[i]), 0, 0, 0);
        wl_display_roundtrip(display);
    }
}

int main(void) {
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!manager || !keyboard_manager || !seat) {
        fprintf(stderr, "the compositor offers no virtual pointer or keyboard\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1 *pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    struct zwp_virtual_keyboard_v1 *keyboard = make_keyboard();
    if (!keyboard || wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "the compositor refused the virtual pointer or keyboard\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    char line[128], combo[64];
    while (fgets(line, sizeof line, stdin)) {
        unsigned x, y, w, h, code, pressed;
        if (sscanf(line, "key %63s", combo) == 1) {
            keys(keyboard, display, combo);
        } else if (sscanf(line, "move %u %u %u %u", &x, &y, &w, &h) == 4) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, w, h);
        } else if (sscanf(line, "button %u %u", &code, &pressed) == 2) {
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), code,
                                           pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                                   : WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            fprintf(stderr, "unknown command: %s", line);
            printf("error\n");
            fflush(stdout);
            continue;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "the compositor went away\n");
            return 1;
        }
        printf("ok\n");
        fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
