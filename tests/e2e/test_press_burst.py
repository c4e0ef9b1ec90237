"""A press handled after the pointer has already moved on: the press, the
first moves and the release reach the X server in one burst through XTest,
so by the time the program handles the press the pointer is far from where
the button went down. The rubber band, a handle drag, every kind of mark that
is dragged and the click that takes a window must all start at the press and
end at the release; the saved picture shows where they did. At 100% and at
scale 2 (odd device pixels, between two logical ones)."""
import os
import shutil
import tempfile
import unittest

from PIL import Image, ImageChops
from Xlib import X
from Xlib.ext import xtest

from harness import Desktop, wait_for
from test_capture import RELEASED, Capture
from test_capture_tools import readout
from test_capture_windows import Windows
from test_markup import PATTERN, TOOLS, bar_buttons, renderer_picture, save_with_ctrl_s

# The dragged kinds, each in a cell of its own of the selection (300,150 to
# 900,550): its key, the press, the first move (away from the line from the
# press to the release) and the release. Shapes depend on the press and the
# release alone; the pen and the highlighter pass through the move too.
SHAPES = [
    ('rectangle', 'r', (320, 175), (405, 185), (430, 260)),
    ('ellipse', 'e', (470, 175), (480, 250), (580, 260)),
    ('arrow', 'a', (620, 180), (720, 175), (730, 270)),
    ('line', 'l', (770, 260), (860, 250), (880, 180)),
    ('mosaic', 'x', (335, 425), (440, 430), (445, 520)),
    ('blur', 'b', (470, 425), (580, 430), (590, 520)),
]
STROKES = [('p', (320, 310), (420, 300), (430, 390)), ('m', (470, 310), (570, 300), (580, 390))]


def burst(d, press, moves, release=None):
    """Button 1 down at `press`, the pointer through `moves`, the button up
    (at the last move): one flush, no wait for the program in between."""
    dpy = d.dpy
    xtest.fake_input(dpy, X.MotionNotify, x=press[0], y=press[1])
    xtest.fake_input(dpy, X.ButtonPress, 1)
    for x, y in moves:
        xtest.fake_input(dpy, X.MotionNotify, x=x, y=y)
    if release:
        xtest.fake_input(dpy, X.MotionNotify, x=release[0], y=release[1])
    xtest.fake_input(dpy, X.ButtonRelease, 1)
    dpy.sync()


class PressBurstTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-burst-')
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def saved(self, c, name):
        path = os.path.join(self.tmp, name)
        save_with_ctrl_s(c, path)
        return Image.open(path).convert('RGB')

    def drawn(self, c, key, points):
        """The tool `key` in hand, a burst through `points` (press, first
        move, release); waits until the screen around them shows a mark."""
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        box = (min(xs) - 4, min(ys) - 4, max(xs) + 5, max(ys) + 5)
        c.d.key(key)
        before = c.d.screenshot().crop(box)
        burst(c.d, points[0], [points[1]], points[2])
        wait_for(lambda: ImageChops.difference(c.d.screenshot().crop(box), before).getbbox(), 10,
                 what='mark drawn by %s from %s' % (key, points[0]))

    def select(self, c, press, first, release, size):
        burst(c.d, press, [first], release)
        c.dismiss(RELEASED)
        wait_for(lambda: readout(c) == '%d × %d' % size, 10, what='readout %d × %d' % size)

    def test_selection_handle_and_every_dragged_mark_start_at_the_press(self):
        with Desktop() as d:
            c = Capture(self, d, PATTERN)
            c.open()
            # Made a smaller rectangle first, so that the handle drag below
            # is what brings it to 600 x 400.
            self.select(c, (300, 150), (500, 300), (880, 530), (580, 380))
            wait_for(lambda: len(bar_buttons(c)) == len(TOOLS), 10, what='the bar')
            # The bottom-right handle, its first move inside the selection:
            # taken there, it would move the selection instead.
            burst(d, (879, 529), [(850, 500)], (899, 549))
            wait_for(lambda: readout(c) == '600 × 400', 10, what='readout 600 × 400 after the handle drag')
            for _, key, *points in SHAPES:
                self.drawn(c, key, points)
            for key, *points in STROKES:
                self.drawn(c, key, points)
            d.key(STROKES[-1][0])  # the highlighter put down again
            d.screenshot('burst-marks.png')
            got = self.saved(c, 'marks.png')
            want = renderer_picture(c.screen, (300, 150, 600, 400), [
                '%s colour=0 width=1 filled=0 font=1 scale=1 from=%d,%d to=%d,%d' % (kind, *press, *release)
                for kind, _, press, _, release in SHAPES], self.tmp)
            self.assertEqual(got.size, (600, 400))
            frozen = c.screen.crop((300, 150, 900, 550))
            # Each stroke's box, in the selection's pixels, with room for the
            # width of its line.
            strokes = [(min(p[0] for p in s) - 315, min(p[1] for p in s) - 165,
                        max(p[0] for p in s) - 285, max(p[1] for p in s) - 135) for _, *s in STROKES]
            in_strokes = lambda x, y: any(a <= x < b and t <= y < u for a, t, b, u in strokes)
            faults = [(x, y) for y in range(400) for x in range(600)
                      if not in_strokes(x, y) and got.getpixel((x, y)) != want.getpixel((x, y))]
            self.assertEqual(faults[:10], [], '%d pixels differ from the marks drawn press to release' % len(faults))
            # The strokes: ink at the press, and the rest of their boxes left
            # to the renderer's tests.
            for _, press, _, _ in STROKES:
                at = (press[0] - 300, press[1] - 150)
                self.assertNotEqual(got.getpixel(at), frozen.getpixel(at), 'no ink at the press %s' % (press,))

    def test_scale_2(self):
        with Desktop(width=1600, height=1000) as d:
            c = Capture(self, d, PATTERN, env={'QT_SCALE_FACTOR': '2'}, scale=2)
            c.open()
            # Odd device pixels, which no logical position names exactly.
            self.select(c, (301, 151), (501, 301), (901, 551), (600, 400))
            wait_for(lambda: len(bar_buttons(c)) == len(TOOLS), 10, what='the bar')
            burst(d, (899, 549), [(851, 501)], (901, 551))
            wait_for(lambda: readout(c) == '602 × 402', 10, what='readout 602 × 402 after the handle drag')
            press, release = (331, 181), (431, 261)
            self.drawn(c, 'r', [press, (421, 191), release])
            d.screenshot('burst-scale-2.png')
            got = self.saved(c, 'scale2.png')
            want = renderer_picture(c.screen, (301, 151, 602, 402), [
                'rectangle colour=0 width=1 filled=0 font=1 scale=2 from=%d,%d to=%d,%d' % (*press, *release)],
                self.tmp)
            self.assertEqual(got.size, (602, 402))
            self.assertIsNone(ImageChops.difference(got, want).getbbox())

    def test_window_click_at_scale_2(self):
        with Desktop() as d:
            c = Capture(self, d, pattern=[], env={'QT_SCALE_FACTOR': '2'}, scale=2)
            w = Windows(self, d, c, left=300)
            top = w.top_frame
            at = (top[0] + 31, top[1] + 61)
            d.move(*at)
            w.open()
            # (At scale 2 the outline is two device pixels wide: its size
            # readout says what it outlines.)
            wait_for(lambda: readout(c) == '%d × %d' % top[2:], 10, what='the top window outlined')
            # Clicked, and the pointer gone to the window beneath before the
            # program has handled the press.
            low = w.low_frame
            away = (low[0] + 10, low[1] + 10)
            self.assertFalse(top[0] <= away[0] < top[0] + top[2] and top[1] <= away[1] < top[1] + top[3])
            dpy = d.dpy
            xtest.fake_input(dpy, X.ButtonPress, 1)
            xtest.fake_input(dpy, X.ButtonRelease, 1)
            xtest.fake_input(dpy, X.MotionNotify, x=away[0], y=away[1])
            dpy.sync()
            c.dismiss(RELEASED)
            wait_for(lambda: readout(c) == '%d × %d' % top[2:], 10, what='the top window taken')
            got = self.saved(c, 'window.png')
            x, y, width, height = top
            self.assertEqual(list(got.getdata()), list(w.before.crop((x, y, x + width, y + height)).getdata()))


if __name__ == '__main__':
    unittest.main()
