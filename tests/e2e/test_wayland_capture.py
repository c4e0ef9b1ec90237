"""The region screenshot on GNOME's Wayland desktop: a native Wayland window
of known colours on screen, the frozen screen taken through the desktop
portal, the rubber band dragged with the compositor's pointer, and the saved
BMP compared with what the compositor itself showed there; once across two
monitors."""
import os
import tempfile
import threading
import unittest

import test_capture as x11
from desktop_gnome import GnomeDesktop

QUESTION = 'xdg-desktop-portal-gnome'
# The X11 tests' pattern, moved clear of the program's own window and of the
# top bar: lines of their own colour on both sides of every edge of the
# selection (columns 700-749, rows 600-629).
SHIFT = (600, 500)
PATTERN = [(x + SHIFT[0], y + SHIFT[1], w, h, c) for x, y, w, h, c in x11.PATTERN]
SELECTION = (700, 600, 50, 30)


class WaylandCapture(x11.Capture):
    def __init__(self, test, d):
        self.test, self.d, self.scale = test, d, 1
        d.colour_window(PATTERN, background=x11.BACKGROUND)
        self.app = d.start_qorvinel()
        tab = [a for a in self.app.accessibles() if a['role'] == 'page tab' and a['name'] == '截图'][0]
        x, y, w, h = tab['extents']
        d.click(x + w // 2, y + h // 2)
        self.app.wait_control_showing('按钮_截图')

    def full_screen_windows(self):
        """The program's windows that cover the whole screen, or the whole of
        what GNOME leaves to windows: it keeps its top bar above every window
        that is not full-screen."""
        d = self.d
        covering = {(0, 0, d.width, d.height), tuple(d.work_area())}
        return [w for w in self.windows() if d.is_viewable(w) and d.frame_geometry(w) in covering]

    def open_asked(self, name):
        """Opens the capture, answering the desktop's question on the way,
        and keeps what the compositor showed just before as the screen."""
        self.screen = self.d.screenshot('wayland-capture-before-%s.png' % name)
        failure = []

        def answer():
            try:
                self.d.press_dialog_button(QUESTION, 'Share', select_all=True, timeout=30)
            except Exception as e:  # reported after open() below
                failure.append(e)
        asking = threading.Thread(target=answer)
        asking.start()
        try:
            self.open()
        finally:
            asking.join()
        self.test.assertEqual(failure, [])

    def drag(self, start, end, steps=8):
        d = self.d
        d.move(*start)
        d.button(True)
        for i in range(1, steps + 1):
            d.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        d.button(False)

    def save(self, selection, name, folder):
        left, top, w, h = selection
        self.drag((left, top), (left + w, top + h))
        self.dismiss(x11.RELEASED)
        self.d.screenshot('wayland-capture-selected-%s.png' % name)
        path = os.path.join(folder, name)
        self.save_as((left + w // 2, top + h // 2), path, shot='wayland-capture-save-%s.png' % name)
        self.wait_message(x11.SAVED)
        self.dismiss(x11.SAVED)
        self.wait_closed()
        self.check_file(path + '.bmp', selection)


class WaylandCaptureTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-wl-capture-')

    def test_saved_picture_is_the_screen(self):
        with GnomeDesktop() as d:
            c = WaylandCapture(self, d)
            c.open_asked('one-monitor')
            # The screen shot before the click still shows the main window,
            # which hides before the screen is frozen: compare elsewhere.
            c.check_dimmed(d.screenshot('wayland-capture-dimmed.png'), (0, 0, 0, 0), 2,
                           outside=((10, 40), (405, 405), (300, 95), (1500, 900)))
            c.save(SELECTION, 'one-monitor', self.tmp)

    def test_across_two_monitors(self):
        with GnomeDesktop(monitors=((1920, 1080), (1280, 1024))) as d:
            c = WaylandCapture(self, d)
            c.open_asked('two-monitors')
            d.screenshot('wayland-capture-dimmed-two-monitors.png')
            # From the native window on the first monitor into the second.
            c.save((1880, 560, 80, 60), 'two-monitors', self.tmp)


if __name__ == '__main__':
    unittest.main()
