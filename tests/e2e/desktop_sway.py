"""A private headless sway desktop (wlroots, XWayland) with the wlroots
portal backend and GTK's beside it: the desktop whose portal gives still
pictures but no pointer position and no global shortcuts, and which tiles
ordinary windows. Without GTK's backend, which can ask the person, the
portal offers no still pictures at all.

sway refuses to run as root, and XWayland needs its user in the passwd
database. Run as root, the harness therefore runs the whole session (buses,
sway, PipeWire, the portal, the program under test and the helpers that talk
to them) as the unprivileged user TEST_USER, which it creates the first
time (only root can, and only a root run needs it; a run as any other user
keeps that user). The harness itself stays root: it reaches the session's
buses through their permissive configurations and XWayland as a local
client.

Input: pointer and keys through our own virtual-input client (sway's
headless seat has neither until a client makes them), with the usual US
layout, so that XWayland's key codes stay those of a real keyboard (wtype,
which brings a keymap of its own for every text, loses keys on XWayland);
screenshots through grim.
"""
import glob
import io
import json
import os
import pwd
import subprocess
import time

from PIL import Image

from desktop_kwin import BUTTONS, KEYCODES
from harness import ARTIFACTS, wait_for
from wayland_session import LIBEXEC, WaylandSession, open_bus_config

TEST_USER = 'qorvinel-e2e'

# No bar, no wallpaper program: only what the tests look at. XWayland from
# the start, so that its display is known before the first X client. Tiled
# windows (the native test window) without borders: sway recolours a border
# when the focus moves, which a capture would then rightly show changed;
# floating windows (the program's) keep sway's title bar and border.
SWAY_CONFIG = """xwayland force
default_border none
default_floating_border normal
"""


def test_user():
    """(uid, gid, name) the session runs as, created when missing."""
    if os.geteuid() != 0:
        entry = pwd.getpwuid(os.geteuid())
        return entry.pw_uid, entry.pw_gid, entry.pw_name
    try:
        entry = pwd.getpwnam(TEST_USER)
    except KeyError:
        subprocess.run(['useradd', '--system', '--user-group', '--no-create-home', '--home-dir', '/nonexistent',
                        '--shell', '/usr/sbin/nologin', '--comment', 'Qorvinel end-to-end tests', TEST_USER],
                       check=True, capture_output=True, timeout=60)
        entry = pwd.getpwnam(TEST_USER)
    return entry.pw_uid, entry.pw_gid, entry.pw_name


