"""The capture's tools with the real pointer and keyboard: the magnifier that
follows the pointer before the press, the arrow keys and C, the size readout
read by a screen reader, handles, drags and keys that correct a selection,
Ctrl+A, PNG and JPEG saves read back with Pillow, and a pinned picture; the
picker's arrow keys; the main ones again on two monitors and at a scale
factor."""
import os
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image, JpegImagePlugin

from desktop_xorg import MonitorsDesktop
from harness import Desktop, wait_for
from test_capture import BACKGROUND, RELEASED, SAVED, Capture, expected_screen
from test_desktops import Desk

# The magnifier: the picker's 152x104 canvas inside a one-pixel border,
# 20 pixels below and right of the pointer, five times enlarged, the grey
# crosshair through column 76 and row 52.
AREA = (152, 104)
CENTRE = (76, 52)
GAP = 20
GREY = (128, 128, 128)


def pointer(d):
    out = d.xdotool('getmouselocation', '--shell')
    values = dict(line.split('=') for line in out.splitlines())
    return int(values['X']), int(values['Y'])


def clipboard_text(d):
    r = subprocess.run(['xclip', '-selection', 'clipboard', '-t', 'UTF8_STRING', '-o'], env=d.env,
                       capture_output=True, timeout=20)
    return r.stdout.decode() if r.returncode == 0 else None


def web_colour(rgb):
    return '#%02X%02X%02X' % rgb


