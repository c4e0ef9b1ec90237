"""The colour picker as a person uses it: pick mode started with the button,
the pointer moved over known colours, the window dodging the pointer, and
Alt+A pressed while another program has the focus."""
import os
import time
import unittest

from harness import ARTIFACTS, Desktop, wait_for

BACKGROUND = (64, 64, 64)
RED, WHITE, BLACK, GREY = (255, 0, 0), (255, 255, 255), (0, 0, 0), (128, 128, 128)
BLOCKS = [(400, 300, 60, 60, RED), (500, 300, 60, 60, WHITE), (600, 300, 60, 60, BLACK),
          (700, 300, 60, 60, GREY)]
# A checkerboard of single red pixels on blue around (830, 330), so that
# each screen pixel's 5 x 5 block can be told from its neighbours'.
CHECKER = [(800, 310, 60, 40, (0, 0, 255))] + [(x, y, 1, 1, RED) for y in range(310, 350)
                                               for x in range(800, 860) if (x + y) % 2 == 0]
RECTS = BLOCKS + CHECKER
CANVAS_W, CANVAS_H = 152, 104


def colour_at(x, y):
    for rx, ry, rw, rh, c in reversed(RECTS):
        if rx <= x < rx + rw and ry <= y < ry + rh:
            return c
    return BACKGROUND


def hex_text(rgb):
    r, g, b = rgb
    return '#%X' % (b << 16 | g << 8 | r)