class SwayDesktop(WaylandSession):
    """sway headless with `monitors` outputs (sizes), left to right, and the
    portal's `backends`."""

    desktop_name = 'sway'
    portal_backends = ('wlr', 'gtk')

    def __init__(self, monitors=((1920, 1080),), accessibility=True, backends=portal_backends):
        super().__init__(accessibility=accessibility)
        self.portal_backends = tuple(backends)
        self.monitor_sizes = list(monitors)
        self.input = None
        uid, gid, self.user = test_user()
        if uid != os.geteuid():
            self.owner = {'user': uid, 'group': gid, 'extra_groups': []}
        self.uid, self.gid = uid, gid

    # --- the session, as its user ----------------------------------------
    def _hand_over_folders(self):
        # XWayland's sockets live there; wlroots wants the folder to exist.
        if not os.path.isdir('/tmp/.X11-unix'):
            os.makedirs('/tmp/.X11-unix', exist_ok=True)
            os.chmod('/tmp/.X11-unix', 0o1777)
        for folder, _dirs, files in os.walk(self.tmp):
            os.chown(folder, self.uid, self.gid)
            for f in files:
                os.chown(os.path.join(folder, f), self.uid, self.gid)
        self.env.update({'USER': self.user, 'LOGNAME': self.user})

    def _session_bus_args(self):
        # Bus activation as usual, open to the harness's user too.
        return [open_bus_config(os.path.join(self.tmp, 'session-bus.conf'), 'session', os.path.join(self.tmp, 'bus'),
                                '\n  <standard_session_servicedirs/>')]

    def run(self, argv, **kw):
        """A helper program run to its end as the session's user."""
        kw.setdefault('env', self.env)
        kw.setdefault('capture_output', True)
        kw.setdefault('timeout', 30)
        return subprocess.run(argv, **kw, **self.owner)

    def _wayland_env(self):
        """A native Wayland client's environment: no X display."""
        return {k: v for k, v in self.env.items() if k not in ('DISPLAY', 'XAUTHORITY')}

    def _start_compositor(self):
        conf = os.path.join(self.tmp, 'sway.conf')
        with open(conf, 'w') as f:
            f.write(SWAY_CONFIG)
        self.env.update({'WLR_BACKENDS': 'headless', 'WLR_LIBINPUT_NO_DEVICES': '1', 'WLR_RENDERER': 'pixman',
                         'WLR_HEADLESS_OUTPUTS': '0'})
        self.compositor_proc = self._start(['sway', '--config', conf], 'sway')

        def ipc_socket():
            if self.compositor_proc.poll() is not None:
                raise RuntimeError('sway ended: ' + self.log('sway'))
            found = glob.glob(os.path.join(self.tmp, 'sway-ipc.*.sock'))
            sockets = [s for s in glob.glob(os.path.join(self.tmp, 'wayland-*')) if not s.endswith('.lock')]
            return found and sockets and (found[0], os.path.basename(sockets[0]))
        self.env['SWAYSOCK'], self.env['WAYLAND_DISPLAY'] = wait_for(ipc_socket, 60, what='sway sockets')
        x = 0
        for i, (w, h) in enumerate(self.monitor_sizes, start=1):
            self.swaymsg('create_output')
            name = 'HEADLESS-%d' % i
            wait_for(lambda: name in [o['name'] for o in self.outputs()], 10, what='output ' + name)
            self.swaymsg('output %s mode %dx%d position %d 0' % (name, w, h, x))
            x += w
        want = [(x, 0, w, h) for x, (w, h) in zip(_lefts(self.monitor_sizes), self.monitor_sizes)]
        wait_for(lambda: self._output_rects() == want, 10, what='outputs laid out')
        self.monitors = want

    def _try_display(self):
        # XWayland admits only its own user's clients: the harness, as
        # another user, is let in by name first.
        if self.owner and not getattr(self, '_x_admitted', False):
            r = self.run(['xhost', '+si:localuser:' + pwd.getpwuid(os.geteuid()).pw_name])
            self._x_admitted = r.returncode == 0
            if not self._x_admitted:
                return None
        return super()._try_display()

    def swaymsg(self, *command, kind=None):
        argv = ['swaymsg'] + (['-t', kind] if kind else []) + ['--raw', *command]
        r = self.run(argv, text=True)
        if r.returncode != 0:
            raise RuntimeError('swaymsg %s: %s %s' % (' '.join(command), r.stdout, r.stderr))
        return json.loads(r.stdout) if r.stdout.strip() else None

    def outputs(self):
        return self.swaymsg(kind='get_outputs')

    def _output_rects(self):
        return sorted((o['rect']['x'], o['rect']['y'], o['rect']['width'], o['rect']['height'])
                      for o in self.outputs() if o.get('active'))

    def tree(self):
        return self.swaymsg(kind='get_tree')

    def x11_node(self, win):
        """sway's own record of an X11 window (its container), or None."""
        def walk(node):
            if node.get('window') == win:
                return node
            for child in node.get('nodes', []) + node.get('floating_nodes', []):
                found = walk(child)
                if found:
                    return found
            return None
        return walk(self.tree())

    def _start_portal_backend(self):
        # Screen sharing without a question: the first monitor, as a person
        # would have configured it.
        conf = os.path.join(self.tmp, 'xdpw.conf')
        with open(conf, 'w') as f:
            f.write('[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n')
        self._start([os.path.join(LIBEXEC, 'xdg-desktop-portal-wlr'), '--config', conf] + (['-l', 'DEBUG'] if os.environ.get('QORV_XDPW_DEBUG') else []), 'xdg-desktop-portal-wlr',
                    env=self._wayland_env())
        self._wait_bus_name('org.freedesktop.impl.portal.desktop.wlr')

    def _after_portal(self):
        self._allow_screenshots()
        self._start_input()
        # The pointer starts on the first monitor, off the tests' blocks.
        x, y, w, h = self.monitors[0]
        self.move(x + w // 2, y + h - 2)

    # --- input ---------------------------------------------------------------
    def _start_input(self):
        binary = os.environ.get('QORV_VIRTUAL_INPUT') or ''
        if not binary:
            raise RuntimeError('qorv-virtual-input was not built (wayland-scanner, libwayland-dev)')
        with open(os.path.join(self.tmp, 'input.log'), 'w') as log:
            self.input = subprocess.Popen([binary], env=self._wayland_env(), stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, stderr=log, text=True, start_new_session=True,
                                          **self.owner)
        self.procs.append(self.input)
        if self.input.stdout.readline().strip() != 'ready':
            raise RuntimeError('virtual input: ' + self.log('input'))

    def _input(self, command):
        self.input.stdin.write(command + '\n')
        self.input.stdin.flush()
        answer = self.input.stdout.readline().strip()
        if answer != 'ok':
            raise RuntimeError('virtual input %r: %r %s' % (command, answer, self.log('input')))

    def _layout_size(self):
        return (max(x + w for x, y, w, h in self.monitors), max(y + h for x, y, w, h in self.monitors))

    def move(self, x, y):
        self._input('move %d %d %d %d' % (x, y, *self._layout_size()))
        # Paced as on the other desktops: sway has handled the move, but
        # XWayland and the program may not have yet, and a press right after
        # it reaches a drag as its start without the moves before it.
        time.sleep(0.05)

    def button(self, pressed, button=1):
        self._input('button %d %d' % (BUTTONS[button], 1 if pressed else 0))

    def key(self, *keys, window=None):
        """Key combinations like 'alt+a' or 'Escape', on the virtual keyboard
        (reaching whichever window has the focus)."""
        if window:
            self.activate(window)
        for combo in keys:
            self._input('key ' + '+'.join(str(KEYCODES[k.lower()]) for k in combo.split('+')))

    def type_text(self, text):
        """Text typed on the virtual keyboard's US layout (what file names
        need: letters, digits and a few signs)."""
        for ch in text:
            self._input('key ' + '+'.join(str(code) for code in _us_keys(ch)))

    # --- pixels, as the compositor painted them ----------------------------
    def screenshot(self, path=None):
        r = self.run(['grim', '-t', 'ppm', '-'], env=self._wayland_env(), timeout=60)
        if r.returncode != 0:
            raise RuntimeError('grim: %s' % r.stderr.decode(errors='replace'))
        img = Image.open(io.BytesIO(r.stdout)).convert('RGB')
        if path:
            img.save(path if os.path.isabs(path) else os.path.join(ARTIFACTS, path))
        return img


# evdev codes of the US layout's digit row and signs; Shift where needed.
_DIGITS = {d: 2 + i for i, d in enumerate('1234567890')}
_SIGNS = {'-': (12,), '_': (42, 12), '=': (13,), '.': (52,), ',': (51,), '/': (53,), ' ': (57,), ':': (42, 39)}


def _us_keys(ch):
    if ch in _SIGNS:
        return _SIGNS[ch]
    if ch in _DIGITS:
        return (_DIGITS[ch],)
    if ch.lower() in KEYCODES and len(ch) == 1 and ch.isalpha():
        return (42, KEYCODES[ch.lower()]) if ch.isupper() else (KEYCODES[ch],)
    raise ValueError('no key for %r' % ch)


def _lefts(sizes):
    x, out = 0, []
    for w, _h in sizes:
        out.append(x)
        x += w
    return out
