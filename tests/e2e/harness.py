"""End-to-end harness: a private X desktop (Xvfb + openbox, optionally a
compositor and a tray host), the real qorvinel on it, real X input through
XTest (xdotool), and what a person would see: window geometry and state as the
window manager reports them, screen pixels, and the controls' texts as a
screen reader reads them. Everything it starts is stopped on exit.

Run with Debian's /usr/bin/python3 (python3-xlib, python3-pil, python3-pyatspi).
"""
import faulthandler
import glob
import inspect
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image
from Xlib import X, display as xdisplay

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, '..', '..'))
ARTIFACTS = os.environ.get('QORVINEL_E2E_ARTIFACTS', os.path.join(REPO, 'e2e-artifacts'))


def qorvinel_binary():
    path = os.environ.get('QORVINEL_BIN', os.path.join(REPO, 'build', 'qorvinel'))
    if not os.access(path, os.X_OK):
        raise RuntimeError('qorvinel not built: %s' % path)
    return path


def wait_for(pred, timeout=5.0, interval=0.05, what='condition'):
    deadline = time.monotonic() + timeout
    while True:
        value = pred()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError('timed out waiting for %s' % what)
        time.sleep(interval)


# A desktop session that runs this long is stuck somewhere; every so often
# from then on the test's threads' stacks go to the test's output, which
# ctest shows also when it ends the test at its time limit.
STALL_SECONDS = 300


def watch_for_stall(on):
    if on:
        faulthandler.dump_traceback_later(STALL_SECONDS, repeat=True)
    else:
        faulthandler.cancel_dump_traceback_later()


class App:
    def __init__(self, desktop, proc, log_path):
        self.desktop = desktop
        self.proc = proc
        self.log_path = log_path
        self.main_window = None

    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError('qorvinel did not exit within %ss' % timeout)

    def running(self):
        return self.proc.poll() is None

    def log(self):
        with open(self.log_path, errors='replace') as f:
            return f.read()

    def accessibles(self):
        """Every control of the program as a screen reader sees it: dicts of
        role, name, description (the control's object name), text, checked,
        showing, focused and screen extents (x, y, w, h)."""
        return self.desktop.accessibles(self.proc.pid)

    def control(self, object_name):
        """The control whose accessible description is its object name."""
        for a in self.accessibles():
            if a.get('description') == object_name:
                return a
        raise AssertionError('no control %s' % object_name)

    def wait_typing_field(self, timeout=10):
        """Waits until a text field of the program has the keyboard focus
        (a dialog's name field, say), so that typed keys reach it."""
        wait_for(lambda: any(a['showing'] and a['focused'] and a['role'] == 'text' for a in self.accessibles()),
                 timeout, what='a focused text field')

    def wait_control_showing(self, object_name, timeout=10):
        wait_for(lambda: self.control(object_name)['showing'], timeout, what='%s showing' % object_name)

    def texts(self):
        """{accessible name or role@x,y: text} of the showing controls."""
        out = {}
        for a in self.accessibles():
            if not a['showing']:
                continue
            key = a['name'] or '%s@%d,%d' % (a['role'], a['extents'][0], a['extents'][1])
            out[key] = a['text'] if a['text'] is not None else a['name']
        return out


def failing_test_name():
    """The id of the test whose code is on the stack, for file names."""
    for frame in inspect.stack():
        s = frame.frame.f_locals.get('self')
        if isinstance(s, unittest.TestCase):
            return s.id().split('.', 1)[-1]
    return 'unknown-test'


