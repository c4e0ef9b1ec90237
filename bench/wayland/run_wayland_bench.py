#!/usr/bin/python3
"""The picker and the capture on a headless GNOME Shell Wayland desktop, the
screen coming from the desktop portal (the end-to-end tests' desktop; the
screen-sharing question is answered once, then the kept permission is used,
as on a person's second start):

  tick    bench_picker_tick (the program's own tick, timed inside) with one
          virtual monitor of 1920x1080 and one of 3840x2160, while the
          compositor's pointer moves about 20 times a second; goal: median <= 1 ms.
  cpu     the real program at 3840x2160, 20 s idle and 20 s in pick mode with
          the pointer moving about 20 times a second: its processor time (all
          threads, the stream's included) as a share of one core; goal: pick
          mode <= 5 %.
  fresh   bench_screen_freshness (the program's screen source) reads one pixel
          every millisecond for 10 s while a native window changes that
          pixel's colour on every frame and reports when the compositor showed
          each colour; per reading, how many newer colours had been shown
          already; goal: at most one frame behind.
  capture the real program at 1920x1080 and 3840x2160: click on 按钮_截图 (the
          compositor's pointer) to the dimmed overlay mapped, as XWayland
          reports it, 10 captures each; goal: <= 300 ms.

usage: /usr/bin/python3 run_wayland_bench.py [tick|cpu|fresh|capture ...]
       (QORVINEL_BIN and BENCH_PICKER_TICK override the build's binaries)
"""
import math
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(HERE, '..', '..', 'build')
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'e2e'))
os.environ.setdefault('QORVINEL_BIN', os.path.join(BUILD, 'qorvinel'))
from Xlib import X  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402

from desktop_gnome import GnomeDesktop  # noqa: E402
from wayland_session import find_blocks  # noqa: E402
from harness import wait_for  # noqa: E402

QUESTION = 'xdg-desktop-portal-gnome'
SIZES = [(1920, 1080), (3840, 2160)]
TICK_BIN = os.environ.get('BENCH_PICKER_TICK', os.path.join(BUILD, 'bench', 'picker', 'bench_picker_tick'))
FRESH_BIN = os.path.join(BUILD, 'bench', 'wayland', 'bench_screen_freshness')


