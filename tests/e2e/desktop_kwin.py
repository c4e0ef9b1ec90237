"""A private KWin Wayland desktop (`kwin_wayland --virtual`, XWayland) with
KDE's portal backend only: the desktop whose portal offers global
shortcuts. Keys and pointer input go through KWin's fake-input protocol
(tests/e2e/fake_input), which KWin grants to programs whose .desktop file
asks for it.
"""
import os
import shutil
import subprocess
import time

from wayland_session import WaylandSession
from harness import wait_for

KDE_PORTAL = '/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde'
# evdev key codes
KEYCODES = {'alt': 56, 'ctrl': 29, 'shift': 42, 'escape': 1, 'return': 28,
            **{c: code for c, code in zip('qwertyuiop', range(16, 26))},
            **{c: code for c, code in zip('asdfghjkl', range(30, 39))},
            **{c: code for c, code in zip('zxcvbnm', range(44, 51))}}
BUTTONS = {1: 272, 2: 274, 3: 273}


class KwinDesktop(WaylandSession):
    desktop_name = 'KDE'
    portal_backends = ('kde',)

    def __init__(self, width=1920, height=1080, accessibility=True):
        super().__init__(accessibility=accessibility)
        self.size = (width, height)
        self.fake_input = os.environ.get('QORV_FAKE_INPUT') or ''

    def _prepare(self):
        # The screen chooser's rows take no screen-reader action: the tests
        # click them. A window rule puts the chooser, borderless, at the
        # screen's origin, so that its own coordinates are the screen's.
        config = self.env['XDG_CONFIG_HOME']
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, 'kwinrulesrc'), 'w') as f:
            f.write('[General]\ncount=1\nrules=1\n\n[1]\nDescription=portal dialogs at the origin\n'
                    'wmclass=portal\nwmclassmatch=2\nposition=0,0\npositionrule=2\n'
                    'noborder=true\nnoborderrule=2\n')
        # No key repeat: a key's release delayed past the repeat delay on a
        # loaded machine would type its letter twice.
        with open(os.path.join(config, 'kcminputrc'), 'w') as f:
            f.write('[Keyboard]\nKeyRepeat=nothing\n')
        # KWin hands its fake-input interface only to a program whose
        # .desktop file (found by the program's path) asks for it.
        if self.fake_input:
            apps = os.path.join(self.env['XDG_DATA_HOME'], 'applications')
            os.makedirs(apps, exist_ok=True)
            with open(os.path.join(apps, 'qorv-fake-input.desktop'), 'w') as f:
                f.write('[Desktop Entry]\nType=Application\nName=test input\nExec=%s\nNoDisplay=true\n'
                        'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n' % self.fake_input)

    def _start_compositor(self):
        # The installed binary carries a file capability that this kind of
        # sandbox refuses to execute; a plain copy runs the same code.
        kwin = os.path.join(self.tmp, 'kwin_wayland')
        shutil.copy(shutil.which('kwin_wayland') or '/usr/bin/kwin_wayland', kwin)
        w, h = self.size
        self.env['WAYLAND_DISPLAY'] = 'wayland-1'
        self.compositor_proc = self._start([kwin, '--virtual', '--xwayland', '--width', str(w), '--height', str(h),
                                            '--socket', 'wayland-1', '--no-lockscreen'], 'kwin')
        wait_for(lambda: os.path.exists(os.path.join(self.tmp, 'wayland-1')) or self.compositor_proc.poll() is not None,
                 60, what='KWin Wayland socket')
        if self.compositor_proc.poll() is not None:
            raise RuntimeError('kwin_wayland ended: ' + self.log('kwin'))
        self.monitors = [(0, 0, w, h)]

    def _start_portal_backend(self):
        env = dict(self.env)
        env['QT_QPA_PLATFORM'] = 'wayland'
        env.pop('DISPLAY', None)
        self._start([KDE_PORTAL], 'xdg-desktop-portal-kde', env=env)
        self._wait_bus_name('org.freedesktop.impl.portal.desktop.kde')

    # --- KWin's fake input ------------------------------------------------
    def _fake(self, *args):
        if not self.fake_input:
            raise RuntimeError('qorv-fake-input was not built (wayland-scanner, plasma-wayland-protocols)')
        env = {k: v for k, v in self.env.items() if k not in ('DISPLAY', 'XAUTHORITY')}
        r = subprocess.run([self.fake_input, *map(str, args)], env=env, capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            raise RuntimeError('fake input %s: %s' % (' '.join(map(str, args)), r.stderr.strip()))

    def move(self, x, y):
        self._fake('move', x, y)
        time.sleep(0.05)

    def click(self, x, y, button=1, repeat=1):
        self.move(x, y)
        for _ in range(repeat):
            self._fake('click', BUTTONS[button])
            time.sleep(0.08)

    def key(self, *keys, window=None):
        if window:
            self.activate(window)
        for combo in keys:
            self._fake('key', '+'.join(str(KEYCODES[k.lower()]) for k in combo.split('+')))
            time.sleep(0.05)

    def screenshot(self, path=None):
        env = {k: v for k, v in self.env.items() if k != 'DISPLAY'}
        env['QT_QPA_PLATFORM'] = 'wayland'
        return self._compositor_screenshot(['spectacle', '-b', '-n', '-f', '-o'], path, env)
