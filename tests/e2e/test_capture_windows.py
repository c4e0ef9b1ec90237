"""A whole window taken with one click, as a person does it: the real
window manager's frames on the frozen screen, the outline under the pointer,
Tab to the window beneath and then to the monitor, the click, the saved file
compared with the screen; the same on the second monitor; and the last
region taken again with `qorvinel capture --last`."""
import io
import os
import shutil
import tempfile
import unittest

from PIL import Image

from desktop_xorg import MonitorsDesktop
from harness import Desktop, wait_for
from test_capture import RELEASED, SAVED, Capture, close, dimmed
from test_commands import run_command
from test_desktops import clipboard

OUTLINE = (0x1E, 0x90, 0xFF)
BENEATH = (40, 160, 60)
ON_TOP = (200, 60, 40)


class Windows:
    """Two framed windows of another program, one partly over the other,
    right of the main window; the screen as it is before the capture."""

    def __init__(self, test, d, c, left):
        self.test, self.d, self.c = test, d, c
        main = d.frame_geometry(c.app.main_window)
        x = max(left, main[0] + main[2] + 40)
        self.beneath = d.focus_window(x, 150, 360, 260, title='beneath', colour=BENEATH)
        self.on_top = d.focus_window(x + 180, 300, 360, 260, title='on-top', colour=ON_TOP)

        # Framed, placed and painted, the top one focused: the window
        # manager's work is done.
        def settled():
            frames = [d.frame_geometry(w) for w in (self.on_top, self.beneath)]
            inner = [d.geometry(w) for w in (self.on_top, self.beneath)]
            if any(f[2] <= i[2] for f, i in zip(frames, inner)) or d.active_window() != self.on_top:
                return None
            shot = d.screenshot()
            centre = lambda g: (g[0] + g[2] // 2, g[1] + g[3] // 2)
            return (shot.getpixel(centre(inner[0])) == ON_TOP and shot.getpixel((inner[1][0] + 5, inner[1][1] + 5))
                    == BENEATH) and frames
        self.top_frame, self.low_frame = wait_for(settled, 10, what='two framed windows')
        # The frozen screen will be this, but where the main window stands
        # (hidden then). A capture started by the command leaves the focus,
        # and so the frames' look, as it is.
        self.before = d.screenshot()

    def open(self):
        self.c.open(start=lambda: self.test.assertEqual(run_command(self.d, 'capture').returncode, 0))

    def outlined(self, frame):
        """Whether the screen shows the outline on every edge of `frame`,
        just inside it, with the dimmed screen just outside and further in."""
        shot = self.d.screenshot()
        x, y, w, h = frame
        # Clear of the readout (at the top-left corner) and of the magnifier
        # (20 pixels below and right of the pointer, which is inside).
        near_left, near_top, near_bottom = x + 12, y + 12, y + h - 13
        on = [(near_left, y), (near_left, y + 1), (near_left, y + h - 1), (x, near_bottom), (x + 1, near_bottom),
              (x + w - 1, near_top)]
        off = [(near_left, y + 2), (near_left, y - 1), (near_left, y + h), (x + 2, near_bottom), (x - 1, near_bottom),
               (x + w - 3, near_top), (x + w, near_top)]
        inside = lambda p: 0 <= p[0] < self.d.width and 0 <= p[1] < self.d.height
        self.unlike = [(p, shot.getpixel(p), OUTLINE) for p in on if not close(shot.getpixel(p), OUTLINE, 2)]
        self.unlike += [(p, shot.getpixel(p), dimmed(self.before.getpixel(p))) for p in off
                        if inside(p) and not close(shot.getpixel(p), dimmed(self.before.getpixel(p)), 2)]
        return not self.unlike

    def wait_outlined(self, frame, shot=None):
        try:
            wait_for(lambda: self.outlined(frame), 10)
        except AssertionError:
            self.test.fail('outline of %s: (point, seen, wanted) %s' % (frame, self.unlike))
        readout = '%d × %d' % frame[2:]
        wait_for(lambda: readout in self.c.app.texts().values(), 10, what='readout %s' % readout)
        if shot:
            self.d.screenshot(shot)

    def click_and_save(self, at, frame, path):
        self.d.click(*at)
        self.c.dismiss(RELEASED)
        self.c.save_as(at, path)
        self.c.dismiss(SAVED)
        self.c.wait_closed()
        x, y, w, h = frame
        saved = Image.open(path).convert('RGB')
        self.test.assertEqual(saved.size, (w, h))
        self.test.assertEqual(list(saved.getdata()), list(self.before.crop((x, y, x + w, y + h)).getdata()))


class WindowClickTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-window-')
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_outline_tab_and_click_on_two_windows(self):
        with Desktop() as d:
            c = Capture(self, d, pattern=[])
            w = Windows(self, d, c, left=300)
            top, low = w.top_frame, w.low_frame
            # Over the top window where it covers the one beneath.
            at = (top[0] + 30, top[1] + 60)
            self.assertTrue(low[1] <= at[1] < low[1] + low[3] and low[0] <= at[0] < low[0] + low[2])
            d.move(*at)
            w.open()
            w.wait_outlined(top, 'window-outline.png')
            d.key('Tab')
            w.wait_outlined(low, 'window-outline-beneath.png')
            d.key('Tab')
            w.wait_outlined((0, 0, d.width, d.height), 'window-outline-monitor.png')
            # Round to the top one again, and a click takes it.
            d.key('Tab')
            w.wait_outlined(top)
            w.click_and_save(at, top, os.path.join(self.tmp, 'top.bmp'))

    def test_window_on_the_second_monitor(self):
        with MonitorsDesktop('side-by-side') as d:
            c = Capture(self, d, pattern=[])
            w = Windows(self, d, c, left=1920 + 100)
            top = w.top_frame
            self.assertGreaterEqual(top[0], 1920)
            at = (top[0] + top[2] - 30, top[1] + top[3] - 30)
            d.move(*at)
            w.open()
            w.wait_outlined(top, 'window-outline-monitor-2.png')
            # Over the background of the second monitor: that monitor.
            d.move(3100, 900)
            w.wait_outlined((1920, 0, 1280, 1024))
            d.move(*at)
            w.wait_outlined(top)
            w.click_and_save(at, top, os.path.join(self.tmp, 'second.bmp'))


class LastRegionTest(unittest.TestCase):
    def test_capture_last_copies_the_same_rectangle(self):
        with Desktop() as d:
            c = Capture(self, d)
            c.open()
            c.drag((100, 100), (150, 130))
            c.dismiss(RELEASED)
            d.key('Escape')
            c.wait_closed()
            c.open(start=lambda: self.assertEqual(run_command(d, 'capture', '--last').returncode, 0))
            d.screenshot('last-region.png')
            d.key('ctrl+c')
            c.wait_closed()
            png = wait_for(lambda: clipboard(d, 'image/png'), 10, what='image on the clipboard')
            copied = Image.open(io.BytesIO(png)).convert('RGB')
            self.assertEqual(copied.size, (50, 30))
            self.assertEqual(list(copied.getdata()), list(c.screen.crop((100, 100, 150, 130)).getdata()))


if __name__ == '__main__':
    unittest.main()
