#!/usr/bin/python3
"""Runs bench_picker_tick on a private desktop (Xvfb + openbox, from the
end-to-end harness) at 1920x1080 and at 3840x2160, prints the figures of each,
then how the two sizes compare. Needs Debian's python3-xlib and python3-pil.

usage: /usr/bin/python3 run_picker_bench.py [path/to/bench_picker_tick]
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'e2e'))
from harness import Desktop  # noqa: E402

DEFAULT_BIN = os.path.join(HERE, '..', '..', 'build', 'bench', 'picker', 'bench_picker_tick')
SIZES = [(1920, 1080), (3840, 2160)]


def run(binary, width, height):
    with Desktop(width=width, height=height, accessibility=False) as d:
        out = subprocess.run([binary], env=d.env, capture_output=True, text=True, timeout=1800)
    sys.stdout.write(out.stdout)
    if out.returncode != 0:
        sys.stderr.write(out.stderr)
        raise SystemExit('benchmark failed at %dx%d' % (width, height))
    for line in out.stdout.splitlines():
        if line.startswith('RESULT '):
            return dict(kv.split('=') for kv in line.split()[2:])
    raise SystemExit('no result at %dx%d' % (width, height))


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_BIN)
    results = [run(binary, w, h) for w, h in SIZES]
    small, large = (float(r['clipped_median_ms']) for r in results)
    print('4K / 1080p clipped median: %.2f x' % (large / small))


if __name__ == '__main__':
    main()