class Wanderer:
    """Moves the compositor's pointer along a circle, one step per call."""

    def __init__(self, d):
        self.d, self.step = d, 0
        x, y, w, h = d.monitors[0]
        self.centre, self.radius = (x + w // 2, y + h // 2), min(w, h) // 3

    def __call__(self):
        self.step += 1
        a = self.step * 0.07
        self.d.move(int(self.centre[0] + self.radius * math.cos(a)), int(self.centre[1] + self.radius * math.sin(a)))


def wander(d, seconds, rate=30, until=None):
    """Moves the pointer up to `rate` times a second (each move waits 50 ms
    for the compositor, so about 20) for `seconds` or until `until()` is
    true."""
    w = Wanderer(d)
    end = time.monotonic() + seconds
    while time.monotonic() < end and not (until and until()):
        w()
        time.sleep(max(0.0, 1 / rate - 0.05))  # d.move waits 50 ms itself


def cpu_seconds(pid):
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')


def cpu_share(d, pid, seconds):
    before, start = cpu_seconds(pid), time.monotonic()
    wander(d, seconds)
    return (cpu_seconds(pid) - before) / (time.monotonic() - start)


def control(app, name):
    x, y, w, h = app.control(name)['extents']
    return x + w // 2, y + h // 2


def tick():
    for size in SIZES:
        with GnomeDesktop(monitors=(size,)) as d:
            proc = subprocess.Popen([TICK_BIN, '10', '2000'], env=dict(d.env, QT_QPA_PLATFORM='xcb'), stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True)
            d.press_dialog_button(QUESTION, 'Share', select_all=True, timeout=60)
            wander(d, 1800, until=lambda: proc.poll() is not None)
            out = proc.communicate()[0]
        if proc.returncode != 0:
            sys.stderr.write(out)
            raise SystemExit('tick benchmark failed at %dx%d' % size)
        print('\n'.join(line for line in out.splitlines() if not line.startswith('RESULT')))
        result = [line for line in out.splitlines() if line.startswith('RESULT')][0]
        median = float(result.split('clipped_median_ms=')[1].split()[0])
        print('  goal: tick median <= 1 ms at %dx%d: %.3f ms, %s'
              % (size[0], size[1], median, 'met' if median <= 1 else 'missed'))


def cpu(size=(3840, 2160), seconds=20):
    with GnomeDesktop(monitors=(size,)) as d:
        app = d.start_qorvinel()
        idle = cpu_share(d, app.proc.pid, seconds)
        d.click(*control(app, '按钮_开始'))
        d.press_dialog_button(QUESTION, 'Share', select_all=True, timeout=60)
        wait_for(lambda: app.control('按钮_开始')['name'] == 'ALT+A键确认', 20, what='pick mode')
        picking = cpu_share(d, app.proc.pid, seconds)
    print('screen %dx%d, pointer moving about 20 times a second, %d s each' % (size[0], size[1], seconds))
    print('  processor time of the program: idle %.1f %% of a core, pick mode %.1f %% of a core'
          % (idle * 100, picking * 100))
    print('  goal: pick mode <= 5 %% of a core: %s' % ('met' if picking <= 0.05 else 'missed'))


def fresh(seconds=10):
    marker, spot = (1, 254, 3), (200, 200, 64, 64)
    with GnomeDesktop() as d:
        window = d.native_window([(0, 0, 4, 4, marker)], (64, 64, 64), 'flipping', flip=list(spot))
        ox, oy = wait_for(lambda: find_blocks(d.screenshot(), marker), 30, interval=0.3, what='window')[:2]
        x, y = ox + spot[0] + spot[2] // 2, oy + spot[1] + spot[3] // 2
        reader = subprocess.Popen([FRESH_BIN, str(x), str(y), str(seconds)], env=dict(d.env, QT_QPA_PLATFORM='xcb'), stdout=subprocess.PIPE,
                                  text=True)
        d.press_dialog_button(QUESTION, 'Share', select_all=True, timeout=60)
        out = reader.communicate(timeout=seconds + 180)[0]
        shown = {int(k): int(us) * 1000 for tag, k, us in window.lines if tag == 'shown'}
    if reader.returncode != 0:
        raise SystemExit('freshness benchmark failed')
    behind = []
    for line in out.splitlines():
        if not line.startswith('seen '):
            continue
        _, at, colour = line.split()
        at, rgb = int(at), int(colour, 16)
        if rgb & 0xff != 77:
            continue  # not the flipping block (a frame before it was shown)
        k = (rgb >> 16) | (rgb >> 8 & 0xff) << 8
        if k not in shown:
            continue
        behind.append(sum(1 for j, t in shown.items() if j > k and t <= at))
    if not behind:
        raise SystemExit('no readings of the flipping block')
    intervals = sorted(shown.items())
    rate = (len(intervals) - 1) / ((intervals[-1][1] - intervals[0][1]) / 1e9)
    behind.sort()
    print('freshness: %d readings over %d s; the compositor showed %.1f frames a second' % (len(behind), seconds,
                                                                                         rate))
    print('  frames behind the newest shown: median %d, 95th percentile %d, max %d; share at most one: %.1f %%'
          % (behind[len(behind) // 2], behind[int(len(behind) * 0.95)], behind[-1],
             100 * sum(1 for b in behind if b <= 1) / len(behind)))
    print('  goal: at most one frame behind (95th percentile): %s'
          % ('met' if behind[int(len(behind) * 0.95)] <= 1 else 'missed'))


def overlay_mapped(watch, width, height, timeout=5):
    """Monotonic time at which a top-level window covering the whole screen
    was mapped, as XWayland reports it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        while watch.pending_events():
            ev = watch.next_event()
            if ev.type == X.MapNotify:
                seen = time.monotonic()
                try:
                    g = ev.window.get_geometry()
                except Exception:
                    continue
                if (g.width, g.height) == (width, height):
                    return seen
        time.sleep(0.0005)
    raise AssertionError('no overlay mapped')


def capture(captures=10):
    for size in SIZES:
        with GnomeDesktop(monitors=(size,)) as d:
            app = d.start_qorvinel()
            d.click(*[(a['extents'][0] + a['extents'][2] // 2, a['extents'][1] + a['extents'][3] // 2)
                      for a in app.accessibles() if a['role'] == 'page tab' and a['name'] == '截图'][0])
            button = control(app, '按钮_截图')
            os.environ['XAUTHORITY'] = d.env.get('XAUTHORITY', '')
            watch = xdisplay.Display(d.display_name)
            watch.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
            watch.sync()
            # The first capture asks the question; the kept permission serves
            # the timed ones.
            d.click(*button)
            d.press_dialog_button(QUESTION, 'Share', select_all=True, timeout=60)
            overlay_mapped(watch, *size, timeout=20)
            times = []
            for i in range(captures + 1):
                # Escape once the capture has surely settled (not timed): at
                # 3840x2160 the software-rendering desktop is slow to finish
                # the frozen screen and the selection window.
                time.sleep(1.5)
                d.key('Escape')
                wait_for(lambda: d.is_viewable(app.main_window), 10, what='capture closed')
                time.sleep(0.5)
                while watch.pending_events():
                    watch.next_event()
                d.move(*button)
                d.button(True)
                # The button acts on its release.
                start = time.monotonic()
                d.button(False)
                times.append((overlay_mapped(watch, *size) - start) * 1000)
            watch.close()
        times = times[1:]
        median = statistics.median(times)
        print('screen %dx%d: click to dimmed overlay mapped, %d captures with the kept permission: '
              'median %.0f ms, min %.0f ms, max %.0f ms' % (size[0], size[1], len(times), median, min(times),
                                                           max(times)))
        print('  goal: <= 300 ms: %s' % ('met' if median <= 300 else 'missed'))


if __name__ == '__main__':
    for what in sys.argv[1:] or ['tick', 'cpu', 'fresh', 'capture']:
        {'tick': tick, 'cpu': cpu, 'fresh': fresh, 'capture': capture}[what]()
