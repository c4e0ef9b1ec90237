#!/usr/bin/python3
"""Runs bench_capture on two private desktops (Xvfb + openbox, from the
end-to-end harness), one at 1920x1080 and one at 3840x2160, in one run, and
prints its figures for each next to the goals: click to dimmed overlay
mapped at most 150 ms at 4K (the 100 ms wait included), one pointer move at
most 4 ms at 1080p, one frame of the magnifier before the press at most 1 ms
at 4K, a pointer move while an arrow is drawn over 50 marks at most 4 ms and
one while a 1000x1000 mosaic or blur is drawn at most 30 ms at 4K, and no
more than 2 MiB of growth from 1 to 50 captures. Give an older
build's bench_capture to compare the overlay's first paint (a build from
before the magnifier prints no magnifier figure).

usage: /usr/bin/python3 run_capture_bench.py [path/to/bench_capture] [captures moves memory-captures]
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'e2e'))
from harness import Desktop  # noqa: E402

DEFAULT_BIN = os.path.join(HERE, '..', '..', 'build', 'bench', 'capture', 'bench_capture')
SIZES = [(1920, 1080), (3840, 2160)]


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_BIN)
    extra = sys.argv[2:]
    results = {}
    for w, h in SIZES:
        with Desktop(width=w, height=h, accessibility=False) as d:
            out = subprocess.run([binary, *extra], env=d.env, capture_output=True, text=True, timeout=1800)
        if out.returncode != 0:
            sys.stderr.write(out.stdout + out.stderr)
            raise SystemExit('benchmark failed at %dx%d' % (w, h))
        for line in out.stdout.splitlines():
            if line.startswith('RESULT '):
                results[(w, h)] = {k: float(v) for k, v in (kv.split('=') for kv in line.split()[2:])}
            else:
                print(line)
    hd, uhd = results[SIZES[0]], results[SIZES[1]]
    print('goals:')
    print('  4K click to overlay mapped %.1f ms (goal <= 150 ms: %s)'
          % (uhd['mapped_ms'], 'met' if uhd['mapped_ms'] <= 150 else 'missed'))
    print('  1080p pointer move %.2f ms (goal <= 4 ms: %s)'
          % (hd['move_ms'], 'met' if hd['move_ms'] <= 4 else 'missed'))
    if 'magnifier_ms' in uhd:
        print('  4K magnifier frame %.3f ms (goal <= 1 ms: %s)'
              % (uhd['magnifier_ms'], 'met' if uhd['magnifier_ms'] <= 1 else 'missed'))
    if 'arrow_ms' in uhd:
        print('  4K drawing an arrow over 50 marks %.2f ms a move (goal <= 4 ms: %s)'
              % (uhd['arrow_ms'], 'met' if uhd['arrow_ms'] <= 4 else 'missed'))
        for what in ('mosaic', 'blur'):
            print('  4K %s of 1000x1000 %.2f ms a move (goal <= 30 ms: %s)'
                  % (what, uhd[what + '_ms'], 'met' if uhd[what + '_ms'] <= 30 else 'missed'))
    for size, r in results.items():
        print('  %dx%d first paint of the overlay %.1f ms after the click' % (size[0], size[1], r['painted_ms']))
    for size, r in results.items():
        growth = (r['rssN_kib'] - r['rss1_kib']) / 1024
        print('  %dx%d memory growth %.2f MiB (goal <= 2 MiB: %s)'
              % (size[0], size[1], growth, 'met' if growth <= 2 else 'missed'))


if __name__ == '__main__':
    main()
