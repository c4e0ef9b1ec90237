#!/usr/bin/python3
"""A long day at the desk, measured: the real program on a 3840x2160
virtual desktop (Xvfb + openbox, or headless GNOME Shell through the desktop
portal), first in pick mode for a long stretch with the pointer wandering,
then through many captures in a row (open, drag, Esc). At the start, the
middle and the end of each stretch it prints the program's resident memory,
its open file descriptors (those that map PipeWire buffers counted apart:
memfd and DMA-BUF), its X resources as the X server counts them (the
X-Resource extension: windows, pixmaps, GCs, ... and pixmap bytes), and on
GNOME the resident memory of the PipeWire daemon and of the compositor.
Flat figures are the goal; nothing is asserted.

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

from Xlib.ext import xinput
from Xlib.ext.ge import GenericEventCode

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..')
sys.path.insert(0, os.path.join(ROOT, 'tests', 'e2e'))
from harness import Desktop, wait_for, watch_for_stall  # noqa: E402
from test_capture import RELEASED, Capture  # noqa: E402

SIZE = (3840, 2160)
PROGRESS_EVERY = 25  # captures between two lines of progress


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


def x_resources(d, window):
    """The X server's count of the program's resources by type, and the
    bytes of its pixmaps (X-Resource extension). Any of a client's
    resources names the client: here its main window."""
    dpy = d.dpy
    counts = {dpy.get_atom_name(r.resource_type): r.count for r in dpy.res_query_client_resources(window).types}
    counts['pixmap bytes'] = dpy.res_query_client_pixmap_bytes(window).bytes
    return counts


def session_kib(d, name):
    """Resident memory of the session's own process of that name."""
    out = subprocess.run(['pgrep', '-x', name], capture_output=True, text=True).stdout.split()
    pids = [int(p) for p in out if ('XDG_RUNTIME_DIR=%s' % d.tmp).encode() in open('/proc/%s/environ' % p, 'rb').read()]
    return resident_kib(pids[0]) if pids else None


def sample(label, d, app):
    pid = app.proc.pid
    fds, buffers = descriptors(pid)
    res = x_resources(d, app.main_window)
    row = {'rss KiB': resident_kib(pid), 'fds': fds, 'buffer fds': buffers}
    row.update({k: v for k, v in sorted(res.items()) if v})
    if getattr(d, 'bus', None) is not None:
        row['pipewire rss KiB'] = session_kib(d, 'pipewire')
        row['gnome-shell rss KiB'] = session_kib(d, 'gnome-shell')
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


def pointer_reaches(d, window, at, timeout=60):
    """Waits until the pointer's moves reach the X window. The X server has
    a window mapped before the compositor shows it; until it does, a press
    goes to what the compositor still shows. (A screenshot would show it
    too, but a 4K screenshot per capture made GNOME Shell itself grow by
    some 17 MiB a capture until it died near capture 400.)"""
    # The window's native children get the events where they lie.
    windows, todo = [], [d.dpy.create_resource_object('window', window)]
    while todo:
        w = todo.pop()
        windows.append(w)
        todo.extend(w.query_tree().children)
    # Through the X input extension: the program takes its pointer events
    # that way, and the X server then leaves out the core events others ask for.
    for w in windows:
        w.xinput_select_events([(xinput.AllMasterDevices, xinput.MotionMask | xinput.EnterMask)])
    ids = {w.id for w in windows}
    d.dpy.sync()
    deadline = time.monotonic() + timeout
    step = 0
    try:
        while time.monotonic() < deadline:
            step ^= 1  # a pointer that stays put makes no event
            d.move(at[0] + step, at[1])
            d.dpy.sync()
            while d.dpy.pending_events():
                e = d.dpy.next_event()
                if e.type == GenericEventCode and e.evtype in (xinput.Motion, xinput.Enter) and e.data.event.id in ids:
                    return
        raise AssertionError('timed out waiting for the pointer over the capture')
    finally:
        for w in windows:
            w.xinput_select_events([(xinput.AllMasterDevices, 0)])
        d.dpy.sync()


def until(state, act, what, every=10, timeout=60):
    """Acts until the state comes, again every `every` seconds; returns how
    many times it acted again. The compositor hands the pointer and the
    keyboard to a window some time after the X server has it mapped; a press
    or key sent in between goes elsewhere, and nobody would press so soon.
    What is measured here is memory, so such an input is sent again and
    counted, not taken for a fault."""
    deadline = time.monotonic() + timeout
    for n in range(timeout // every + 1):
        act()
        try:
            wait_for(state, min(every, max(0.1, deadline - time.monotonic())), what=what)
            return n
        except AssertionError:
            if time.monotonic() >= deadline:
                raise
    raise AssertionError('timed out waiting for %s' % what)


def captures(count, d, cap, gnome, ask):
    start = time.monotonic()
    again = 0
    for i in range(1, count + 1):
        if ask and i == 1:
            cap.open_asked('long-run')  # the desktop asks once
        else:
            cap.open()
        if gnome:
            pointer_reaches(d, cap.overlay, (900, 700))
        # Generous waits: a benchmark on a busy machine is slow, not wrong.
        again += until(lambda: RELEASED in cap.app.texts(),
                       lambda: cap.drag((900, 700), (300 + i % 50, 200 + i % 30), steps=4), 'the release message')
        again += until(lambda: RELEASED not in cap.app.texts(), lambda: d.key('Return'), 'the release message closed')
        again += until(lambda: not cap.full_screen_windows(), lambda: d.key('Escape'), 'the capture closed')
        cap.wait_closed()
        if i % PROGRESS_EVERY == 0:
            print('%d captures in %.0f s, rss KiB %d, inputs sent again %d'
                  % (i, time.monotonic() - start, resident_kib(cap.app.proc.pid), again), flush=True)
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
        watch_for_stall(False)  # a test's stall is this benchmark's normal run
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
