#!/usr/bin/python3
"""Runs bench_capture on two private desktops (Xvfb + openbox, from the
end-to-end harness), one at 1920x1080 and one at 3840x2160, in one run, and
prints its figures for each next to the goals: click to the dimmed overlay's
first paint on the screen at most 150 ms at 4K and 130 ms at 1080p (the
100 ms wait included), one pointer move of a whole-screen drag at most 2 ms
at 4K, one frame of the magnifier before the press at most 1 ms at 4K, a
pointer move while an arrow is drawn over 50 marks at most 4 ms and one while
a 1000x1000 mosaic or blur is drawn at most 30 ms at 4K, and no more than
2 MiB of growth from 1 to 50 captures.

With --base, an older build's bench_capture runs on the same desktops, its
runs taking turns with this one's, so that other work on the machine weighs
on both alike: each figure is then the median over the rounds, before and
after. A build from before a figure was measured prints none for it.

usage: /usr/bin/python3 run_capture_bench.py [path/to/bench_capture] [captures moves memory-captures]
                                             [--base path/to/older/bench_capture] [--rounds N]
"""
import argparse
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'e2e'))
from harness import Desktop  # noqa: E402

DEFAULT_BIN = os.path.join(HERE, '..', '..', 'build', 'bench', 'capture', 'bench_capture')
SIZES = [(1920, 1080), (3840, 2160)]
# (key, what, unit format, goal at 1080p, goal at 4K)
ROWS = [
    ('mapped_ms', 'click to overlay mapped', '%.1f ms', None, None),
    ('painted_ms', 'click to first paint begun', '%.1f ms', None, None),
    ('shown_ms', 'click to first paint on the screen', '%.1f ms', 130, 150),
    ('move_ms', 'one pointer move, whole-screen drag', '%.2f ms', None, 2),
    ('magnifier_ms', 'one magnifier frame before the press', '%.3f ms', None, 1),
    ('arrow_ms', 'a move drawing an arrow over 50 marks', '%.2f ms', None, 4),
    ('mosaic_ms', 'a move growing a 1000x1000 mosaic', '%.2f ms', None, 30),
    ('blur_ms', 'a move growing a 1000x1000 blur', '%.2f ms', None, 30),
]


def run(binary, desktop, extra):
    out = subprocess.run([binary, *extra], env=desktop.env, capture_output=True, text=True, timeout=1800)
    if out.returncode != 0:
        sys.stderr.write(out.stdout + out.stderr)
        raise SystemExit('%s failed at %dx%d' % (binary, desktop.width, desktop.height))
    result = None
    for line in out.stdout.splitlines():
        if line.startswith('RESULT '):
            result = {k: float(v) for k, v in (kv.split('=') for kv in line.split()[2:])}
    if result is None:
        raise SystemExit('%s printed no result' % binary)
    return out.stdout, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('binary', nargs='?', default=DEFAULT_BIN)
    parser.add_argument('extra', nargs='*', help='captures moves memory-captures')
    parser.add_argument('--base', help="an older build's bench_capture, for before/after figures")
    parser.add_argument('--rounds', type=int, default=1)
    a = parser.parse_args()
    builds = [('after', os.path.abspath(a.binary))]
    if a.base:
        builds.insert(0, ('before', os.path.abspath(a.base)))
    results = {}
    for w, h in SIZES:
        with Desktop(width=w, height=h, accessibility=False) as d:
            for _ in range(a.rounds):
                for name, binary in builds:
                    text, r = run(binary, d, a.extra)
                    results.setdefault((name, (w, h)), []).append(r)
                    if len(builds) == 1 and a.rounds == 1:
                        print('\n'.join(line for line in text.splitlines() if not line.startswith('RESULT')))

    def median(name, size, key):
        values = [r[key] for r in results[(name, size)] if key in r]
        return statistics.median(values) if values else None

    print('medians over %d round(s), each of several captures%s' % (a.rounds, ' (before: %s)' % a.base if a.base else ''))
    for key, what, fmt, goal_hd, goal_uhd in ROWS:
        for size, goal in zip(SIZES, (goal_hd, goal_uhd)):
            cells = []
            for name, _ in builds:
                v = median(name, size, key)
                cells.append('%s %s' % (name, fmt % v if v is not None else '-'))
            after = median('after', size, key)
            verdict = ''
            if goal is not None and after is not None:
                verdict = '  (goal <= %s ms: %s)' % (goal, 'met' if after <= goal else 'missed')
            print('  %dx%d %-40s %s%s' % (size[0], size[1], what, ', '.join(cells), verdict))
    for size in SIZES:
        for name, _ in builds:
            rs = results[(name, size)]
            growth = statistics.median((r['rssN_kib'] - r['rss1_kib']) / 1024 for r in rs)
            print('  %dx%d memory growth (%s) %.2f MiB (goal <= 2 MiB: %s)'
                  % (size[0], size[1], name, growth, 'met' if growth <= 2 else 'missed'))


if __name__ == '__main__':
    main()
