/* Key presses and pointer input for tests on KWin, through its fake-input
 * protocol: KWin's own input path, so global shortcuts see the keys as they
 * would a keyboard's. KWin hands the interface only to programs whose
 * .desktop file lists it (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input).
 *
 *   qorv-fake-input key CODE[+CODE...]   press in order, release in reverse
 *                                        (evdev codes: 56 Left Alt, 30 A)
 *   qorv-fake-input move X Y             absolute pointer position
 *   qorv-fake-input click BUTTON         press and release (272 left)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input *fake;
static uint32_t fake_version;

static void on_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                      uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        fake_version = version < 4 ? version : 4;
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, fake_version);
    }
}

static void on_global_remove(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static int keys(struct wl_display *display, const char *combo) {
    uint32_t codes[8];
    int n = 0;
    char *copy = strdup(combo), *save = NULL;
    for (char *tok = strtok_r(copy, "+", &save); tok && n < 8; tok = strtok_r(NULL, "+", &save))
        codes[n++] = (uint32_t)strtoul(tok, NULL, 10);
    free(copy);
    if (fake_version < 4) {
        fprintf(stderr, "fake input version %u has no keyboard\n", fake_version);
        return 1;
    }
    for (int i = 0; i < n; ++i) {
        org_kde_kwin_fake_input_keyboard_key(fake, codes[i], WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_display_roundtrip(display);
    }
    for (int i = n - 1; i >= 0; --i) {
        org_kde_kwin_fake_input_keyboard_key(fake, codes[i], WL_KEYBOARD_KEY_STATE_RELEASED);
        wl_display_roundtrip(display);
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s key CODE[+CODE...] | move X Y | click BUTTON\n", argv[0]);
        return 2;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "the compositor offers no fake input to this program\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "qorvinel tests", "end-to-end test input");
    int rc = 0;
    if (strcmp(argv[1], "key") == 0) {
        rc = keys(display, argv[2]);
    } else if (strcmp(argv[1], "move") == 0 && argc == 4) {
        org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_int(atoi(argv[2])),
                                                        wl_fixed_from_int(atoi(argv[3])));
    } else if (strcmp(argv[1], "click") == 0) {
        uint32_t button = (uint32_t)strtoul(argv[2], NULL, 10);
        org_kde_kwin_fake_input_button(fake, button, WL_POINTER_BUTTON_STATE_PRESSED);
        wl_display_roundtrip(display);
        org_kde_kwin_fake_input_button(fake, button, WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
        fprintf(stderr, "unknown command %s\n", argv[1]);
        rc = 2;
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return rc;
}
