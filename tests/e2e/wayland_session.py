"""What the Wayland test desktops share (GNOME Shell in desktop_gnome.py,
KWin in desktop_kwin.py): a private runtime folder and home, a private
system bus and session bus with the accessibility bus, PipeWire,
WirePlumber and the desktop portal restricted to the desktop's own
backends, XWayland found and connected, and a teardown that leaves nothing
running. The program under test runs on it as an X11 client of XWayland, as
it would on a person's Wayland desktop; window geometry, titles and the
screen reader's view work as in harness.Desktop, through XWayland.

Run with Debian's /usr/bin/python3 (python3-dbus, python3-gi, python3-pil,
python3-xlib, python3-pyatspi).
"""
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import dbus
from PIL import Image, ImageChops
from Xlib import display as xdisplay

from harness import ARTIFACTS, Desktop, wait_for, watch_for_stall

HERE = os.path.dirname(os.path.abspath(__file__))
PORTAL_DEFINITIONS = '/usr/share/xdg-desktop-portal/portals'
LIBEXEC = '/usr/libexec'

# A bus that lets everyone do everything: the "system" bus gnome-shell wants
# (it asks logind about the session; the machine may have none running),
# and sway's session bus, which the harness reaches as another user.
OPEN_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>%(type)s</type>
  <listen>unix:path=%(socket)s</listen>%(extra)s
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""


def open_bus_config(path, kind, socket, extra=''):
    """Writes an OPEN_BUS_CONFIG file to `path`; returns the daemon's option."""
    with open(path, 'w') as f:
        f.write(OPEN_BUS_CONFIG % {'type': kind, 'socket': socket, 'extra': extra})
    return '--config-file=' + path

def private_portal_dir(root, backends):
    """A portal definitions folder holding only `backends`' files, so that
    xdg-desktop-portal cannot fall back to another desktop's backend for an
    interface this desktop lacks (it takes any installed backend otherwise)."""
    folder = os.path.join(root, 'portals')
    os.makedirs(folder, exist_ok=True)
    for name in backends:
        shutil.copy(os.path.join(PORTAL_DEFINITIONS, name + '.portal'), folder)
    return folder


