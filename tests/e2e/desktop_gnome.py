"""A private headless GNOME Shell Wayland desktop for end-to-end tests:
gnome-shell with XWayland and one or more virtual monitors, and the desktop
portal with GNOME's backend only (see wayland_session.py for what every
Wayland desktop here has). Input is the compositor's own (Mutter's
remote-desktop interface), so it reaches native Wayland windows and XWayland
ones alike; screenshots come from the compositor (gnome-screenshot).
"""
import os
import subprocess
import time

import dbus

from harness import wait_for
from wayland_session import LIBEXEC, WaylandSession

BTN_LEFT = 0x110
KEYSYMS = {'alt': 0xffe9, 'ctrl': 0xffe3, 'shift': 0xffe1, 'escape': 0xff1b, 'return': 0xff0d}


def keysym(name):
    name = name.lower()
    return ord(name) if len(name) == 1 else KEYSYMS[name]


class GnomeDesktop(WaylandSession):
    """gnome-shell --headless with `monitors` virtual monitors (sizes), left
    to right."""

    desktop_name = 'GNOME'
    portal_backends = ('gnome', 'gtk')

    def __init__(self, monitors=((1920, 1080),), accessibility=True):
        super().__init__(accessibility=accessibility)
        self.monitor_sizes = list(monitors)
        self._remote = None
        self._keyboard_used = False

    def _prepare(self):
        # Animations off: windows appear and the overview closes at once,
        # and no banner over the top of the screen.
        # The top-left hot corner would open the overview under tests that
        # move the pointer to the corner where the picker's window goes.
        # No key repeat: on a loaded machine a key's release can reach
        # XWayland after the repeat delay, and a typed name gets a letter twice.
        for schema, key in [('org.gnome.desktop.interface', 'enable-animations'),
                            ('org.gnome.desktop.notifications', 'show-banners'),
                            ('org.gnome.desktop.interface', 'enable-hot-corners'),
                            ('org.gnome.desktop.peripherals.keyboard', 'repeat')]:
            subprocess.run(['gsettings', 'set', schema, key, 'false'], env=self.env, capture_output=True, timeout=30)

    def _start_compositor(self):
        argv = ['gnome-shell', '--headless', '--wayland', '--wayland-display', 'wayland-1']
        for w, h in self.monitor_sizes:
            argv += ['--virtual-monitor', '%dx%d' % (w, h)]
        self.env['WAYLAND_DISPLAY'] = 'wayland-1'
        self.compositor_proc = self._start(argv, 'gnome-shell')
        wait_for(lambda: os.path.exists(os.path.join(self.tmp, 'wayland-1')) or self.compositor_proc.poll() is not None,
                 60, what='gnome-shell Wayland socket')
        if self.compositor_proc.poll() is not None:
            raise RuntimeError('gnome-shell ended: ' + self.log('gnome-shell'))
        self._wait_bus_name('org.gnome.Shell', 60)
        self._wait_bus_name('org.gnome.Mutter.RemoteDesktop', 60)

    def _start_portal_backend(self):
        self._start([os.path.join(LIBEXEC, 'xdg-desktop-portal-gnome')], 'xdg-desktop-portal-gnome')
        self._wait_bus_name('org.freedesktop.impl.portal.desktop.gnome')

    def _after_portal(self):
        # The screen-cast question stays, the tests answer it.
        self._allow_screenshots()
        shell = self.bus.get_object('org.gnome.Shell', '/org/gnome/Shell')

        def overview_closed():
            shell.Set('org.gnome.Shell', 'OverviewActive', False, dbus_interface=dbus.PROPERTIES_IFACE)
            return not shell.Get('org.gnome.Shell', 'OverviewActive', dbus_interface=dbus.PROPERTIES_IFACE)
        wait_for(overview_closed, 20, interval=0.3, what='overview closed')
        self.monitors = self._monitor_layout()
        # The input session is started now, with a first move: the first
        # events after its start can be lost, and a test's first click with
        # them.
        x, y, w, h = self.monitors[0]
        self.move(x + w // 2, y + h - 2)
        time.sleep(0.3)

    def _monitor_layout(self):
        """[(x, y, w, h)] of the logical monitors, as the compositor has them."""
        cfg = self.bus.get_object('org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig')
        _serial, _monitors, logical, _props = cfg.GetCurrentState(dbus_interface='org.gnome.Mutter.DisplayConfig')
        out = []
        for x, y, _scale, _transform, _primary, monitors, _p in logical:
            connector = monitors[0][0]
            mode = next(m for m in _monitors if m[0][0] == connector)
            current = next(md for md in mode[1] if md[6].get('is-current'))
            out.append((int(x), int(y), int(current[1]), int(current[2])))
        return sorted(out)

    # --- the compositor's own input ---------------------------------------
    def _remote_session(self):
        """A Mutter remote-desktop session with a screen-cast stream of the
        whole desktop, which absolute pointer positions refer to."""
        if self._remote is None:
            mutter = 'org.gnome.Mutter.RemoteDesktop'
            rd = self.bus.get_object(mutter, '/org/gnome/Mutter/RemoteDesktop')
            session_path = rd.CreateSession(dbus_interface=mutter)
            session = self.bus.get_object(mutter, session_path)
            session_id = session.Get(mutter + '.Session', 'SessionId', dbus_interface=dbus.PROPERTIES_IFACE)
            sc_name = 'org.gnome.Mutter.ScreenCast'
            sc = self.bus.get_object(sc_name, '/org/gnome/Mutter/ScreenCast')
            sc_path = sc.CreateSession({'remote-desktop-session-id': session_id}, dbus_interface=sc_name)
            sc_session = self.bus.get_object(sc_name, sc_path)
            streams = []
            for x, y, w, h in self.monitors:
                streams.append(((x, y), sc_session.RecordArea(x, y, w, h, {}, dbus_interface=sc_name + '.Session')))
            session.Start(dbus_interface=mutter + '.Session')
            self._remote = (session, streams)
        return self._remote

    def _with_session(self, act):
        """act(session, streams) on the input session. A session the
        compositor has just closed (its PipeWire went away, or came back a
        moment ago and is not listening yet) is made anew and the event sent
        again, until the compositor takes one."""
        deadline = time.monotonic() + 30
        while True:
            try:
                return act(*self._remote_session())
            except dbus.exceptions.DBusException:
                self._remote = None
                self._keyboard_used = False
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)

    def _stream_at(self, streams, x, y):
        for (mx, my, w, h), ((ox, oy), stream) in zip(self.monitors, streams):
            if mx <= x < mx + w and my <= y < my + h:
                return stream, x - ox, y - oy
        raise ValueError('(%d, %d) is on no monitor' % (x, y))

    def move(self, x, y):
        def act(session, streams):
            stream, sx, sy = self._stream_at(streams, x, y)
            session.NotifyPointerMotionAbsolute(stream, float(sx), float(sy),
                                                dbus_interface='org.gnome.Mutter.RemoteDesktop.Session')
        self._with_session(act)
        time.sleep(0.05)

    def _chord(self, syms):
        """Presses the keysyms in order, then releases them in reverse."""
        session, _streams = self._with_session(lambda session, streams: (session, streams))
        press = session.get_dbus_method('NotifyKeyboardKeysym', 'org.gnome.Mutter.RemoteDesktop.Session')
        if not self._keyboard_used:
            # The first key of the session can be lost: a Shift that changes
            # nothing goes first.
            self._keyboard_used = True
            press(dbus.UInt32(KEYSYMS['shift']), True)
            press(dbus.UInt32(KEYSYMS['shift']), False)
            time.sleep(0.2)
        for s in syms:
            press(dbus.UInt32(s), True)
        time.sleep(0.03)
        for s in reversed(syms):
            press(dbus.UInt32(s), False)
        time.sleep(0.03)

    def key(self, *keys, window=None):
        """Key combinations like 'alt+a' or 'Escape', pressed on the
        compositor's keyboard (reaching whichever window has the focus)."""
        if window:
            self.activate(window)
        for combo in keys:
            self._chord([keysym(k) for k in combo.split('+')])

    def button(self, pressed, button=1):
        self._with_session(lambda session, streams: session.NotifyPointerButton(
            {1: BTN_LEFT, 2: BTN_LEFT + 2, 3: BTN_LEFT + 1}[button], pressed,
            dbus_interface='org.gnome.Mutter.RemoteDesktop.Session'))

    def type_text(self, text):
        for ch in text:
            self._chord([ord(ch)])  # Latin-1 characters are their own keysyms

    # --- pixels, as the compositor painted them ----------------------------
    def screenshot(self, path=None):
        return self._compositor_screenshot(['gnome-screenshot', '-f'], path, self.env)

