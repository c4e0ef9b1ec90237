"""A desktop of several monitors for end-to-end tests. Xvfb shows one monitor
whatever RandR is told, so this one is a real X server with the dummy video
driver: one output whose mode spans the whole frame buffer (the X server keeps
the pointer inside the outputs' modes), cut into monitors with
`xrandr --setmonitor`. Qt, openbox and every other client see the monitors
through RandR 1.5 (and Xinerama, which the server derives from them).

Same programs around it as the Xvfb desktop: openbox, a session bus with the
accessibility bus on, optionally a compositor and a tray host.
"""
import os
import re
import subprocess

from harness import Desktop, wait_for

# Monitors as (x, y, width, height); the first one is the primary monitor.
ARRANGEMENTS = {
    # A 1920x1080 panel and a 1280x1024 one beside it, tops aligned.
    'side-by-side': [(0, 0, 1920, 1080), (1920, 0, 1280, 1024)],
    # The smaller one below.
    'stacked': [(0, 0, 1920, 1080), (0, 1080, 1280, 1024)],
    # The primary monitor on the right: the other one lies at negative
    # positions as the primary monitor counts them.
    'left-of-primary': [(1280, 0, 1920, 1080), (0, 56, 1280, 1024)],
    # 120 pixels of frame buffer between the two that no monitor shows.
    'gap': [(0, 0, 1280, 1024), (1400, 0, 1280, 1024)],
}

_CONFIG = '''Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 8192 4096
  EndSubSection
EndSection
'''


def bounds(monitors):
    return (max(x + w for x, y, w, h in monitors), max(y + h for x, y, w, h in monitors))


def modeline(width, height):
    """A plausible 30 Hz mode of exactly width x height for the dummy output."""
    htotal, vtotal = width + 160, height + 31
    clock = htotal * vtotal * 30 / 1e6
    return ['%.2f' % clock, str(width), str(width + 48), str(width + 80), str(htotal),
            str(height), str(height + 3), str(height + 8), str(vtotal), '+hsync', '+vsync']


