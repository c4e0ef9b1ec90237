"""The tools on desktops of two monitors and at scale factors, as a user at
such a desk meets them: a capture across the edge between the monitors, the
picker and its window on either monitor, the copies to the clipboard read
back by another X client, and the capture at scale factors, mixed ones too."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from PIL import Image

from desktop_xorg import MonitorsDesktop
from harness import wait_for
from test_capture import BACKGROUND, RELEASED, SAVED, Capture

WINDOW = (220, 291)


def edge_pattern(selection, monitor_edge):
    """Lines of their own colour on both sides of every edge of the
    selection, and different colours on the two sides of the monitors' edge
    (('x', 1920) or ('y', 1080)), so that a picture one pixel off shows."""
    left, top, w, h = selection
    axis, at = monitor_edge
    if axis == 'x':
        halves = [(left - 20, top - 20, at - left + 20, h + 40, (200, 40, 40)),
                  (at, top - 20, left + w + 20 - at, h + 40, (40, 40, 200))]
    else:
        halves = [(left - 20, top - 20, w + 40, at - top + 20, (200, 40, 40)),
                  (left - 20, at, w + 40, top + h + 20 - at, (40, 40, 200))]
    return [
        (5, 5, 40, 40, (250, 250, 250)),
        *halves,
        (left + 5, top + 5, 6, 6, (40, 200, 40)),
        (left + w - 11, top + h - 11, 6, 6, (250, 250, 0)),
        (left - 1, top - 10, 1, h + 20, (0, 0, 255)), (left, top - 10, 1, h + 20, (255, 255, 0)),
        (left + w - 1, top - 10, 1, h + 20, (0, 255, 255)), (left + w, top - 10, 1, h + 20, (255, 0, 255)),
        (left - 10, top - 1, w + 20, 1, (10, 120, 10)), (left - 10, top, w + 20, 1, (120, 10, 120)),
        (left - 10, top + h - 1, w + 20, 1, (30, 60, 90)), (left - 10, top + h, w + 20, 1, (90, 60, 30)),
    ]


# Per arrangement: a selection across the edge between the monitors (odd
# positions, so that no scale factor of 2 could name them in logical units),
# the edge, and where to double-click (past the edge).
ACROSS = {
    'side-by-side': ((1891, 101, 61, 41), ('x', 1920), (1935, 121)),
    'stacked': ((101, 1051, 61, 61), ('y', 1080), (131, 1095)),
    'left-of-primary': ((1251, 301, 61, 41), ('x', 1280), (1295, 321)),
    # Across the strip of frame buffer that no monitor shows.
    'gap': ((1261, 101, 161, 41), ('x', 1340), (1410, 121)),
}


def clipboard(d, target):
    r = subprocess.run(['xclip', '-selection', 'clipboard', '-t', target, '-o'], env=d.env, capture_output=True,
                       timeout=20)
    return r.stdout if r.returncode == 0 else None


class Desk:
    """A two-monitor desktop with a capture-ready program on it."""

    def __init__(self, test, arrangement, env=None, scale=1, resources=None):
        self.test = test
        self.selection, edge, self.inside = ACROSS[arrangement]
        self.desktop = MonitorsDesktop(arrangement, resources=resources)
        self.d = self.desktop.__enter__()
        try:
            self.c = Capture(test, self.d, edge_pattern(self.selection, edge), env=env, scale=scale)
        except Exception:
            self.desktop.__exit__(None, None, None)
            raise
        test.addCleanup(self.desktop.__exit__, None, None, None)

    def select(self, shot_name):
        """Opens a capture and drags the selection from its bottom-right corner
        to its top-left one; checks the look on the screen."""
        c, d = self.c, self.d
        left, top, w, h = self.selection
        c.open()
        for win in (c.overlay, c.frozen):
            self.test.assertTrue({'_NET_WM_STATE_SKIP_TASKBAR', '_NET_WM_STATE_SKIP_PAGER'} <= d.net_wm_state(win))
        c.drag((left + w, top + h), (left, top))
        c.dismiss(RELEASED)
        c.check_dimmed_once_painted(shot_name, self.selection, 2, outside=((10, 60), (d.width - 10, 10)))


class MonitorsCaptureTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-desktops-')
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_capture_across_monitors_saved_exactly(self):
        for arrangement in ACROSS:
            with self.subTest(arrangement=arrangement):
                desk = Desk(self, arrangement)
                c, d = desk.c, desk.d
                # The main window: fixed size, so no maximising.
                actions = subprocess.run(['xprop', '-id', str(c.app.main_window), '_NET_WM_ALLOWED_ACTIONS'],
                                         env=d.env, capture_output=True, text=True).stdout
                self.assertIn('_NET_WM_ACTION_CLOSE', actions)
                self.assertNotIn('MAXIMIZE', actions)
                desk.select('monitors-%s-selected.png' % arrangement)
                path = os.path.join(self.tmp, arrangement + '.bmp')
                c.save_as(desk.inside, path)
                c.dismiss(SAVED)
                c.wait_closed()
                c.check_file(path, desk.selection)
                desk.desktop.__exit__(None, None, None)

    def test_ctrl_c_copies_the_selection(self):
        # A cache folder of its own, as earlier runs that crashed left it:
        # a copy of each picture, a file cut short, open to everyone.
        cache = tempfile.mkdtemp(prefix='qorvinel-cache-')
        self.addCleanup(shutil.rmtree, cache, True)
        kept = os.path.join(cache, 'qorvinel')
        os.makedirs(kept, mode=0o755)
        for name in ('copy-20261201-101010-001.png', 'copy-20261201-101011-002.png', 'clipboard.png.new'):
            with open(os.path.join(kept, name), 'wb') as f:
                f.write(b'left over')
        desk = Desk(self, 'side-by-side', env={'XDG_CACHE_HOME': cache})
        c, d = desk.c, desk.d
        left, top, w, h = desk.selection
        desk.select('monitors-copy-selected.png')
        d.key('ctrl+c')
        c.wait_closed()
        expected = c.screen.crop((left, top, left + w, top + h))
        # Read by another X client, as an image and as a file, after the
        # capture windows are gone.
        png = os.path.join(self.tmp, 'pasted.png')
        with open(png, 'wb') as f:
            f.write(wait_for(lambda: clipboard(d, 'image/png'), 10, what='image on the clipboard'))
        self.assertEqual(list(Image.open(png).convert('RGB').getdata()), list(expected.getdata()))
        uris = clipboard(d, 'text/uri-list').decode().split()
        self.assertEqual(len(uris), 1)
        self.assertTrue(uris[0].startswith('file:///'))
        copied = Image.open(uris[0][len('file://'):]).convert('RGB')
        self.assertEqual(list(copied.getdata()), list(expected.getdata()))
        # The latest copy only, for its owner's eyes only.
        self.assertEqual(uris[0], 'file://' + os.path.join(kept, 'clipboard.png'))
        self.assertEqual(os.listdir(kept), ['clipboard.png'])
        self.assertEqual(os.stat(kept).st_mode & 0o777, 0o700)
        self.assertEqual(os.stat(os.path.join(kept, 'clipboard.png')).st_mode & 0o777, 0o600)
        # No save dialog came up and nothing went anywhere else.
        self.assertFalse(any(a['role'] == 'file chooser' for a in c.app.accessibles()))
        self.assertEqual(os.listdir(self.tmp), ['pasted.png'])


# Scale factors as Qt takes them from the environment or from Xft.dpi; the
# capture counts device pixels whatever the scale.
SCALES = [
    ('QT_SCALE_FACTOR=2', {'QT_SCALE_FACTOR': '2'}, None, 2),
    ('QT_SCALE_FACTOR=1.25', {'QT_SCALE_FACTOR': '1.25'}, None, 1.25),
    ('Xft.dpi 144 (1.5)', {}, 'Xft.dpi: 144', 1.5),
    ('mixed: first monitor 2, second 1', {'QT_SCREEN_SCALE_FACTORS': 'Q0=2;Q1=1'}, None, 2),
]


class ScaledCaptureTest(unittest.TestCase):
    def test_capture_at_scale_factors_saves_device_pixels(self):
        for name, env, resources, scale in SCALES:
            with self.subTest(scale=name), tempfile.TemporaryDirectory() as tmp:
                desk = Desk(self, 'side-by-side', env=env, scale=scale, resources=resources)
                c = desk.c
                desk.select('scaled-%s.png' % name.split()[0].replace('=', '-'))
                path = os.path.join(tmp, 'scaled.bmp')
                c.save_as(desk.inside, path)
                c.dismiss(SAVED)
                c.wait_closed()
                c.check_file(path, desk.selection)
                desk.desktop.__exit__(None, None, None)


class MonitorsPickerTest(unittest.TestCase):
    def test_picker_and_its_window_on_both_monitors(self):
        # A block of colour on each monitor.
        blocks = [(600, 600, 80, 80, (200, 30, 60)), (2400, 600, 80, 80, (20, 180, 90))]
        with MonitorsDesktop('side-by-side') as d:
            d.colour_window(blocks, background=BACKGROUND)
            app = d.start_qorvinel()
            win = app.main_window
            names = {n: app.control(n)['name'] for n in
                     ('编辑框_颜色值', '编辑框_红色', '编辑框_绿色', '编辑框_蓝色', '画板_大图', '标签_色块')}
            self.assertEqual(names, {'编辑框_颜色值': '颜色值', '编辑框_红色': '红色', '编辑框_绿色': '绿色',
                                     '编辑框_蓝色': '蓝色', '画板_大图': '放大镜', '标签_色块': '色块'})

            def frame_at(x, y):
                wait_for(lambda: d.frame_geometry(win)[:2] == (x, y), 5, what='window at %d,%d' % (x, y))

            def click(name):
                x, y, w, h = app.control(name)['extents']
                d.click(x + w // 2, y + h // 2)

            def over_window():
                x, y, w, h = d.geometry(win)
                d.move(x + w - 4, y + h - 4)

            def reading():
                return [app.control(n)['text'] for n in ('编辑框_颜色值', '编辑框_红色', '编辑框_绿色', '编辑框_蓝色')]

            # On the first monitor: its corners.
            click('按钮_开始')
            frame_at(0, 0)
            over_window()
            frame_at(1920 - WINDOW[0], 0)
            # The colour on the second monitor, in desktop coordinates.
            d.move(2430, 630)
            wait_for(lambda: d.window_name(win) == 'X:2430 Y:630', 5, what='title')
            wait_for(lambda: reading() == ['#5AB414', '20', '180', '90'], 5, what='reading on the second monitor')
            # Alt+A with the pointer there: centred on the second monitor.
            d.key('alt+a')
            frame_at(1920 + (1280 - WINDOW[0]) // 2, (1024 - WINDOW[1]) // 2)
            d.screenshot('monitors-picker-centred.png')
            # Picking from there: the second monitor's corners, never the gap
            # below its short side or the first monitor.
            click('按钮_开始')
            frame_at(1920, 0)
            over_window()
            frame_at(3200 - WINDOW[0], 0)
            over_window()
            frame_at(1920, 0)
            d.move(630, 630)
            wait_for(lambda: reading() == ['#3C1EC8', '200', '30', '60'], 5, what='reading on the first monitor')
            d.key('alt+a')
            frame_at((1920 - WINDOW[0]) // 2, (1080 - WINDOW[1]) // 2)

            # The colour as a web colour: Ctrl+C on the picker page...
            d.activate(win)
            d.key('ctrl+c')
            wait_for(lambda: clipboard(d, 'UTF8_STRING') == b'#C81E3C', 5, what='web colour from Ctrl+C')
            # ...and the swatch's menu, with the box keeping its own text.
            subprocess.run(['xclip', '-selection', 'clipboard', '-i'], input=b'other', env=d.env, timeout=10)
            wait_for(lambda: clipboard(d, 'UTF8_STRING') == b'other', 5, what='clipboard taken by xclip')
            x, y, w, h = app.control('标签_色块')['extents']
            d.click(x + w // 2, y + h // 2, button=3)
            time.sleep(0.5)
            d.xdotool('key', 'Down', 'Return')
            wait_for(lambda: clipboard(d, 'UTF8_STRING') == b'#C81E3C', 5, what='web colour from the menu')
            self.assertEqual(reading()[0], '#3C1EC8')


if __name__ == '__main__':
    unittest.main()