def magnifier_faults(shot, canvas, pointer, scale=1, colour=colour_at, slack=0):
    """Canvas pixels of the screenshot that are not what the magnifier must
    show: each screen pixel a 5 x 5 block (times the scale factor) with the
    pointer's pixel at the centre, and the grey crosshair through it. The
    canvas's border, drawn over the content, is left out. `slack`: device
    pixels a block's edge may lie off, where a fractional scale factor must
    round them."""
    cx, cy, cw, ch = canvas
    px, py = pointer
    mid_x, mid_y = CANVAS_W // 2, CANVAS_H // 2

    def want(u, v):
        lu, lv = int(u // scale), int(v // scale)  # the canvas's own pixel
        if lu == mid_x or lv == mid_y:
            return GREY
        return colour(px + (lu - mid_x) // 5, py + (lv - mid_y) // 5)

    faults = []
    edge = int(round(2 * scale))
    near = range(-slack, slack + 1)
    for v in range(edge, ch - edge):
        for u in range(edge, cw - edge):
            got = shot.getpixel((cx + u, cy + v))
            if all(got != want(u + du, v + dv) for du in near for dv in near):
                faults.append(((u, v), got, want(u, v)))
    return faults


class PickerDesktop:
    """A desktop with the colour blocks and the program on it."""

    def __init__(self, test, scale=1):
        self.test, self.scale = test, scale

    def __enter__(self):
        self.desktop = Desktop()
        d = self.d = self.desktop.__enter__()
        try:
            d.colour_window(RECTS, background=BACKGROUND)
            env = {'QT_SCALE_FACTOR': str(self.scale)} if self.scale != 1 else None
            self.app = d.start_qorvinel(env=env)
            self.win = self.app.main_window
        except Exception:
            self.desktop.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        return self.desktop.__exit__(*exc)

    def extents(self, name):
        """A control's place on the screen, in the screen's own pixels. The
        screen reader counts logical pixels from the window's logical origin,
        which Qt rounds from the device one: measure from the device origin."""
        x, y, w, h = self.app.control(name)['extents']
        if self.scale == 1:
            return [x, y, w, h]
        cx, cy = self.d.geometry(self.win)[:2]
        lx, ly = int(cx / self.scale + 0.5), int(cy / self.scale + 0.5)
        return [cx + (x - lx) * self.scale, cy + (y - ly) * self.scale, w * self.scale, h * self.scale]

    def click_control(self, name):
        x, y, w, h = self.extents(name)
        self.d.click(x + w // 2, y + h // 2)

    def caption(self):
        return self.app.control('按钮_开始')['name']

    def texts(self):
        return [self.app.control(n)['text'] for n in ('编辑框_颜色值', '编辑框_红色', '编辑框_绿色', '编辑框_蓝色')]

    def point_at(self, x, y):
        """Moves the pointer and waits for a tick to show it in the title."""
        self.d.move(x, y)
        wait_for(lambda: self.d.window_name(self.win) == 'X:%d Y:%d' % (x, y), 5, what='title at %d,%d' % (x, y))

    def start_picking(self):
        self.click_control('按钮_开始')
        wait_for(lambda: self.d.frame_geometry(self.win)[:2] == (0, 0), 5, what='window top-left')
        self.test.assertEqual(self.caption(), 'ALT+A键确认')

    def centred(self):
        x, y, w, h = self.d.frame_geometry(self.win)
        return abs(x + w / 2 - self.d.width / 2) <= 1 and abs(y + h / 2 - self.d.height / 2) <= 1


class PickColoursTest(unittest.TestCase):
    def check_reading(self, p, pointer, colour, shot_name):
        d = p.d
        p.point_at(*pointer)
        sx, sy, sw, sh = p.extents('标签_色块')
        wait_for(lambda: d.pixel(sx + sw // 2, sy + sh // 2) == colour, 5, what='swatch %s' % (colour,))
        self.assertEqual(p.texts(), [hex_text(colour), *map(str, colour)])
        shot = d.screenshot(shot_name)
        swatch = {shot.getpixel((x, y)) for x in range(sx + 2, sx + sw - 2) for y in range(sy + 2, sy + sh - 2)}
        self.assertEqual(swatch, {colour})
        faults = magnifier_faults(shot, p.extents('画板_大图'), pointer, p.scale)
        self.assertEqual(faults[:5], [], '%d magnifier pixels wrong, see %s' % (len(faults), shot_name))

    def test_reads_the_pixel_under_the_pointer(self):
        with PickerDesktop(self) as p:
            p.start_picking()
            for (x, y, w, h, colour) in BLOCKS:
                with self.subTest(colour=colour):
                    self.check_reading(p, (x + 30, y + 30), colour, 'picker-%02x%02x%02x.png' % colour)
            # Single pixels: every one a block of its own, no smoothing, no shift.
            for pointer in [(830, 330), (831, 330), (801, 311)]:
                with self.subTest(pointer=pointer):
                    self.check_reading(p, pointer, colour_at(*pointer), 'picker-checker-%d-%d.png' % pointer)
            # The last red column: the block edge falls just right of the centre.
            self.check_reading(p, (459, 330), RED, 'picker-red-edge.png')

    def test_scale_factor_two_reads_device_pixels(self):
        with PickerDesktop(self, scale=2) as p:
            # The left corner exactly: the frame's one-pixel border too.
            p.start_picking()
            for pointer in [(459, 330), (460, 330), (830, 330), (831, 331)]:
                with self.subTest(pointer=pointer):
                    self.check_reading(p, pointer, colour_at(*pointer), 'picker-scale2-%d-%d.png' % pointer)
            # The right corner: the frame's right edge on the screen's right
            # edge, to the device pixel.
            # The first move over the window sends it there.
            d = p.d
            d.move(200, 300)
            x, y, w, h = wait_for(lambda: (lambda g: g if g[0] > 100 else None)(d.frame_geometry(p.win)), 5,
                                  what='right corner')
            self.assertEqual(x + w, d.width)
            self.assertEqual(y, 0)


class DodgeAndHotKeyTest(unittest.TestCase):
    def test_window_jumps_between_the_top_corners(self):
        with PickerDesktop(self) as p:
            d = p.d
            right = d.width - 220
            # Pointer moves while pick mode is off leave the window alone.
            x, y, w, h = d.geometry(p.win)
            d.move(x + 20, y + 200)
            d.move(x + 30, y + 210)
            time.sleep(0.3)
            self.assertEqual(d.frame_geometry(p.win)[:2], (50, 50))

            p.start_picking()
            # Over the magnifier canvas (a control): to the right corner.
            cx, cy, cw, ch = p.extents('画板_大图')
            d.move(cx + cw // 2, cy + ch // 2)
            wait_for(lambda: d.frame_geometry(p.win)[:2] == (right, 0), 5, what='right corner')
            d.screenshot('picker-dodge-right.png')
            # Over the bare client area of the window at the right: back left.
            x, y, w, h = d.geometry(p.win)
            d.move(x + w - 4, y + h - 4)
            wait_for(lambda: d.frame_geometry(p.win)[:2] == (0, 0), 5, what='left corner')
            # Over the start button: right again; clicking it brings it back left.
            bx, by, bw, bh = p.extents('按钮_开始')
            d.move(bx + bw // 2, by + bh // 2)
            wait_for(lambda: d.frame_geometry(p.win)[:2] == (right, 0), 5, what='right corner again')
            p.click_control('按钮_开始')
            wait_for(lambda: d.frame_geometry(p.win)[:2] == (0, 0), 5, what='left corner after click')

    def test_alt_a_centres_stops_and_keeps_the_last_reading(self):
        with PickerDesktop(self) as p:
            d = p.d
            other = d.focus_window(x=900, y=500, w=200, h=120)
            # Off already: still centred, caption written again.
            d.key('alt+a', window=other)
            wait_for(p.centred, 5, what='centred while off')
            self.assertEqual(p.caption(), '开始取色')

            p.start_picking()
            p.point_at(430, 330)
            d.activate(other)
            d.key('alt+a')
            wait_for(p.centred, 5, what='centred after Alt+A')
            self.assertEqual(p.caption(), '开始取色')
            # No tick follows: the title and the reading stay those of the
            # last tick wherever the pointer goes.
            d.move(530, 330)
            d.move(630, 330)
            time.sleep(0.5)
            self.assertEqual(d.window_name(p.win), 'X:430 Y:330')
            self.assertEqual(p.texts(), ['#FF', '255', '0', '0'])
            sx, sy, sw, sh = p.extents('标签_色块')
            self.assertEqual(d.pixel(sx + sw // 2, sy + sh // 2), RED)
            d.screenshot('picker-after-alt-a.png')
            self.assertTrue(os.path.isdir(ARTIFACTS))


if __name__ == '__main__':
    unittest.main()
