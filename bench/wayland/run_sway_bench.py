#!/usr/bin/python3
"""Pick mode on a headless sway desktop at 1920x1080 (the end-to-end tests'
desktop, tests/e2e/desktop_sway.py), where the portal gives no pointer
position and pick mode reads a still picture from the Screenshot portal:

  freeze  the real program: the release of the click on 开始取色 (the
          virtual pointer's button) to the still picture's full-screen window
          mapped, as XWayland reports it, 10 times after one untimed start;
          each pick mode ended with Alt+A; goal: median <= 300 ms. (The
          Screenshot portal has no restore token: every start asks it anew,
          without a question once the screenshot permission is kept.)
  tick    bench_picker_tick (the program's own tick, timed inside) over the
          still picture, against a tick that reads the whole picture;
          goal: median <= 1 ms.

usage: /usr/bin/python3 run_sway_bench.py [freeze|tick ...]
       (QORVINEL_BIN, BENCH_PICKER_TICK and QORV_VIRTUAL_INPUT override the
       build's binaries)
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(HERE, '..', '..', 'build')
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'e2e'))
os.environ.setdefault('QORVINEL_BIN', os.path.join(BUILD, 'qorvinel'))
os.environ.setdefault('QORV_VIRTUAL_INPUT', os.path.join(BUILD, 'tests', 'e2e', 'qorv-virtual-input'))
from Xlib import X  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402

from desktop_sway import SwayDesktop  # noqa: E402
from harness import wait_for  # noqa: E402
from run_wayland_bench import control, overlay_mapped  # noqa: E402

SIZE = (1920, 1080)
TICK_BIN = os.environ.get('BENCH_PICKER_TICK', os.path.join(BUILD, 'bench', 'picker', 'bench_picker_tick'))


def freeze(starts=10):
    with SwayDesktop(monitors=(SIZE,)) as d:
        app = d.start_qorvinel()
        watch = xdisplay.Display(d.display_name)
        watch.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        watch.sync()
        def centred():
            x, y, w, h = d.frame_geometry(app.main_window)
            return abs(x + w / 2 - SIZE[0] / 2) <= 1 and abs(y + h / 2 - SIZE[1] / 2) <= 1

        times = []
        for i in range(starts + 1):
            wait_for(centred, 10, what='main window centred')
            button = control(app, '按钮_开始')
            d.move(*button)
            while watch.pending_events():
                watch.next_event()
            d.button(True)
            # The button acts on its release.
            start = time.monotonic()
            d.button(False)
            mapped = overlay_mapped(watch, *SIZE, timeout=20)
            if i:  # the first start is not timed: the portal's first answer
                times.append((mapped - start) * 1000)
            wait_for(lambda: app.control('按钮_开始')['name'] == 'ALT+A键确认', 10, what='pick mode')
            d.key('alt+a')
            wait_for(lambda: app.control('按钮_开始')['name'] == '开始取色', 10, what='pick mode ended')
        watch.close()
    median = statistics.median(times)
    print('screen %dx%d: click to the still picture mapped, %d starts: median %.0f ms, min %.0f ms, max %.0f ms'
          % (SIZE[0], SIZE[1], len(times), median, min(times), max(times)))
    print('  goal: <= 300 ms: %s' % ('met' if median <= 300 else 'missed'))


def tick():
    with SwayDesktop(monitors=(SIZE,)) as d:
        r = d.run([TICK_BIN, '10', '2000'], env=dict(d.env, QT_QPA_PLATFORM='xcb'), text=True, timeout=1800)
    out = r.stdout + r.stderr
    if r.returncode != 0:
        sys.stderr.write(out)
        raise SystemExit('tick benchmark failed')
    print('\n'.join(line for line in r.stdout.splitlines() if not line.startswith('RESULT')))
    result = [line for line in r.stdout.splitlines() if line.startswith('RESULT')][0]
    median = float(result.split('clipped_median_ms=')[1].split()[0])
    print('  goal: tick median <= 1 ms: %.3f ms, %s' % (median, 'met' if median <= 1 else 'missed'))


if __name__ == '__main__':
    for what in sys.argv[1:] or ['freeze', 'tick']:
        {'freeze': freeze, 'tick': tick}[what]()
