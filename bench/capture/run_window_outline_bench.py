#!/usr/bin/python3
"""Runs bench_window_outline on a private desktop (Xvfb + openbox, from the
end-to-end harness) at 1920x1080 with 50 framed windows of another program
open, stacked 36 pixels apart, and prints its figures next to the goal: the
outline of the window under the pointer at most 1 ms of the program's time
a pointer move (median, the move handled and repainted).

usage: /usr/bin/python3 run_window_outline_bench.py [path/to/bench_window_outline] [moves]
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'e2e'))
from harness import Desktop, wait_for  # noqa: E402

DEFAULT_BIN = os.path.join(HERE, '..', '..', 'build', 'bench', 'capture', 'bench_window_outline')
WINDOWS = 50


def open_windows(n):
    """n framed windows of one other X client, until it is killed."""
    from Xlib import X, Xutil, display
    d = display.Display()
    s = d.screen()
    for i in range(n):
        x, y = 40 + 36 * (i % 20), 40 + 36 * (i % 20) + 5 * (i // 20)
        win = s.root.create_window(x, y, 420, 300, 0, s.root_depth, X.InputOutput, X.CopyFromParent,
                                   background_pixel=(i * 40503) & 0xFFFFFF, event_mask=X.ExposureMask)
        win.set_wm_name('window %d' % i)
        win.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=x, y=y, width=420, height=300)
        win.map()
    d.flush()
    while True:
        d.next_event()


def stacked(d):
    prop = d.dpy.screen().root.get_full_property(d.dpy.intern_atom('_NET_CLIENT_LIST_STACKING'), 0)
    return len(prop.value) if prop else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == '--windows':
        open_windows(int(sys.argv[2]))
        return
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_BIN)
    extra = sys.argv[2:]
    with Desktop(width=1920, height=1080, accessibility=False) as d:
        d._start([sys.executable, os.path.abspath(__file__), '--windows', str(WINDOWS)], 'windows')
        wait_for(lambda: stacked(d) >= WINDOWS, 30, what='%d windows managed' % WINDOWS)
        out = subprocess.run([binary, *extra], env=d.env, capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        sys.stderr.write(out.stdout + out.stderr)
        raise SystemExit('benchmark failed')
    result = None
    for line in out.stdout.splitlines():
        if line.startswith('RESULT '):
            result = {k: float(v) for k, v in (kv.split('=') for kv in line.split()[2:])}
        else:
            print(line)
    print('goal:')
    worst = max(result['jump_ms'], result['step_ms'])
    print('  outline a pointer move with %d windows %.3f ms (goal <= 1 ms: %s)'
          % (result['windows'], worst, 'met' if worst <= 1 else 'missed'))


if __name__ == '__main__':
    main()
