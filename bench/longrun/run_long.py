#!/usr/bin/python3
"""A long day at the desk, measured: the real program on a 3840x2160
virtual desktop (Xvfb + openbox, or headless GNOME Shell through the desktop
portal), first in pick mode for a long stretch with the pointer wandering,
then through many captures in a row (open, drag, Esc). At the start, the
middle and the end of each stretch it prints the program's resident memory,
its open file descriptors (those that map PipeWire buffers counted apart:
memfd and DMA-BUF), its X resources as the X server counts them (the
X-Resource extension: windows, pixmaps, GCs, ... and pixmap bytes), and on
GNOME the PipeWire daemon's resident memory. Flat figures are the goal;
nothing is asserted.

usage: /usr/bin/python3 bench/longrun/run_long.py [--desktop x11|gnome] [--pick-seconds 3600]
           [--captures 500] [--binary build/qorvinel]
(--pick-seconds 0 or --captures 0 leaves that stretch out.)
"""
import argparse
import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..')
sys.path.insert(0, os.path.join(ROOT, 'tests', 'e2e'))
from harness import Desktop, wait_for  # noqa: E402
from test_capture import RELEASED, Capture  # noqa: E402

SIZE = (3840, 2160)
# Points away from the main window and the selection, dimmed while a capture is open.
DIMMED_AT = ((10, 10), (405, 405), (1500, 900), (3000, 1800))


def resident_kib(pid):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0


def descriptors(pid):
    """All open descriptors, and those that map shared buffers."""
    names = []
    for fd in os.listdir('/proc/%d/fd' % pid):
        try:
            names.append(os.readlink('/proc/%d/fd/%s' % (pid, fd)))
        except OSError:
            continue
    buffers = sum(1 for n in names if n.startswith('/memfd:') or 'dmabuf' in n)
    return len(names), buffers


def x_resources(d, pid):
    """The X server's count of the program's resources by type, and the
    bytes of its pixmaps (X-Resource extension)."""
    dpy = d.dpy
    ids = dpy.res_query_client_ids([{'client': 0, 'mask': 2}])  # 2: the client's process id
    base = next((i.spec.client for i in ids.ids if i.value and i.value[0] == pid), None)
    if base is None:
        return {}
    counts = {dpy.get_atom_name(r.resource_type): r.count for r in dpy.res_query_client_resources(base).types}
    counts['pixmap bytes'] = dpy.res_query_client_pixmap_bytes(base).bytes
    return counts


def pipewire_kib(d):
    out = subprocess.run(['pgrep', '-x', 'pipewire'], capture_output=True, text=True).stdout.split()
    pids = [int(p) for p in out if ('XDG_RUNTIME_DIR=%s' % d.tmp).encode() in open('/proc/%s/environ' % p, 'rb').read()]
    return resident_kib(pids[0]) if pids else None


def sample(label, d, app):
    pid = app.proc.pid
    fds, buffers = descriptors(pid)
    res = x_resources(d, pid)
    row = {'rss KiB': resident_kib(pid), 'fds': fds, 'buffer fds': buffers}
    row.update({k: v for k, v in sorted(res.items()) if v})
    if getattr(d, 'bus', None) is not None:
        row['pipewire rss KiB'] = pipewire_kib(d)
    print('%-22s %s' % (label, ', '.join('%s %s' % (k, v) for k, v in row.items())), flush=True)
    return row


def desktop(kind):
    if kind == 'gnome':
        from desktop_gnome import GnomeDesktop
        return GnomeDesktop(monitors=(SIZE,))
    return Desktop(width=SIZE[0], height=SIZE[1])


def pick_for(seconds, d, cap, answer):
    """Pick mode on, the pointer wandering over the screen, off again."""
    import test_picker as x11
    p = x11.PickerDesktop(cap.test)
    p.d, p.app, p.win = d, cap.app, cap.app.main_window
    tab = [a for a in cap.app.accessibles() if a['role'] == 'page tab' and a['name'] == '取色'][0]
    cap.click_middle(tab['extents'])
    cap.app.wait_control_showing('按钮_开始')
    p.click_control('按钮_开始')
    if answer:
        d.press_dialog_button('xdg-desktop-portal-gnome', 'Share', select_all=True)
    wait_for(lambda: p.caption() == 'ALT+A键确认', 30, what='pick mode')
    start = time.monotonic()
    sample('pick start', d, cap.app)
    middle_done = False
    step = 0
    while time.monotonic() - start < seconds:
        step += 1
        d.move(100 + (step * 373) % (SIZE[0] - 200), 300 + (step * 211) % (SIZE[1] - 400))
        time.sleep(0.5)
        if not middle_done and time.monotonic() - start >= seconds / 2:
            sample('pick middle', d, cap.app)
            middle_done = True
    sample('pick end', d, cap.app)
    d.key('alt+a')
    wait_for(lambda: p.caption() == '开始取色', 30, what='pick mode ended')
    tab = [a for a in cap.app.accessibles() if a['role'] == 'page tab' and a['name'] == '截图'][0]
    cap.click_middle(tab['extents'])
    cap.app.wait_control_showing('按钮_截图')


def captures(count, d, cap, gnome, ask):
    if gnome and not ask:
        cap.screen = d.screenshot()  # what the dimmed screen is compared with
    for i in range(1, count + 1):
        if ask and i == 1:
            cap.open_asked('long-run')  # the desktop asks once
        else:
            cap.open()
        if gnome:
            # The X server has the windows mapped before the compositor
            # shows them; until it does, a press goes to what it still shows.
            wait_for(lambda: cap.dimmed_as(d.screenshot(), (0, 0, 0, 0), 2, outside=DIMMED_AT), 60,
                     what='the dimmed screen shown')
        cap.drag((900, 700), (300 + i % 50, 200 + i % 30), steps=4)
        # Generous waits: a benchmark on a busy machine is slow, not wrong.
        wait_for(lambda: RELEASED in cap.app.texts(), 60, what='the release message')
        # Return goes to the window with the keyboard, which is the message
        # only once the window manager has given it.
        wait_for(lambda: d.active_window() not in (cap.overlay, cap.frozen, None), 60,
                 what='the release message focused')
        d.key('Return')
        wait_for(lambda: RELEASED not in cap.app.texts(), 60, what='the release message closed')
        d.key('Escape')
        cap.wait_closed()
        if i == 1:
            sample('capture 1', d, cap.app)
        elif i == count // 2:
            sample('capture %d' % i, d, cap.app)
    sample('capture %d' % count, d, cap.app)


def main():
    args = argparse.ArgumentParser()
    args.add_argument('--desktop', choices=('x11', 'gnome'), default='x11')
    args.add_argument('--pick-seconds', type=float, default=3600)
    args.add_argument('--captures', type=int, default=500)
    args.add_argument('--binary', default=os.path.join(ROOT, 'build', 'qorvinel'))
    a = args.parse_args()
    os.environ['QORVINEL_BIN'] = os.path.abspath(a.binary)
    with desktop(a.desktop) as d:
        if a.desktop == 'gnome':
            from test_wayland_capture import WaylandCapture
            cap = WaylandCapture(unittest.TestCase(), d)
        else:
            cap = Capture(unittest.TestCase(), d)
        sample('started', d, cap.app)
        # Either stretch may be left out (0), to run the two side by side.
        if a.pick_seconds > 0:
            pick_for(a.pick_seconds, d, cap, answer=a.desktop == 'gnome')
        if a.captures > 0:
            gnome = a.desktop == 'gnome'
            captures(a.captures, d, cap, gnome, ask=gnome and a.pick_seconds <= 0)


if __name__ == '__main__':
    main()
