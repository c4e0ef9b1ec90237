"""The Windows build under Wine on the private X desktop of harness.py: a
fresh Wine prefix per test run (made once, about 13 s, shared by the run's
desktops), with the fonts a Windows machine has, and the
program unpacked from dist/qorvinel-windows-x64.zip exactly as a user would
unpack it. Qt's accessibility on Windows goes through UI Automation, which
Wine does not hand to AT-SPI, so tests read the X server (window names,
geometry, state, pixels) and the files written.
"""
import atexit
import os
import shutil
import subprocess
import tempfile
import zipfile

from desktop_xorg import MonitorsDesktop
from harness import REPO, App, Desktop, wait_for

WINE = '/usr/lib/wine/wine64'
WINESERVER = '/usr/lib/wine/wineserver'
ZIP = os.environ.get('QORVINEL_WINDOWS_ZIP', os.path.join(REPO, 'dist', 'qorvinel-windows-x64.zip'))
FONTS = ['/usr/share/wine/fonts/tahoma.ttf', '/usr/share/wine/fonts/tahomabd.ttf',
         '/usr/share/wine/fonts/marlett.ttf', '/usr/share/fonts/truetype/wqy/wqy-microhei.ttc']


_prefix = None
_prefix_dpi = 96


def _shared_prefix(env):
    """The run's Wine prefix, made on first use with the fonts a Windows
    machine has: Tahoma and Marlett for Qt's Windows style, and a CJK font."""
    global _prefix
    if _prefix is None:
        home = tempfile.mkdtemp(prefix='qorvinel-wine-')
        atexit.register(shutil.rmtree, home, ignore_errors=True)
        prefix = os.path.join(home, 'prefix')
        env = dict(env, WINEPREFIX=prefix)
        subprocess.run([WINE, 'wineboot', '-i'], env=env, capture_output=True, timeout=300, check=True)
        subprocess.run([WINESERVER, '-w'], env=env, capture_output=True, timeout=300)
        fonts = os.path.join(prefix, 'drive_c', 'windows', 'Fonts')
        os.makedirs(fonts, exist_ok=True)
        for f in FONTS:
            shutil.copy(f, fonts)
        _prefix = prefix
    return _prefix


def windows_path(unix_path):
    """The path as the program sees it under Wine: drive Z: is the Unix root."""
    return 'Z:' + os.path.abspath(unix_path).replace('/', '\\')


class WineDesktop(Desktop):
    """A Desktop whose programs are Windows programs."""

    # What the tests need besides Wine and the fonts.
    inputs = (ZIP,)

    def __init__(self, dpi=96, **kw):
        # `dpi`: Windows' display scaling for the desktop's programs, as
        # LogPixels (96 = 100%, 120 = 125%, 144 = 150%, 192 = 200%).
        kw.setdefault('accessibility', False)
        self.dpi = dpi
        super().__init__(**kw)

    def __enter__(self):
        # Nothing here may be skipped: without the toolchain's output or Wine
        # the tests must fail, not pass by doing nothing.
        for path in (*self.inputs, WINE, *FONTS):
            if not os.path.exists(path):
                raise RuntimeError('missing %s (run scripts/build-windows.sh and scripts/deps.sh)' % path)
        super().__enter__()
        try:
            self._make_prefix()
            self._unpack()
        except Exception:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self.keep_failure_screenshot(exc[0])
        # Every Windows process of the prefix ends with the desktop: the next
        # desktop's programs must not find a helper still bound to this one.
        if self.env and 'WINEPREFIX' in self.env:
            subprocess.run([WINESERVER, '-k'], env=self.env, capture_output=True, timeout=30)
        return super().__exit__(*exc)

    def _make_prefix(self):
        self.env['WINEDEBUG'] = '-all'
        # No offer to download Mono or Gecko while the prefix is made.
        self.env['WINEDLLOVERRIDES'] = 'mscoree,mshtml='
        self.env['WINEPREFIX'] = _shared_prefix(self.env)
        self._set_dpi()

    def _set_dpi(self):
        """The prefix is shared by the run's desktops: its scaling is set
        anew whenever a desktop wants another one. Wine reads it when its
        server starts, and none runs between desktops."""
        global _prefix_dpi
        if self.dpi == _prefix_dpi:
            return
        subprocess.run([WINE, 'reg', 'add', r'HKCU\Control Panel\Desktop', '/v', 'LogPixels', '/t', 'REG_DWORD',
                        '/d', str(self.dpi), '/f'], env=self.env, capture_output=True, timeout=120, check=True)
        subprocess.run([WINESERVER, '-k'], env=self.env, capture_output=True, timeout=30)
        subprocess.run([WINESERVER, '-w'], env=self.env, capture_output=True, timeout=60)
        _prefix_dpi = self.dpi

    def _unpack(self):
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(self.tmp)
        self.program_dir = os.path.join(self.tmp, 'qorvinel')
        self.exe = os.path.join(self.program_dir, 'qorvinel.exe')

    def start_windows_program(self, cwd=None, exe=None, args=(), wait=True):
        """Starts qorvinel.exe (from the unpacked zip unless `exe` is given);
        with `wait`, returns once its main window is framed on the screen."""
        name = 'wine-%d' % len(self.procs)
        p = self._start([WINE, exe or self.exe, *args], name, cwd=cwd or self.program_dir)
        app = App(self, p, os.path.join(self.tmp, name + '.log'))
        if wait:
            # Wine's first start in a prefix loads its fonts: allow for it.
            app.main_window = wait_for(lambda: self._visible_window('Qorvinel'), 60, what='main window')
            wait_for(lambda: self.frame_geometry(app.main_window)[2] > 1, 10, what='framed main window')
            wait_for(lambda: self.active_window() == app.main_window, 10, what='main window active')
        return app

    def windows_named(self, name):
        return self.find_windows(name=name, only_visible=True)

    def wait_window(self, name, timeout=15):
        return wait_for(lambda: (self.windows_named(name) or [None])[0], timeout, what='window "%s"' % name)

    def send_key(self, win, *keys):
        """Keys for a Wine window: Wine grabs nothing on the X server, so the
        window must have the focus when the press arrives. A window Wine has
        only just mapped may not take the focus yet: asked again until it does."""
        def active():
            if self.active_window() == win:
                return True
            self.xdotool('windowactivate', win, check=False)
            return False
        wait_for(active, 10, interval=0.3, what='window %d active' % win)
        self.xdotool('key', '--clearmodifiers', *keys)


class WineMonitorsDesktop(WineDesktop, MonitorsDesktop):
    """Windows programs on a desktop of several monitors, each on a RandR
    output of its own (Wine counts outputs). Windows counts the screen from
    the primary monitor's corner: `to_windows` turns X positions into its."""

    def __init__(self, arrangement, **kw):
        super().__init__(arrangement=arrangement, outputs=True, **kw)

    def to_windows(self, x, y):
        px, py = self.monitors[0][:2]
        return x - px, y - py
