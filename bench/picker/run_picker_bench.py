#!/usr/bin/python3
"""Runs bench_picker_tick on two private desktops (Xvfb + openbox, from the
end-to-end harness), one at 1920x1080 and one at 3840x2160, and prints for
each size the median and 95th percentile of a tick, clipped and whole-screen,
and the resident memory over 10,000 ticks; then how the two sizes compare.

The two sizes take turns in short segments, so that other work on the machine
weighs on both alike; each figure is the median over the segments.
Needs Debian's python3-xlib and python3-pil.

usage: /usr/bin/python3 run_picker_bench.py [path/to/bench_picker_tick] [segments]
"""
import contextlib
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'e2e'))
from harness import Desktop  # noqa: E402

DEFAULT_BIN = os.path.join(HERE, '..', '..', 'build', 'bench', 'picker', 'bench_picker_tick')
SIZES = [(1920, 1080), (3840, 2160)]


def run(binary, desktop, rounds, memory_ticks):
    out = subprocess.run([binary, str(rounds), str(memory_ticks)], env=desktop.env, capture_output=True,
                         text=True, timeout=1800)
    if out.returncode != 0:
        sys.stderr.write(out.stdout + out.stderr)
        raise SystemExit('benchmark failed on %dx%d' % (desktop.width, desktop.height))
    for line in out.stdout.splitlines():
        if line.startswith('RESULT '):
            return out.stdout, {k: float(v) for k, v in (kv.split('=') for kv in line.split()[2:])}
    raise SystemExit('no result on %dx%d' % (desktop.width, desktop.height))


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_BIN)
    segments = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    keys = ('clipped_median_ms', 'clipped_p95_ms', 'whole_median_ms', 'whole_p95_ms')
    figures = {size: {k: [] for k in keys} for size in SIZES}
    with contextlib.ExitStack() as stack:
        desktops = {(w, h): stack.enter_context(Desktop(width=w, height=h, accessibility=False))
                    for w, h in SIZES}
        for _ in range(segments):
            for size in SIZES:
                _, result = run(binary, desktops[size], 2, 0)
                for k in keys:
                    figures[size][k].append(result[k])
        memory = {}
        for size in SIZES:
            text, result = run(binary, desktops[size], 1, 10000)
            memory[size] = [line for line in text.splitlines() if 'resident memory' in line][0].strip()

    medians = {}
    for (w, h) in SIZES:
        f = {k: statistics.median(v) for k, v in figures[(w, h)].items()}
        medians[(w, h)] = f
        print('screen %dx%d (%d segments, 400 clipped and 40 whole-screen ticks each)' % (w, h, segments))
        print('  tick, clipped grab:   median %.3f ms, p95 %.3f ms' % (f['clipped_median_ms'], f['clipped_p95_ms']))
        print('  tick, whole screen:   median %.3f ms, p95 %.3f ms' % (f['whole_median_ms'], f['whole_p95_ms']))
        print('  whole / clipped median: %.1f x' % (f['whole_median_ms'] / f['clipped_median_ms']))
        print('  segment medians, clipped: %s ms' % ', '.join('%.3f' % v for v in figures[(w, h)]['clipped_median_ms']))
        print('  ' + memory[(w, h)])
    small, large = (medians[size]['clipped_median_ms'] for size in SIZES)
    print('4K / 1080p clipped median: %.2f x' % (large / small))


if __name__ == '__main__':
    main()
