#!/usr/bin/python3
"""Pick mode's share of a processor core at 3840x2160 on X11: the real
qorvinel on a private desktop (Xvfb + openbox, from the end-to-end harness)
over a screen of many colours, pick mode on, the pointer moving 20 times a
second and then at rest, and the processor time of the program and of the
X server counted over a stretch of seconds each. The share is the time of both together over the
wall time: the goal is at most 3 % of one core.

Given several builds of qorvinel (an older one first, say), every round runs
each of them in turn on the same desktop, so that other work on the machine
weighs on all alike; each figure is the median over the rounds.

Every round also runs a stand-in: a window of the main window's size and
place that does nothing but what pick mode's title must do, read the pointer
and show it in its title twenty times a second. The window manager redraws a
title bar for each new title, and that drawing is the X server's. What the
X server spends for the stand-in is spent for any program whose title
follows the pointer on this desktop: a floor under the program's figure.
The stand-in is a Python program, so only its X server share is a floor.
Needs Debian's python3-xlib and python3-pil.

usage: /usr/bin/python3 run_picker_cpu.py [qorvinel ...] [--rounds N] [--seconds S]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'e2e'))
from harness import Desktop, wait_for  # noqa: E402
from Xlib import X, Xatom, display as xdisplay  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

DEFAULT_BIN = os.path.join(HERE, '..', '..', 'build', 'qorvinel')
SIZE = (3840, 2160)
GOAL = 0.03


def cpu_seconds(pid):
    """Processor time of all the process's threads, to the nanosecond: the
    scheduler's own count, not the clock-tick samples of /proc/PID/stat,
    which at a share of 2 % over 20 s are off by a tenth."""
    total = 0
    for task in os.listdir('/proc/%d/task' % pid):
        try:
            with open('/proc/%d/task/%s/schedstat' % (pid, task)) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total / 1e9


def tiles(size, step=96):
    """Squares of changing colours, so that the colour, its texts and the
    swatch change as the pointer goes, as they would over a photograph."""
    w, h = size
    out = []
    for y in range(0, h, step):
        for x in range(0, w, step):
            i = x // step * 7 + y // step * 13
            out.append((x, y, step, step, ((i * 37) % 256, (i * 91) % 256, (i * 53) % 256)))
    return out


def move_pointer(d, x, y):
    xtest.fake_input(d.dpy, X.MotionNotify, x=x, y=y)
    d.dpy.sync()


def title_window(geometry):
    """The stand-in (run as a process of its own): a plain window whose
    title shows the pointer's position, asked every 50 ms, set the way Qt
    sets a title (both the UTF-8 and the old name) whenever it changes."""
    dpy = xdisplay.Display()
    root = dpy.screen().root
    x, y, w, h = geometry
    win = root.create_window(x, y, w, h, 0, X.CopyFromParent, X.InputOutput, X.CopyFromParent,
                             background_pixel=dpy.screen().white_pixel)
    net_name, utf8 = dpy.intern_atom('_NET_WM_NAME'), dpy.intern_atom('UTF8_STRING')
    win.set_wm_name('title-stand-in')
    win.map()
    dpy.sync()
    shown = None
    due = time.monotonic()
    while True:
        p = root.query_pointer()
        title = 'X:%d Y:%d' % (p.root_x, p.root_y)
        if title != shown:
            win.change_property(net_name, utf8, 8, title.encode())
            win.change_property(Xatom.WM_NAME, Xatom.STRING, 8, title.encode())
            dpy.flush()
            shown = title
        due += 0.05
        time.sleep(max(0.0, due - time.monotonic()))


def run_moves(d, pids, seconds):
    """The pointer moving 20 times a second, then at rest: for each, the
    processor share of each of `pids` over the wall time."""
    # Away from the window's corners, where it would keep dodging.
    cx, cy, r = SIZE[0] // 2, SIZE[1] // 2, 600
    out = []
    for moving in (True, False):
        step = 0
        before = [cpu_seconds(p) for p in pids]
        start = time.monotonic()
        while time.monotonic() - start < seconds:
            step += 1
            if moving or step == 1:
                move_pointer(d, cx + (step * 37) % (2 * r) - r, cy + (step * 23) % r - r // 2)
            time.sleep(0.05)
        wall = time.monotonic() - start
        after = [cpu_seconds(p) for p in pids]
        out.append(tuple((a - b) / wall for a, b in zip(after, before)))
    return out


def measure(d, binary, seconds):
    """Shares of the program and of the X server, and the main window's
    client area in pick mode."""
    app = d.start_qorvinel(binary=binary)
    try:
        # Handed to the running program, as the desktop's shortcut would:
        # no screen reader needed, which would cost time of its own.
        subprocess.run([binary, 'pick'], env=d.env, check=True, timeout=30, capture_output=True)
        wait_for(lambda: d.window_name(app.main_window).startswith('X:'), 10, what='pick mode')
        geometry = d.geometry(app.main_window)
        return run_moves(d, [app.proc.pid, d.procs[0].pid], seconds), geometry
    finally:
        app.proc.terminate()
        app.wait_exit(10)


def measure_stand_in(d, geometry, seconds):
    p = subprocess.Popen([sys.executable, os.path.abspath(__file__), '--title-window', json.dumps(geometry)],
                         env=d.env, stdin=subprocess.DEVNULL)
    try:
        wait_for(lambda: d.find_windows(name='X:[0-9]+ Y:[0-9]+'), 10, what='stand-in')
        return run_moves(d, [p.pid, d.procs[0].pid], seconds)
    finally:
        p.terminate()
        p.wait(10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('binaries', nargs='*', default=[DEFAULT_BIN])
    parser.add_argument('--rounds', type=int, default=5)
    parser.add_argument('--seconds', type=float, default=20)
    parser.add_argument('--title-window', help=argparse.SUPPRESS)
    a = parser.parse_args()
    if a.title_window:
        title_window(json.loads(a.title_window))
        return
    binaries = [os.path.abspath(b) for b in a.binaries]
    shares = {b: [] for b in binaries}
    stand_in = []
    with Desktop(width=SIZE[0], height=SIZE[1], accessibility=False) as d:
        d.colour_window(tiles(SIZE))
        for _ in range(a.rounds):
            for b in binaries:
                figures, geometry = measure(d, b, a.seconds)
                shares[b].append(figures)
            stand_in.append(measure_stand_in(d, geometry, a.seconds))
    print('pick mode at %dx%d, %d rounds of %.0f s with the pointer moving 20 times a second, then %.0f s'
          ' with it at rest' % (SIZE[0], SIZE[1], a.rounds, a.seconds, a.seconds))
    for b in binaries:
        print('  %s' % b)
        for i, what in enumerate(('pointer moving', 'pointer at rest')):
            rounds = [s[i] for s in shares[b]]
            program = statistics.median(p for p, _ in rounds)
            server = statistics.median(x for _, x in rounds)
            both = statistics.median(p + x for p, x in rounds)
            print('    %-16s program %.2f %%, X server %.2f %%, together %.2f %% of a core (goal <= %.0f %%: %s)'
                  % (what, program * 100, server * 100, both * 100, GOAL * 100, 'met' if both <= GOAL else 'missed'))
            print('    %-16s rounds, together: %s %%' % ('', ', '.join('%.2f' % ((p + x) * 100) for p, x in rounds)))
    print('  stand-in: a window of the same size whose title alone follows the pointer')
    for i, what in enumerate(('pointer moving', 'pointer at rest')):
        rounds = [s[i] for s in stand_in]
        print('    %-16s X server %.2f %% of a core (rounds: %s %%); the stand-in itself %.2f %%'
              % (what, statistics.median(x for _, x in rounds) * 100, ', '.join('%.2f' % (x * 100) for _, x in rounds),
                 statistics.median(p for p, _ in rounds) * 100))

if __name__ == '__main__':
    main()