class WaylandSession(Desktop):
    """What GNOME and KWin runs share: scratch folders, the buses, the
    portal and teardown. Subclasses start the compositor."""

    desktop_name = None
    portal_backends = ()

    def __init__(self, accessibility=True):
        super().__init__(accessibility=accessibility)
        self.compositor_proc = None
        self.monitors = []

    def __enter__(self):
        watch_for_stall(True)
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-wl-')
        os.chmod(self.tmp, 0o700)
        os.makedirs(ARTIFACTS, exist_ok=True)
        home = os.path.join(self.tmp, 'home')
        os.makedirs(os.path.join(home, 'Pictures'))
        env = {k: v for k, v in os.environ.items()
               if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'XAUTHORITY', 'QT_QPA_PLATFORM', 'SESSION_MANAGER',
                            'DBUS_SESSION_BUS_ADDRESS', 'DBUS_SYSTEM_BUS_ADDRESS', 'LANGUAGE', 'LC_ALL')}
        env.update({'XDG_RUNTIME_DIR': self.tmp, 'HOME': home,
                    'XDG_CONFIG_HOME': os.path.join(home, '.config'),
                    'XDG_STATE_HOME': os.path.join(home, '.local', 'state'),
                    'XDG_DATA_HOME': os.path.join(home, '.local', 'share'),
                    'XDG_CACHE_HOME': os.path.join(home, '.cache'),
                    'XDG_CURRENT_DESKTOP': self.desktop_name, 'XDG_SESSION_TYPE': 'wayland',
                    # Button names the harness looks for are the English ones.
                    'LANG': 'C.UTF-8', 'NO_AT_BRIDGE': '0', 'GTK_A11Y': 'atspi'})
        self.env = env
        try:
            self._hand_over_folders()
            self._start_system_bus()
            self._start_session_bus()
            self._prepare()
            self._start_compositor()
            self._find_xwayland()
            self._activation_environment()
            self._start_media_and_portal()
            self._after_portal()
        except Exception:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self.keep_failure_screenshot(exc[0])
        # The compositor first: it removes XWayland's lock files and sockets
        # only while the rest of the session is still there to answer it.
        # Only the compositor itself is signalled: XWayland, in its process
        # group, must outlive it or the compositor ends without cleaning up.
        if self.compositor_proc is not None and self.compositor_proc.poll() is None:
            self.compositor_proc.terminate()
            try:
                self.compositor_proc.wait(15)
            except subprocess.TimeoutExpired:
                os.killpg(self.compositor_proc.pid, signal.SIGKILL)
        if self.tmp:
            self._end_session_leftovers()
            doc = os.path.join(self.tmp, 'doc')
            if os.path.ismount(doc):
                subprocess.run(['fusermount3', '-u', doc], capture_output=True)
                if os.path.ismount(doc):
                    subprocess.run(['umount', '-l', doc], capture_output=True)
        return super().__exit__(*exc)

    def _session_pids(self):
        """Every process of this session, including those the buses started
        on demand (they all carry its private runtime folder)."""
        mark = ('XDG_RUNTIME_DIR=%s' % self.tmp).encode() + b'\0'
        pids = []
        for environ in glob.glob('/proc/[0-9]*/environ'):
            try:
                with open(environ, 'rb') as f:
                    if mark in b'\0' + f.read():
                        pids.append(int(environ.split('/')[2]))
            except (OSError, ValueError):
                continue
        return [p for p in pids if p != os.getpid()]

    def _end_session_leftovers(self):
        for sig, grace in ((signal.SIGTERM, 5), (signal.SIGKILL, 0)):
            for pid in self._session_pids():
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + grace
            while self._session_pids() and time.monotonic() < deadline:
                time.sleep(0.1)

    def _bus_daemon(self, args, name):
        p = subprocess.Popen(['dbus-daemon', '--nofork', '--print-address=1', *args], env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                             start_new_session=True, **self.owner)
        self.procs.append(p)
        address = p.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError('%s bus did not start' % name)
        return address

    def _start_system_bus(self):
        conf = open_bus_config(os.path.join(self.tmp, 'system-bus.conf'), 'system',
                               os.path.join(self.tmp, 'system_bus_socket'))
        self.env['DBUS_SYSTEM_BUS_ADDRESS'] = self._bus_daemon([conf], 'system')

    def _session_bus_args(self):
        return ['--session']

    def _start_session_bus(self):
        self.env['DBUS_SESSION_BUS_ADDRESS'] = self._bus_daemon(self._session_bus_args(), 'session')
        self.bus = dbus.bus.BusConnection(self.env['DBUS_SESSION_BUS_ADDRESS'])
        if self.accessibility:
            a11y = self.bus.get_object('org.a11y.Bus', '/org/a11y/bus')
            a11y.Set('org.a11y.Status', 'IsEnabled', True, dbus_interface=dbus.PROPERTIES_IFACE)
            self.env['QT_ACCESSIBILITY'] = '1'
            self.env['QT_LINUX_ACCESSIBILITY_ALWAYS_ON'] = '1'

    def _hand_over_folders(self):
        """Hook for a desktop whose programs run as another user: the
        runtime folder and home become theirs."""

    def _prepare(self):
        pass

    def _activation_environment(self):
        subprocess.run(['dbus-update-activation-environment', 'WAYLAND_DISPLAY', 'DISPLAY', 'XAUTHORITY',
                        'XDG_CURRENT_DESKTOP', 'XDG_SESSION_TYPE', 'XDG_RUNTIME_DIR', 'XDG_STATE_HOME',
                        'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'HOME', 'LANG', 'DBUS_SYSTEM_BUS_ADDRESS',
                        'XDG_DESKTOP_PORTAL_DIR'],
                       env=self.env, check=True, capture_output=True, timeout=30)

    def _wait_bus_name(self, name, timeout=20):
        wait_for(lambda: self.bus.name_has_owner(name), timeout, what='%s on the session bus' % name)

    def _start_media_and_portal(self):
        self.env['XDG_DESKTOP_PORTAL_DIR'] = private_portal_dir(self.tmp, self.portal_backends)
        self._activation_environment()
        self._start(['pipewire'], 'pipewire')
        wait_for(lambda: os.path.exists(os.path.join(self.tmp, 'pipewire-0')), 10, what='pipewire')
        self._start(['wireplumber'], 'wireplumber')
        self._start_portal_backend()
        self._start([os.path.join(LIBEXEC, 'xdg-desktop-portal')], 'xdg-desktop-portal')
        self._wait_bus_name('org.freedesktop.portal.Desktop')
        # The portal loads its backends when it starts; make sure it found
        # ours and nothing else.
        self.portal_interfaces = self._portal_interfaces()

    def _portal_interfaces(self):
        portal = self.bus.get_object('org.freedesktop.portal.Desktop', '/org/freedesktop/portal/desktop')
        xml = portal.Introspect(dbus_interface='org.freedesktop.DBus.Introspectable')
        import xml.etree.ElementTree as ET
        return {i.get('name') for i in ET.fromstring(str(xml)).findall('interface')}

    def _after_portal(self):
        pass

    def click(self, x, y, button=1, repeat=1):
        """For desktops with move() and button()."""
        self.move(x, y)
        for _ in range(repeat):
            # A press and release in the same instant can reach an X11
            # client through XWayland as nothing at all.
            self.button(True, button)
            time.sleep(0.04)
            self.button(False, button)
            time.sleep(0.08)

    def _allow_screenshots(self):
        """A screenshot without a question, as a person would have allowed
        it once before (the portal asks programs that are not sandboxed too)."""
        store = self.bus.get_object('org.freedesktop.impl.portal.PermissionStore',
                                    '/org/freedesktop/impl/portal/PermissionStore')
        store.SetPermission('screenshot', True, 'screenshot', '', ['yes'],
                            dbus_interface='org.freedesktop.impl.portal.PermissionStore')

    def _find_xwayland(self):
        """XWayland's display and authority file, from its command line."""
        def xwayland():
            for cmdline in glob.glob('/proc/[0-9]*/cmdline'):
                try:
                    with open(cmdline, 'rb') as f:
                        argv = f.read().split(b'\0')
                    with open(cmdline.replace('cmdline', 'environ'), 'rb') as f:
                        environ = f.read()
                except OSError:
                    continue
                if os.path.basename(argv[0]) == b'Xwayland' and \
                        ('XDG_RUNTIME_DIR=' + self.tmp).encode() + b'\0' in environ:
                    return [a.decode() for a in argv if a]
            return None
        argv = wait_for(xwayland, 30, what='XWayland')
        self.display_name = next(a for a in argv if a.startswith(':'))
        self.env['DISPLAY'] = self.display_name
        if '-auth' in argv:
            self.env['XAUTHORITY'] = argv[argv.index('-auth') + 1]
        os.environ.setdefault('XAUTHORITY', '')
        saved = os.environ.get('XAUTHORITY')
        os.environ['XAUTHORITY'] = self.env.get('XAUTHORITY', '')
        try:
            self.dpy = wait_for(lambda: self._try_display(), 60, what='XWayland accepting clients')
        finally:
            os.environ['XAUTHORITY'] = saved
        screen = self.dpy.screen()
        self.width, self.height = screen.width_in_pixels, screen.height_in_pixels

    def _try_display(self):
        # Xlib waits without end for the server's answer to a new
        # connection, and an XWayland still starting has been seen to leave
        # one unanswered for good while the next is served: a client of its
        # own, given up after a few seconds, asks first.
        try:
            subprocess.run(['xdpyinfo', '-display', self.display_name], env={**os.environ, **self.env},
                           capture_output=True, check=True, timeout=10)
            return xdisplay.Display(self.display_name)
        except Exception:
            return None

    # --- helpers on the desktop --------------------------------------------
    def log(self, name):
        """The end of a started program's output."""
        try:
            with open(os.path.join(self.tmp, name + '.log'), errors='replace') as f:
                return f.read()[-3000:]
        except OSError:
            return ''

    def _compositor_screenshot(self, argv, path, env):
        """The screen as the compositor painted it, through its own
        screenshot tool (`argv` + file name); kept in the artifacts folder
        under `path` when given."""
        target = path if path and os.path.isabs(path) else os.path.join(ARTIFACTS if path else self.tmp,
                                                                        path or 'shot.png')
        subprocess.run(argv + [target], env=env, check=True, capture_output=True, timeout=60)
        with Image.open(target) as img:
            return img.convert('RGB')

    def colour_window(self, rects, background=(64, 64, 64)):
        """As harness.Desktop.colour_window, from a native Wayland window: the
        blocks at those screen positions. A Wayland window cannot place
        itself, so a first, marked showing tells where the compositor puts
        it."""
        marker = (1, 254, 3)
        probe = self.native_window([(0, 0, 4, 4, marker)], background, 'colour-blocks-probe')
        box = wait_for(lambda: find_blocks(self.screenshot(), marker), 30, interval=0.3, what='native window')
        probe.terminate()
        probe.wait()
        ox, oy = box[:2]
        p = self.native_window([(x - ox, y - oy, w, h, c) for x, y, w, h, c in rects], background)
        wait_for(lambda: self.pixel(*self._probe_point(rects, background)) == self._probe_colour(rects, background),
                 30, interval=0.3, what='colour window')
        p.origin = (ox, oy)
        return p

    def native_window(self, rects, background=(64, 64, 64), title='colour-blocks', flip=None):
        """A native Wayland window, maximised, painting the blocks at window
        coordinates. Returns the process, whose output lines tell where the
        pointer moved over it; find the window on screen with find_blocks()."""
        request = json.dumps({'rects': rects, 'background': background, 'title': title, 'flip': flip})
        env = {k: v for k, v in self.env.items() if k not in ('DISPLAY', 'XAUTHORITY')}
        env['GDK_BACKEND'] = 'wayland'
        p = subprocess.Popen([sys.executable, os.path.join(HERE, 'wayland_window.py'), request], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                             text=True, start_new_session=True, **self.owner)
        self.procs.append(p)
        p.lines = []

        def read():
            try:
                for line in p.stdout:
                    p.lines.append(line.split())
            except (OSError, ValueError):
                pass  # closed at teardown
        threading.Thread(target=read, daemon=True).start()
        return p

    def work_area(self):
        """(x, y, w, h) the desktop leaves to ordinary windows: the whole
        screen where it says nothing of it (KWin, to XWayland)."""
        area = self._root_prop('_NET_WORKAREA')
        return tuple(area[:4]) if area else (0, 0, self.width, self.height)

    def pixel(self, x, y):
        # XWayland shows X11 clients only their own windows' pixels.
        return self.screenshot().getpixel((x, y))

    def x11_window_names(self):
        """Titles of every X11 window XWayland knows: a native Wayland window
        is never among them."""
        out = subprocess.run(['xwininfo', '-root', '-tree'], env=self.env, capture_output=True, text=True).stdout
        return out

    def press_dialog_button(self, app_name, button, select_all=False, timeout=60):
        """Presses a button of another program's dialog through the screen
        reader's interface, as a person would click it; with `select_all`,
        every row of the dialog's lists (the monitors of a chooser) first."""
        def press():
            r = subprocess.run([sys.executable, os.path.abspath(__file__), '--press', app_name, button]
                               + (['--select-all'] if select_all else []),
                               env=self.env, capture_output=True, text=True, timeout=30)
            if r.returncode == 2:
                # Rows to click first, at their places on the screen: the
                # desktop puts such dialogs at the origin (see KwinDesktop).
                for x, y in json.loads(r.stdout):
                    self.click(x, y)
                r = subprocess.run([sys.executable, os.path.abspath(__file__), '--press', app_name, button],
                                   env=self.env, capture_output=True, text=True, timeout=30)
            if r.returncode != 0:
                return False
            # A press the dialog did not take (a row still unselected on a
            # loaded machine) leaves it open: then again, from the rows.
            try:
                wait_for(lambda: not self._dialog_has_button(app_name, button), 15, interval=0.3,
                         what='dialog %s closed' % app_name)
                return True
            except AssertionError:
                return False
        wait_for(press, timeout, interval=0.3, what='button %r of %s' % (button, app_name))

    def _dialog_has_button(self, app_name, button):
        r = subprocess.run([sys.executable, os.path.abspath(__file__), '--has', app_name, button],
                           env=self.env, capture_output=True, text=True, timeout=30)
        return r.returncode == 0