class Desktop:
    def keep_failure_screenshot(self, exc_type):
        """When the desktop is left because a test failed, keeps what the
        screen showed at that moment as failed-<test>.png in the artifacts."""
        if exc_type is None or not issubclass(exc_type, Exception) or self.env is None:
            return
        name = 'failed-%s.png' % failing_test_name()
        try:
            self.screenshot(name)
            print('screen at the failure: %s' % os.path.join(ARTIFACTS, name), file=sys.stderr)
        except Exception as e:  # the failure itself is what matters
            print('no screenshot of the failure: %s' % e, file=sys.stderr)
        # The desktop's own logs (compositor, portal, PipeWire, the program)
        # go with the session's folder: kept beside the screenshot.
        logs = os.path.join(ARTIFACTS, name[:-len('.png')] + '-logs')
        try:
            os.makedirs(logs, exist_ok=True)
            for f in glob.glob(os.path.join(self.tmp, '*.log')):
                shutil.copy(f, logs)
        except OSError as e:
            print('no logs of the failure: %s' % e, file=sys.stderr)

    def __init__(self, width=1280, height=800, compositor=False, tray=False, accessibility=True):
        self.width, self.height = width, height
        self.compositor, self.tray, self.accessibility = compositor, tray, accessibility
        self.procs = []
        self.tmp = None
        self.env = None
        self.dpy = None
        # subprocess keyword arguments for every program run on the desktop
        # (user and group where a desktop runs as a user of its own).
        self.owner = {}

    # --- life cycle -------------------------------------------------------
    def __enter__(self):
        watch_for_stall(True)
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-e2e-')
        os.makedirs(ARTIFACTS, exist_ok=True)
        env = dict(os.environ)
        for k in ('WAYLAND_DISPLAY', 'QT_QPA_PLATFORM', 'SESSION_MANAGER'):
            env.pop(k, None)
        env['XDG_RUNTIME_DIR'] = self.tmp
        env['HOME'] = env.get('HOME', self.tmp)
        env['NO_AT_BRIDGE'] = '0'
        self.env = env
        try:
            self._start_x()
            if self.accessibility:
                self._start_dbus()
            self._start(['openbox', '--sm-disable'], 'openbox')
            wait_for(self._wm_ready, 10, what='window manager')
            if self.compositor:
                self._start(['xcompmgr'], 'xcompmgr')
                wait_for(self._compositor_ready, 10, what='compositor')
            if self.tray:
                self._start(['trayer', '--edge', 'bottom', '--align', 'right', '--widthtype', 'pixel',
                             '--width', '120', '--height', '32', '--SetDockType', 'true'], 'trayer')
                wait_for(self._tray_ready, 10, what='tray host')
        except Exception:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        watch_for_stall(False)
        self.keep_failure_screenshot(exc[0])
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in reversed(self.procs):
            if p.stdout:
                p.stdout.close()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        if self.dpy is not None:
            try:
                self.dpy.close()
            except Exception:
                pass
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def _start(self, argv, name, env=None, cwd=None):
        with open(os.path.join(self.tmp, name + '.log'), 'w') as log:
            p = subprocess.Popen(argv, env=env or self.env, cwd=cwd, stdout=log, stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL, start_new_session=True, **self.owner)
        self.procs.append(p)
        return p

    def _start_x(self):
        self._start_server(['Xvfb', '-screen', '0', '%dx%dx24' % (self.width, self.height), '-nolisten', 'tcp',
                            '-noreset', '+extension', 'Composite'], 'Xvfb')
        self.dpy = xdisplay.Display(self.display_name)

    def _start_server(self, argv, name, timeout=15):
        """Starts an X server on a free display (it names it through
        -displayfd) and points the desktop's programs at it."""
        r, w = os.pipe()
        p = subprocess.Popen([argv[0], '-displayfd', str(w), *argv[1:]], pass_fds=(w,),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                             start_new_session=True)
        self.procs.append(p)
        os.close(w)
        number = b''
        deadline = time.monotonic() + timeout
        while not number.endswith(b'\n') and time.monotonic() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip():
            raise RuntimeError('%s did not start' % name)
        self.display_name = ':' + number.decode().strip()
        self.env['DISPLAY'] = self.display_name

    def _start_dbus(self):
        p = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--print-address=1'],
                             env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             stdin=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(p)
        address = p.stdout.readline().decode().strip()
        if not address:
            self.accessibility = False
            return
        self.env['DBUS_SESSION_BUS_ADDRESS'] = address
        # Programs expose themselves to screen readers only once the
        # accessibility bus says assistive technology is on.
        subprocess.run(['dbus-send', '--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
                        'org.freedesktop.DBus.Properties.Set', 'string:org.a11y.Status', 'string:IsEnabled',
                        'variant:boolean:true'], env=self.env, capture_output=True, timeout=30)
        self.env['QT_ACCESSIBILITY'] = '1'
        self.env['QT_LINUX_ACCESSIBILITY_ALWAYS_ON'] = '1'

    def _root_prop(self, name):
        root = self.dpy.screen().root
        prop = root.get_full_property(self.dpy.intern_atom(name), X.AnyPropertyType)
        return prop.value if prop else None

    def _wm_ready(self):
        return self._root_prop('_NET_SUPPORTING_WM_CHECK') is not None

    def _selection_owned(self, name):
        owner = self.dpy.get_selection_owner(self.dpy.intern_atom(name))
        return owner not in (0, X.NONE) and getattr(owner, 'id', owner) != 0

    def _compositor_ready(self):
        return self._selection_owned('_NET_WM_CM_S0')

    def _tray_ready(self):
        return self._selection_owned('_NET_SYSTEM_TRAY_S0')

    # --- the program ------------------------------------------------------
    def start_qorvinel(self, cwd=None, env=None, args=(), wait=True, binary=None):
        e = dict(self.env)
        if env:
            e.update(env)
        name = 'qorvinel-%d' % len(self.procs)
        p = self._start([binary or qorvinel_binary(), *args], name, env=e, cwd=cwd or REPO)
        app = App(self, p, os.path.join(self.tmp, name + '.log'))
        if wait:
            app.main_window = wait_for(lambda: self._visible_window('Qorvinel', p), 15, what='main window')
            wait_for(lambda: self.frame_geometry(app.main_window)[2] > 1, 5, what='framed main window')
            # Let the window manager settle the frame before anyone measures it.
            time.sleep(0.3)
        return app

    def _visible_window(self, name, proc=None):
        for w in self.find_windows(name=name, only_visible=True):
            if proc is None or self.window_pid(w) == proc.pid:
                return w
        return None

    # --- reading the X server ----------------------------------------------
    def xdotool(self, *args, check=True):
        r = subprocess.run(['xdotool', *map(str, args)], env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError('xdotool %s: %s' % (' '.join(map(str, args)), r.stderr.strip()))
        return r.stdout.strip()

    def find_windows(self, name=None, only_visible=True):
        args = ['search']
        if only_visible:
            args.append('--onlyvisible')
        args += ['--name', '^%s$' % name] if name is not None else ['--name', '.*']
        out = self.xdotool(*args, check=False)
        return [int(x) for x in out.split()] if out else []

    def window_pid(self, win):
        out = self.xdotool('getwindowpid', win, check=False)
        return int(out) if out.isdigit() else None

    def _window(self, win):
        return self.dpy.create_resource_object('window', win)

    def geometry(self, win):
        """Client area (x, y, w, h) in screen coordinates."""
        w = self._window(win)
        g = w.get_geometry()
        t = w.translate_coords(self.dpy.screen().root, 0, 0)
        return (-t.x, -t.y, g.width, g.height)

    def frame_extents(self, win):
        prop = self._window(win).get_full_property(self.dpy.intern_atom('_NET_FRAME_EXTENTS'),
                                                   X.AnyPropertyType)
        return tuple(prop.value) if prop else (0, 0, 0, 0)

    def frame_geometry(self, win):
        """Outer frame (x, y, w, h): the client area plus the frame the window
        manager reports."""
        x, y, w, h = self.geometry(win)
        left, right, top, bottom = self.frame_extents(win)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def net_wm_state(self, win):
        prop = self._window(win).get_full_property(self.dpy.intern_atom('_NET_WM_STATE'), X.AnyPropertyType)
        return {self.dpy.get_atom_name(a) for a in prop.value} if prop else set()

    def window_name(self, win):
        return self.xdotool('getwindowname', win, check=False)

    def is_viewable(self, win):
        try:
            return self._window(win).get_attributes().map_state == X.IsViewable
        except Exception:
            return False

    def active_window(self):
        out = self.xdotool('getactivewindow', check=False)
        return int(out) if out.isdigit() else None

    # --- input ---------------------------------------------------------------
    def move(self, x, y):
        self.xdotool('mousemove', '--sync', x, y)

    def click(self, x, y, button=1, repeat=1):
        self.move(x, y)
        self.xdotool('click', '--repeat', repeat, '--delay', 80, button)

    def activate(self, win):
        self.xdotool('windowactivate', '--sync', win, check=False)
        wait_for(lambda: self.active_window() == win, 5, what='window %d active' % win)

    def key(self, *keys, window=None):
        """Real key presses through XTest, to whichever window has the focus
        (activated first when `window` is given)."""
        if window:
            self.activate(window)
        self.xdotool('key', '--clearmodifiers', *keys)

    def type_text(self, text):
        self.xdotool('type', '--delay', 20, text)

    # --- pixels ----------------------------------------------------------------
    def screenshot(self, path=None):
        root = self.dpy.screen().root
        raw = root.get_image(0, 0, self.width, self.height, X.ZPixmap, 0xffffffff)
        img = Image.frombytes('RGB', (self.width, self.height), raw.data, 'raw', 'BGRX')
        if path:
            if not os.path.isabs(path):
                path = os.path.join(ARTIFACTS, path)
            img.save(path)
        return img

    def pixel(self, x, y):
        root = self.dpy.screen().root
        raw = root.get_image(x, y, 1, 1, X.ZPixmap, 0xffffffff)
        b, g, r = raw.data[0], raw.data[1], raw.data[2]
        return (r, g, b)

    def colour_window(self, rects, background=(64, 64, 64), size=None):
        """A full-screen desktop-type window below every other one, painting
        [(x, y, w, h, (r, g, b)), ...] at those screen positions. `size`: a
        larger one, for a screen that is to grow."""
        request = json.dumps({'rects': rects, 'background': background,
                           'size': list(size or (self.width, self.height))})
        p = self._start([sys.executable, os.path.abspath(__file__), '--paint', request], 'painter')
        wait_for(lambda: self.pixel(*self._probe_point(rects, background)) == self._probe_colour(rects, background),
                 10, what='colour window')
        return p

    @staticmethod
    def _probe_point(rects, background):
        if rects:
            x, y, w, h, _ = rects[0]
            return (x + w // 2, y + h // 2)
        return (0, 0)

    @staticmethod
    def _probe_colour(rects, background):
        return tuple(rects[0][4]) if rects else tuple(background)

    def focus_window(self, x=700, y=400, w=200, h=120, title='other-program', colour=(255, 255, 255)):
        """An ordinary, framed window of another program, filled with
        `colour`, which takes the focus."""
        request = json.dumps({'geometry': [x, y, w, h], 'title': title, 'colour': colour})
        p = self._start([sys.executable, os.path.abspath(__file__), '--plain', request], 'plain')
        win = wait_for(lambda: self._visible_window(title), 10, what='other window')
        self.xdotool('windowactivate', '--sync', win, check=False)
        return win

    # --- screen reader ---------------------------------------------------------
    def accessibles(self, pid):
        if not self.accessibility:
            return []
        r = subprocess.run([sys.executable, os.path.abspath(__file__), '--atspi', str(pid)], env=self.env,
                           capture_output=True, text=True, timeout=30, **self.owner)
        if r.returncode != 0:
            raise RuntimeError('AT-SPI read failed: ' + r.stderr[-2000:])
        return json.loads(r.stdout)


# ----------------------------------------------------------------------------
# Helper programs run in their own process, so that they have their own X
# connection (another client, as far as the server is concerned).

def _paint(request):
    from Xlib import Xatom
    d = xdisplay.Display()
    s = d.screen()
    width, height = request['size']
    win = s.root.create_window(0, 0, width, height, 0, s.root_depth, X.InputOutput, X.CopyFromParent,
                               background_pixel=s.black_pixel, event_mask=X.ExposureMask)
    win.change_property(d.intern_atom('_NET_WM_WINDOW_TYPE'), Xatom.ATOM, 32,
                        [d.intern_atom('_NET_WM_WINDOW_TYPE_DESKTOP')])
    win.set_wm_name('colour-blocks')
    # At the origin whatever monitor the window manager would pick.
    from Xlib import Xutil
    win.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=0, y=0, width=width, height=height)
    cmap = s.default_colormap

    def gc_for(rgb):
        r, g, b = rgb
        return win.create_gc(foreground=(r << 16) | (g << 8) | b)

    bg = gc_for(request['background'])
    gcs = [(rect[:4], gc_for(rect[4])) for rect in request['rects']]
    win.map()
    while True:
        ev = d.next_event()
        if ev.type == X.Expose and ev.count == 0:
            win.fill_rectangle(bg, 0, 0, width, height)
            for (x, y, w, h), gc in gcs:
                win.fill_rectangle(gc, x, y, w, h)
            d.flush()


def _plain(request):
    from Xlib import Xutil
    d = xdisplay.Display()
    s = d.screen()
    x, y, w, h = request['geometry']
    r, g, b = request.get('colour', (255, 255, 255))
    win = s.root.create_window(x, y, w, h, 0, s.root_depth, X.InputOutput, X.CopyFromParent,
                               background_pixel=(r << 16) | (g << 8) | b,
                               event_mask=X.ExposureMask | X.KeyPressMask)
    win.set_wm_name(request['title'])
    win.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=x, y=y, width=w, height=h)
    win.map()
    while True:
        d.next_event()


