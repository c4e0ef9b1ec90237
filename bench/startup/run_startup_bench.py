#!/usr/bin/python3
"""What a start costs that reads no text. For each build of qorvinel given
(an older one first, say), every round runs each in turn:

- `qorvinel convert` of a 4x4 picture, without a display: its wall time,
  and in a second run its peak resident memory (GNU time's);
- the program started on a private desktop (Xvfb + openbox, a session bus,
  no assistive technology) until its main window is mapped, told by the X
  server's events, not by polling; at that moment the shared libraries it
  has mapped are counted and its resident memory read; the program is then
  ended;
- `qorvinel ocr` of a small picture of one line of text: a first reading,
  whose engine a build may load only then (a build from before the text
  reader has no `ocr`: its column stays empty).

Each figure is the median over the rounds. The last build's engine module,
where it has one beside it, is also opened on its own in a fresh process
(ctypes, as the program opens it, with every symbol bound at once): what the
first reading after a start waits for before the engine starts loading its
language data. Goal: convert and start as they were before the text reader
came in (the conversion was measured at 20.8 MiB and 10 ms then).

usage: /usr/bin/python3 run_startup_bench.py [OLDER/qorvinel ...] build/qorvinel [--rounds N]
Needs Debian's python3-xlib and python3-pil.
"""
import argparse
import os
import re
import select
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'e2e'))
from harness import Desktop  # noqa: E402
from PIL import Image, ImageDraw, ImageFont  # noqa: E402
from Xlib import X, display as xdisplay  # noqa: E402

DEFAULT_BIN = os.path.join(HERE, '..', '..', 'build', 'qorvinel')
FONT = '/usr/share/fonts/truetype/wqy/wqy-microhei.ttc'
MODULE = 'libqorvinel-ocr.so'


def headless_env():
    return {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'XAUTHORITY')}


def timed_run(argv, env):
    """Wall seconds of one run, which must succeed."""
    t0 = time.monotonic()
    r = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.monotonic() - t0
    if r.returncode != 0:
        raise RuntimeError('%s ended with %d: %s' % (' '.join(argv), r.returncode, r.stderr.decode(errors='replace')))
    return wall


def peak_kib(argv, env):
    """Peak resident KiB of one run, as GNU time reports it. (The kernel's
    count for a child of this process would include the pages the child
    had as a copy of Python before it started the program.)"""
    r = subprocess.run(['/usr/bin/time', '-f', '%M', *argv], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, check=True)
    return int(r.stderr.decode().split()[-1])


def mapped_libraries(pid):
    with open('/proc/%d/maps' % pid) as f:
        paths = {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}
    return len({p for p in paths if re.search(r'\.so(\.[0-9.]+)?$', os.path.basename(p))})


def resident_kib(pid):
    with open('/proc/%d/status' % pid) as f:
        return int(re.search(r'^VmRSS:\s+(\d+)', f.read(), re.M).group(1))