def find_blocks(shot, colour):
    """Bounding box (x, y, w, h) of the pixels of exactly `colour`."""
    r, g, b = colour
    bands = shot.convert('RGB').split()
    masks = [band.point(lambda v, want=want: 255 if v == want else 0) for band, want in zip(bands, (r, g, b))]
    box = ImageChops.multiply(ImageChops.multiply(masks[0], masks[1]), masks[2]).getbbox()
    if box is None:
        return None
    return (box[0], box[1], box[2] - box[0], box[3] - box[1])


def _app_nodes(app_name):
    """Every accessible of the programs called `app_name`, depth first."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)

    def walk(acc, depth=0):
        if acc is None or depth > 60:
            return
        yield acc
        for i in range(acc.childCount):
            yield from walk(acc.getChildAtIndex(i), depth + 1)

    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == app_name:
            yield from walk(app)


def _labelled(acc, button):
    # GTK 4 names a button by its mnemonic and its label: "_Share Share".
    return acc.getRoleName() == 'push button' and (acc.name == button or acc.name.endswith(' ' + button))


def _has(app_name, button):
    """0 while the program called `app_name` shows a push button labelled
    `button`, 1 once it shows none."""
    import pyatspi
    return 0 if any(_labelled(acc, button) and acc.getState().contains(pyatspi.STATE_SHOWING)
                    for acc in _app_nodes(app_name)) else 1


def _press(app_name, button, select_all=False):
    """Presses the first sensitive push button labelled `button` in the
    program called `app_name`, after selecting every row of its lists when
    asked (exit status 1 while there is no such button yet)."""
    import pyatspi
    nodes = list(_app_nodes(app_name))
    if select_all:
        to_click = []
        for acc in nodes:
            if acc.getRoleName() == 'list':
                acc.querySelection().selectAll()
            elif acc.getRoleName() == 'list item' and acc.parent.getRoleName() != 'list' and \
                    not (acc.childCount and acc.getChildAtIndex(0).name == 'New Virtual Output'):
                # Rows that take no selection through this interface
                # (Qt Quick's): the caller clicks them. KDE's chooser
                # offers to make a new, empty screen too: not a monitor.
                e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                to_click.append([e.x + e.width // 2, e.y + e.height // 2])
        if to_click:
            print(json.dumps(to_click))
            return 2
    for acc in nodes:
        if _labelled(acc, button) and acc.getState().contains(pyatspi.STATE_SENSITIVE):
            action = acc.queryAction()
            for j in range(action.nActions):
                if action.getName(j).lower() in ('click', 'press', 'activate'):
                    action.doAction(j)
                    return 0
    return 1


if __name__ == '__main__':
    if len(sys.argv) == 4 and sys.argv[1] == '--has':
        sys.exit(_has(sys.argv[2], sys.argv[3]))
    if len(sys.argv) in (4, 5) and sys.argv[1] == '--press':
        sys.exit(_press(sys.argv[2], sys.argv[3], sys.argv[4:] == ['--select-all']))
    sys.exit('usage: wayland_session.py --press APP BUTTON [--select-all]')