def _atspi(pid):
    import pyatspi
    out = []
    desktop = pyatspi.Registry.getDesktop(0)

    def walk(acc, depth=0):
        if acc is None or depth > 40:
            return
        try:
            role = acc.getRoleName()
            states = acc.getState()
            text = None
            try:
                t = acc.queryText()
                text = t.getText(0, t.characterCount)
            except NotImplementedError:
                pass
            ext = None
            try:
                e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                ext = [e.x, e.y, e.width, e.height]
            except NotImplementedError:
                pass
            out.append({'role': role, 'name': acc.name, 'description': acc.description, 'text': text,
                        'checked': states.contains(pyatspi.STATE_CHECKED),
                        'showing': states.contains(pyatspi.STATE_SHOWING),
                        'focused': states.contains(pyatspi.STATE_FOCUSED),
                        'extents': ext or [0, 0, 0, 0]})
            for i in range(acc.childCount):
                walk(acc.getChildAtIndex(i), depth + 1)
        except Exception:
            return

    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                walk(app)
        except Exception:
            continue
    print(json.dumps(out, ensure_ascii=False))


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == '--paint':
        _paint(json.loads(sys.argv[2]))
    elif len(sys.argv) == 3 and sys.argv[1] == '--plain':
        _plain(json.loads(sys.argv[2]))
    elif len(sys.argv) == 3 and sys.argv[1] == '--atspi':
        _atspi(int(sys.argv[2]))
    else:
        sys.exit('usage: harness.py --paint JSON | --plain JSON | --atspi PID')