class MapWatch:
    """The X server's events that can make a window viewable: every new
    top-level window is watched for its own map, and the root for the
    frames the window manager maps."""

    def __init__(self, display_name):
        self.dpy = xdisplay.Display(display_name)
        self.root = self.dpy.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.net_wm_pid = self.dpy.intern_atom('_NET_WM_PID')
        self.dpy.sync()

    def _main_window(self, pid):
        """The program's window named Qorvinel, once viewable."""
        for w in self.root.query_tree().children:
            for c in [w] + list(w.query_tree().children):
                try:
                    if c.get_wm_name() != 'Qorvinel':
                        continue
                    owner = c.get_full_property(self.net_wm_pid, X.AnyPropertyType)
                    if owner and owner.value[0] == pid and c.get_attributes().map_state == X.IsViewable:
                        return c
                except Exception:  # gone meanwhile
                    continue
        return None

    def wait_mapped(self, pid, timeout=20):
        """Seconds from now (the start) until the window is viewable, as of
        the event that made it so."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            select.select([self.dpy.fileno()], [], [], 0.05)
            mapped = None
            while self.dpy.pending_events():
                ev = self.dpy.next_event()
                if ev.type == X.CreateNotify:
                    try:
                        ev.window.change_attributes(event_mask=X.StructureNotifyMask)
                    except Exception:
                        pass
                elif ev.type == X.MapNotify:
                    mapped = time.monotonic()
            if mapped is not None and self._main_window(pid):
                return mapped
        raise AssertionError('the main window of %d was not mapped' % pid)


def session_bus(d):
    """A session bus on the desktop, as users have (without one Qt's D-Bus
    connection would start a bus of its own), and no accessibility."""
    p = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--print-address=1'], env=d.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                         start_new_session=True)
    d.procs.append(p)
    d.env['DBUS_SESSION_BUS_ADDRESS'] = p.stdout.readline().decode().strip()


def start_to_mapped(d, watch, binary):
    env = dict(d.env)
    t0 = time.monotonic()
    p = subprocess.Popen([binary], env=env, cwd=d.tmp, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         stdin=subprocess.DEVNULL)
    try:
        seconds = watch.wait_mapped(p.pid) - t0
        return seconds, mapped_libraries(p.pid), resident_kib(p.pid)
    finally:
        p.terminate()
        p.wait(10)


def module_open_seconds(module):
    """Opening the module in a fresh process, with every symbol bound."""
    code = ('import ctypes, os, sys, time\n'
            't = time.monotonic(); ctypes.CDLL(sys.argv[1], mode=os.RTLD_NOW | os.RTLD_LOCAL)\n'
            'print(time.monotonic() - t)')
    out = subprocess.run([sys.executable, '-c', code, module], capture_output=True, text=True, check=True)
    return float(out.stdout)


def pictures(folder):
    tiny = os.path.join(folder, 'tiny.bmp')
    Image.new('RGB', (4, 4), (200, 40, 90)).save(tiny)
    line = os.path.join(folder, 'line.png')
    img = Image.new('RGB', (420, 50), (250, 250, 250))
    ImageDraw.Draw(img).text((12, 14), '文件已保存 The file was saved.', font=ImageFont.truetype(FONT, 16),
                             fill=(20, 20, 20))
    img.save(line)
    return tiny, line


def med(values):
    return statistics.median(values)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('binaries', nargs='*')
    ap.add_argument('--rounds', type=int, default=15)
    args = ap.parse_args()
    binaries = [os.path.abspath(b) for b in (args.binaries or [DEFAULT_BIN])]
    figures = {b: {k: [] for k in ('convert_s', 'convert_kib', 'start_s', 'libs', 'start_kib', 'ocr_s')}
               for b in binaries}
    with tempfile.TemporaryDirectory(prefix='qorvinel-startup-') as tmp:
        tiny, line = pictures(tmp)
        out = os.path.join(tmp, 'out.png')
        headless = headless_env()
        headless.pop('TESSDATA_PREFIX', None)
        with Desktop(accessibility=False) as d:
            session_bus(d)
            watch = MapWatch(d.display_name)
            # (A build from before the text reader has no `ocr`.)
            reads = {b: subprocess.run([b, 'ocr', '--help'], env=headless, capture_output=True).returncode == 0
                     for b in binaries}
            for b in binaries:  # untimed: the files in the page cache
                timed_run([b, 'convert', '--to', 'png', tiny, '-o', out], headless)
                start_to_mapped(d, watch, b)
                if reads[b]:
                    timed_run([b, 'ocr', line], headless)
            for _ in range(args.rounds):
                for b in binaries:
                    f = figures[b]
                    convert = [b, 'convert', '--to', 'png', tiny, '-o', out]
                    f['convert_s'].append(timed_run(convert, headless))
                    f['convert_kib'].append(peak_kib(convert, headless))
                    seconds, libs, kib = start_to_mapped(d, watch, b)
                    f['start_s'].append(seconds)
                    f['libs'].append(libs)
                    f['start_kib'].append(kib)
                    if reads[b]:
                        f['ocr_s'].append(timed_run([b, 'ocr', line], headless))
    module = os.path.join(os.path.dirname(binaries[-1]), MODULE)
    opens = [module_open_seconds(module) for _ in range(args.rounds)] if os.path.exists(module) else []

    print('medians of %d rounds' % args.rounds)
    print('%-48s %12s %12s %12s %10s %12s %12s' % ('build', 'convert ms', 'convert MiB', 'start ms', 'libraries',
                                                   'start MiB', 'ocr ms'))
    for b in binaries:
        f = figures[b]
        print('%-48s %12.1f %12.1f %12.1f %10d %12.1f %12s'
              % (b[-48:], med(f['convert_s']) * 1e3, med(f['convert_kib']) / 1024, med(f['start_s']) * 1e3,
                 med(f['libs']), med(f['start_kib']) / 1024,
                 '%.1f' % (med(f['ocr_s']) * 1e3) if f['ocr_s'] else '-'))
        print('%-48s %12s %12s %12s' % ('  (min - max)', '%.1f-%.1f' % (min(f['convert_s']) * 1e3,
                                                                        max(f['convert_s']) * 1e3),
                                        '', '%.1f-%.1f' % (min(f['start_s']) * 1e3, max(f['start_s']) * 1e3)))
    if len(binaries) > 1:
        a, b = figures[binaries[0]], figures[binaries[-1]]
        print('last against first: convert %.2fx time, %.2fx memory; start %.2fx'
              % (med(b['convert_s']) / med(a['convert_s']), med(b['convert_kib']) / med(a['convert_kib']),
                 med(b['start_s']) / med(a['start_s'])))
        readers = [x for x in binaries if figures[x]['ocr_s']]
        if len(readers) > 1:
            first, last = figures[readers[0]]['ocr_s'], figures[readers[-1]]['ocr_s']
            print('qorvinel ocr, last against the first build that reads: %+.1f ms' % ((med(last) - med(first)) * 1e3))
    if opens:
        print('opening %s alone: median %.1f ms (min %.1f, max %.1f)'
              % (module, med(opens) * 1e3, min(opens) * 1e3, max(opens) * 1e3))
    print('goal: convert of a 4x4 picture at 20.8 MiB and 10 ms, start as before the text reader came in')


if __name__ == '__main__':
    main()