class MonitorsDesktop(Desktop):
    """`with MonitorsDesktop('side-by-side') as d:` -- d.monitors lists the
    monitors, d.width x d.height is the whole desktop."""

    def __init__(self, arrangement, resources=None, outputs=False, plugged=None, **kwargs):
        # `resources`: X resources such as "Xft.dpi: 144", loaded before any
        # program starts. `outputs`: every monitor on an output of its own
        # instead of one output cut into monitors, for clients (Wine) that
        # count outputs rather than RandR monitors. `plugged`: with outputs,
        # how many of the arrangement's monitors are on at the start; plug()
        # and unplug() switch the others while programs run.
        self.arrangement, self.resources, self.outputs = arrangement, resources, outputs
        self.arranged = ARRANGEMENTS[arrangement]
        self.monitors = self.arranged[:plugged]
        width, height = bounds(self.monitors)
        super().__init__(width=width, height=height, **kwargs)

    def _start_x(self):
        from Xlib import display as xdisplay
        config = os.path.join(self.tmp, 'xorg.conf')
        with open(config, 'w') as f:
            f.write(_CONFIG)
        os.makedirs(os.path.join(self.tmp, 'xorg.conf.d'), exist_ok=True)
        self._start_server(['Xorg', '-config', config, '-configdir', os.path.join(self.tmp, 'xorg.conf.d'),
                            '-logfile', os.path.join(self.tmp, 'xorg.log'), '-noreset', '-nolisten', 'tcp',
                            '-novtswitch', '-sharevts'], 'Xorg', timeout=30)
        self._arrange()
        if self.resources:
            subprocess.run(['xrdb', '-merge'], input=self.resources.encode(), env=self.env, check=True, timeout=30)
        self.dpy = xdisplay.Display(self.display_name)

    def _xrandr(self, *args):
        subprocess.run(['xrandr', *args], env=self.env, check=True, capture_output=True, timeout=30)

    def _arrange(self):
        if self.outputs:
            return self._arrange_outputs()
        out = subprocess.run(['xrandr'], env=self.env, capture_output=True, text=True, check=True).stdout
        output = next(line.split()[0] for line in out.splitlines() if ' connected' in line)
        mode = 'qorv%dx%d' % (self.width, self.height)
        self._xrandr('--newmode', mode, *modeline(self.width, self.height))
        self._xrandr('--addmode', output, mode)
        self._xrandr('--fb', '%dx%d' % (self.width, self.height), '--output', output, '--mode', mode)
        # The output's own monitor would cover everything: it goes to the
        # first monitor, the others have no output of their own.
        for i, (x, y, w, h) in enumerate(self.monitors):
            geometry = '%d/%dx%d/%d+%d+%d' % (w, w * 254 // 960, h, h * 254 // 960, x, y)
            self._xrandr('--setmonitor', 'Q%d' % i, geometry, output if i == 0 else 'none')

        def listed():
            lines = subprocess.run(['xrandr', '--listmonitors'], env=self.env, capture_output=True,
                                   text=True).stdout.splitlines()
            return len(lines) == len(self.monitors) + 1
        wait_for(listed, 10, what='monitors')

    def _arrange_outputs(self):
        # Xorg's dummy driver offers DUMMY0...DUMMY15; the first monitor's
        # output is the primary one. Every output gets its mode now, the ones
        # not plugged yet too.
        args, made = ['--fb', '%dx%d' % (self.width, self.height)], set()
        for i, (x, y, w, h) in enumerate(self.arranged):
            mode = 'qorv%dx%d' % (w, h)
            if mode not in made:
                self._xrandr('--newmode', mode, *modeline(w, h))
                made.add(mode)
            self._xrandr('--addmode', 'DUMMY%d' % i, mode)
            if i >= len(self.monitors):
                continue
            args += ['--output', 'DUMMY%d' % i, '--mode', mode, '--pos', '%dx%d' % (x, y)]
            if i == 0:
                args.append('--primary')
        self._xrandr(*args)
        self._wait_listed()

    def _listed(self):
        """The monitors as xrandr reports them, (x, y, w, h) in its order."""
        lines = subprocess.run(['xrandr', '--listmonitors'], env=self.env, capture_output=True,
                               text=True).stdout.splitlines()[1:]
        found = [re.search(r'(\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+)', line) for line in lines]
        return [(int(m[3]), int(m[4]), int(m[1]), int(m[2])) for m in found if m]

    def _wait_listed(self):
        # Until xrandr reports the monitors and the root window has the
        # frame buffer's new size.
        want = sorted(map(tuple, self.monitors))
        wait_for(lambda: sorted(self._listed()) == want, 10, what='monitors %s' % want)
        if self.dpy is not None:
            root = self.dpy.screen().root
            wait_for(lambda: (root.get_geometry().width, root.get_geometry().height) == (self.width, self.height),
                     10, what='root window %dx%d' % (self.width, self.height))

    def plug(self, i):
        """Turns the arrangement's monitor `i` on, as a monitor plugged in
        while programs run: its output gets its mode and the frame buffer
        grows to take it."""
        x, y, w, h = self.arranged[i]
        self.monitors = [m for j, m in enumerate(self.arranged) if m in self.monitors or j == i]
        self.width, self.height = bounds(self.monitors)
        self._xrandr('--fb', '%dx%d' % (self.width, self.height), '--output', 'DUMMY%d' % i,
                     '--mode', 'qorv%dx%d' % (w, h), '--pos', '%dx%d' % (x, y))
        self._wait_listed()

    def unplug(self, i):
        """Turns monitor `i` off, as a monitor unplugged: the frame buffer
        shrinks to the monitors left."""
        self.monitors = [m for m in self.monitors if m != self.arranged[i]]
        self.width, self.height = bounds(self.monitors)
        self._xrandr('--output', 'DUMMY%d' % i, '--off', '--fb', '%dx%d' % (self.width, self.height))
        self._wait_listed()

    def monitor_at(self, x, y):
        for m in self.monitors:
            if m[0] <= x < m[0] + m[2] and m[1] <= y < m[1] + m[3]:
                return m
        return None
