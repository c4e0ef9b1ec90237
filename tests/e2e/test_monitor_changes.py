"""Monitors plugged in and unplugged while the program runs, as a laptop
docked or a projector pulled out: Xorg's dummy outputs switched on and off
with xrandr. The next capture freezes every monitor there is now, pick mode
reads the new one and its window takes that monitor's corners; a monitor
unplugged during a capture leaves the capture going over what is left, and
the capture after it covers what is there then."""
import os
import shutil
import tempfile
import unittest

from desktop_xorg import MonitorsDesktop
from harness import wait_for
from test_capture import BACKGROUND, RELEASED, SAVED, Capture, dimmed
from test_desktops import ACROSS, WINDOW, edge_pattern

ARRANGED = 'side-by-side'
FULL = (3200, 1080)  # both monitors of the arrangement
# A block of its own colour on the second monitor, for the picker.
BLOCK = (2400, 600, 80, 80, (20, 180, 90))


def open_capture(c):
    """Clicks 截图 and waits until every monitor shows the frozen screen
    dimmed: also where the capture is one window per monitor, which the
    harness's check for two desktop-sized windows does not find."""
    d = c.d
    c.click_middle(c.app.control('按钮_截图')['extents'])
    wait_for(lambda: not d.is_viewable(c.app.main_window), 10, what='main window hidden')
    corners = [(x + w - 5, y + h - 5) for x, y, w, h in d.monitors]
    wait_for(lambda: all(d.pixel(*p) == dimmed(BACKGROUND) for p in corners), 10, what='every monitor dimmed')


class MonitorsComeAndGoTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-monitors-')
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_monitor_plugged_in_while_running(self):
        selection, edge, inside = ACROSS[ARRANGED]
        with MonitorsDesktop(ARRANGED, outputs=True, plugged=1) as d:
            c = Capture(self, d, edge_pattern(selection, edge) + [BLOCK], size=FULL)
            d.plug(1)
            # Both windows cover the grown desktop, and the selection across
            # the monitors' edge is saved pixel for pixel.
            c.open()
            d.screenshot('monitor-plugged-dimmed.png')
            left, top, w, h = selection
            c.drag((left + w, top + h), (left, top))
            c.dismiss(RELEASED)
            c.check_dimmed_once_painted('monitor-plugged-selected.png', selection, 2,
                                        outside=((10, 60), (3190, 1010), (1930, 1010)))
            path = os.path.join(self.tmp, 'across.bmp')
            c.save_as(inside, path)
            c.dismiss(SAVED)
            c.wait_closed()
            c.check_file(path, selection)
            self.pick_on_the_new_monitor(c)

    def pick_on_the_new_monitor(self, c):
        d, app = c.d, c.app
        win = app.main_window

        def frame_at(x, y):
            wait_for(lambda: d.frame_geometry(win)[:2] == (x, y), 5, what='window at %d,%d' % (x, y))

        def over_window():
            x, y, w, h = d.geometry(win)
            d.move(x + w - 4, y + h - 4)

        def reading():
            return [app.control(n)['text'] for n in ('编辑框_颜色值', '编辑框_红色', '编辑框_绿色', '编辑框_蓝色')]

        tab = [a for a in app.accessibles() if a['role'] == 'page tab' and a['name'] == '取色'][0]
        c.click_middle(tab['extents'])
        app.wait_control_showing('按钮_开始')
        c.click_middle(app.control('按钮_开始')['extents'])
        frame_at(0, 0)
        d.move(2430, 630)
        wait_for(lambda: d.window_name(win) == 'X:2430 Y:630', 5, what='title')
        wait_for(lambda: reading() == ['#5AB414', '20', '180', '90'], 5, what='reading on the new monitor')
        # Alt+A there centres the window on the new monitor; picking from
        # there parks it in that monitor's corners.
        d.key('alt+a')
        frame_at(1920 + (1280 - WINDOW[0]) // 2, (1024 - WINDOW[1]) // 2)
        c.click_middle(app.control('按钮_开始')['extents'])
        frame_at(1920, 0)
        over_window()
        frame_at(FULL[0] - WINDOW[0], 0)
        d.screenshot('monitor-plugged-picker.png')
        d.key('alt+a')

    def test_monitor_unplugged_during_a_capture(self):
        # The capture as one window over the desktop (as X11 has it), and as
        # one window per monitor (as Windows has it), whose piece on the
        # monitor that goes must go with it.
        for name, env in (('whole', None), ('per-monitor', {'QORVINEL_WINDOW_PER_MONITOR': '1'})):
            with self.subTest(windows=name), MonitorsDesktop(ARRANGED, outputs=True) as d:
                c = Capture(self, d, edge_pattern(*ACROSS[ARRANGED][:2]), env=env)
                open_capture(c)
                # The pointer, and the keyboard with it, on the monitor that goes.
                d.move(2500, 500)
                d.unplug(1)
                # Nothing of ours left on the monitor that went: the X server
                # would otherwise show a piece moved onto the one left.
                def only_on_what_is_left():
                    shown = [d.geometry(w) for w in c.windows() if d.is_viewable(w)]
                    return shown and all(g[:2] == (0, 0) and g[2] >= 1920 for g in shown)
                wait_for(only_on_what_is_left, 10, what='capture windows on the monitor left')
                # The capture goes on over what is left.
                c.drag((150, 130), (100, 100))
                c.dismiss(RELEASED)
                c.check_dimmed_once_painted('monitor-unplugged-%s.png' % name, (100, 100, 50, 30), 2,
                                            outside=((60, 60), (1900, 1060)))
                path = os.path.join(self.tmp, 'left-%s.bmp' % name)
                c.save_as((125, 115), path)
                c.dismiss(SAVED)
                wait_for(lambda: d.is_viewable(c.app.main_window), 10, what='main window back')
                c.check_file(path, (100, 100, 50, 30))
                # The next capture covers the one monitor there is now.
                c.open()
                d.key('Escape')
                c.wait_closed()
                self.assertTrue(c.app.running())


if __name__ == '__main__':
    unittest.main()