def magnifier_faults(shot, screen, at):
    """What is wrong with the magnifier for the pointer at `at` on `shot`:
    each block of 5x5 pixels shows the frozen pixel it enlarges, the
    crosshair is grey. An empty list when it is right."""
    ox, oy = at[0] + GAP + 1, at[1] + GAP + 1
    faults = []
    for y in range(AREA[1]):
        for x in range(AREA[0]):
            got = shot.getpixel((ox + x, oy + y))
            if x == CENTRE[0] or y == CENTRE[1]:
                want = GREY
            else:
                want = screen.getpixel((at[0] + (x - CENTRE[0]) // 5, at[1] + (y - CENTRE[1]) // 5))
            if got != want:
                faults.append(((x, y), got, want))
    return faults


def readout(c):
    a = c.app.control('标签_尺寸')
    return a['name'] if a['showing'] else None


def wait_readout(c, text):
    seen = []

    def shows():
        seen[:] = [readout(c)]
        return seen[0] == text
    try:
        wait_for(shows, 10)
    except AssertionError:
        raise AssertionError('the readout shows %r, not %r' % (seen[0], text)) from None


class CaptureToolsTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-tools-')
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_magnifier_arrow_keys_and_c(self):
        with Desktop() as d:
            c = Capture(self, d)
            c.open()
            d.move(125, 115)
            wait_for(lambda: not magnifier_faults(d.screenshot(), c.screen, (125, 115)), 10, what='magnifier')
            d.screenshot('capture-magnifier.png')
            # The arrow keys move the pointer itself, as the X server says.
            for keys, expected in [('Right', (126, 115)), ('shift+Down', (126, 125)), ('Left', (125, 125)),
                                   ('shift+Up', (125, 115))]:
                d.key(keys)
                wait_for(lambda: pointer(d) == expected, 5, what='pointer at %s after %s' % (expected, keys))
            d.key('shift+Down')
            wait_for(lambda: not magnifier_faults(d.screenshot(), c.screen, (125, 125)), 10,
                     what='magnifier following the keys')
            # C: the colour under the pointer, read by another client.
            d.key('c')
            want = web_colour(c.screen.getpixel((125, 125)))
            wait_for(lambda: clipboard_text(d) == want, 10, what='%s on the clipboard' % want)
            # Gone once the drag starts.
            c.drag((100, 100), (150, 130))
            c.dismiss(RELEASED)
            c.check_dimmed_once_painted('capture-no-magnifier.png', (100, 100, 50, 30), 1)

    def test_correct_by_keys_handle_and_move_then_save_png(self):
        with Desktop() as d:
            c = Capture(self, d)
            c.open()
            c.drag((100, 100), (150, 130))
            wait_readout(c, '50 × 30')
            c.dismiss(RELEASED)
            c.check_dimmed_once_painted('capture-readout-handles.png', (100, 100, 50, 30), 1)
            for keys, size in [('Right', '50 × 30'), ('ctrl+Down', '50 × 30'), ('shift+Right', '51 × 30')]:
                d.key(keys)
            wait_readout(c, '51 × 30')
            # (101, 110) 51x30 now: its bottom-right handle, dragged.
            c.check_dimmed_once_painted('capture-keys.png', (101, 110, 51, 30), 1)
            c.drag((152, 140), (162, 150))
            wait_readout(c, '61 × 40')
            # The inside, dragged: moved, size kept.
            c.drag((120, 125), (110, 120))
            # (95, 95) is under the readout now.
            c.check_dimmed_once_painted('capture-moved.png', (91, 105, 61, 40), 1, outside=((10, 10), (405, 405)))
            self.assertEqual(readout(c), '61 × 40')
            # No second release message after the keys and the drags.
            self.assertNotIn(RELEASED, c.app.texts())
            path = os.path.join(self.tmp, 'corrected.png')
            c.save_as((100, 130), path)
            c.dismiss(SAVED)
            c.wait_closed()
            picture = Image.open(path)
            self.assertEqual((picture.format, picture.mode), ('PNG', 'RGB'))
            self.assertEqual(list(picture.getdata()), list(c.screen.crop((91, 105, 152, 145)).getdata()))

    def test_ctrl_a_then_jpeg(self):
        with Desktop() as d:
            c = Capture(self, d)
            c.open()
            d.key('ctrl+a')
            wait_readout(c, '%d × %d' % (d.width, d.height))
            path = os.path.join(self.tmp, 'whole.jpg')
            c.save_as((640, 600), path)
            c.dismiss(SAVED)
            c.wait_closed()
            picture = Image.open(path)
            self.assertEqual((picture.format, picture.size), ('JPEG', (d.width, d.height)))
            # Full colour resolution: 4:4:4.
            self.assertEqual(JpegImagePlugin.get_sampling(picture), 0)
            worst = max(max(abs(p - q) for p, q in zip(a, b))
                        for a, b in zip(picture.convert('RGB').getdata(), c.screen.getdata()))
            self.assertLessEqual(worst, 24)

    def test_pin(self):
        with Desktop() as d:
            c = Capture(self, d)
            c.open()
            c.drag((100, 100), (150, 130))
            c.dismiss(RELEASED)
            d.key('ctrl+t')
            c.wait_closed()

            def pins():
                return [w for w in c.windows() if d.is_viewable(w) and d.geometry(w) == (100, 100, 50, 30)]
            pin = wait_for(pins, 10, what='pinned picture')[0]
            state = d.net_wm_state(pin)
            self.assertIn('_NET_WM_STATE_ABOVE', state)
            self.assertIn('_NET_WM_STATE_SKIP_TASKBAR', state)
            self.assertEqual(d.frame_geometry(pin), (100, 100, 50, 30))
            want = list(c.screen.crop((100, 100, 150, 130)).getdata())
            wait_for(lambda: list(d.screenshot().crop((100, 100, 150, 130)).getdata()) == want, 10,
                     what='the pin showing its pixels')
            # Above the main window that came back, and above another
            # program's window that takes the focus over it.
            other = d.focus_window(60, 60, 200, 150)
            wait_for(lambda: d.active_window() == other, 10, what='other window active')
            self.assertEqual(list(d.screenshot('capture-pin.png').crop((100, 100, 150, 130)).getdata()), want)
            # Dragged elsewhere, then closed with a double-click.
            c.drag((125, 115), (325, 215))
            wait_for(lambda: d.geometry(pin) == (300, 200, 50, 30), 10, what='pin moved')
            d.click(325, 215, repeat=2)
            wait_for(lambda: not d.is_viewable(pin), 10, what='pin closed')
            self.assertTrue(c.app.running())


class PickerArrowKeysTest(unittest.TestCase):
    def test_arrows_move_the_pointer_while_picking(self):
        with Desktop() as d:
            d.colour_window([(300, 300, 1, 1, (10, 20, 30)), (301, 300, 1, 1, (200, 100, 50))],
                            background=BACKGROUND)
            app = d.start_qorvinel()
            x, y, w, h = app.control('按钮_开始')['extents']
            d.click(x + w // 2, y + h // 2)
            d.move(300, 300)
            wait_for(lambda: app.control('编辑框_颜色值')['text'] == '#1E140A', 5, what='reading at 300,300')
            d.key('Right', window=app.main_window)
            wait_for(lambda: pointer(d) == (301, 300), 5, what='pointer one pixel right')
            wait_for(lambda: app.control('编辑框_颜色值')['text'] == '#3264C8', 5, what='reading at 301,300')
            d.key('shift+Down')
            wait_for(lambda: pointer(d) == (301, 310), 5, what='pointer ten pixels down')
            wait_for(lambda: d.window_name(app.main_window) == 'X:301 Y:310', 5, what='title')


class CaptureToolsOnMonitorsTest(unittest.TestCase):
    """Across the edge between two monitors, and at scale factors: the
    readout and the handles count device pixels."""

    def check(self, desk, name):
        c, d = desk.c, desk.d
        left, top, w, h = desk.selection
        desk.select('tools-%s-selected.png' % name)
        wait_readout(c, '%d × %d' % (w, h))
        d.key('shift+Right')
        d.key('ctrl+Left')
        wait_readout(c, '%d × %d' % (w + 1, h))
        # The bottom-right handle, two pixels further.
        br = (left - 10 + w, top + h - 1)
        c.drag(br, (br[0] + 2, br[1] + 2))
        wait_readout(c, '%d × %d' % (w + 3, h + 2))
        region = (left - 10, top, w + 3, h + 2)
        c.check_dimmed_once_painted('tools-%s-corrected.png' % name, region, 2, outside=((10, 60),))
        folder = tempfile.mkdtemp(prefix='qorvinel-tools-')
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, 'across.png')
        c.save_as(desk.inside, path)
        c.dismiss(SAVED)
        c.wait_closed()
        x, y, rw, rh = region
        self.assertEqual(list(Image.open(path).convert('RGB').getdata()),
                         list(c.screen.crop((x, y, x + rw, y + rh)).getdata()))

    def test_two_monitors(self):
        desk = Desk(self, 'side-by-side')
        self.check(desk, 'monitors')
        # Ctrl+A there: the monitor under the pointer, then the desktop.
        c, d = desk.c, desk.d
        c.open()
        d.move(2500, 500)
        d.key('ctrl+a')
        wait_readout(c, '1280 × 1024')
        d.key('ctrl+a')
        wait_readout(c, '%d × %d' % (d.width, d.height))
        d.key('Escape')
        c.wait_closed()

    def test_scale_factor_2(self):
        desk = Desk(self, 'side-by-side', env={'QT_SCALE_FACTOR': '2'}, scale=2)
        self.check(desk, 'scale-2')


if __name__ == '__main__':
    unittest.main()
