"""The region screenshot as a person uses it: the frozen, dimmed screen, a
rubber band dragged with the real pointer, the save dialog, and the file,
read back with Pillow and compared with what the screen showed."""
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image, ImageDraw

from harness import Desktop, wait_for

RELEASED = '截图成功！双击图片保存,右键单击重新截图,ESC键退出截屏状态！'
SAVED = '图片截取成功！'
IN_USE = '文件被占用！保存失败'

BACKGROUND = (64, 64, 64)
# Lines of their own colour on both sides of every edge of the selection
# (columns 100-149, rows 100-129), so that a picture off by one pixel shows.
PATTERN = [
    (400, 400, 40, 40, (250, 250, 250)),
    (90, 90, 70, 50, (200, 40, 40)),
    (120, 110, 10, 10, (40, 200, 40)),
    (99, 90, 1, 50, (0, 0, 255)), (100, 90, 1, 50, (255, 255, 0)),
    (149, 90, 1, 50, (0, 255, 255)), (150, 90, 1, 50, (255, 0, 255)),
    (90, 99, 70, 1, (10, 120, 10)), (90, 100, 70, 1, (120, 10, 120)),
    (90, 129, 70, 1, (30, 60, 90)), (90, 130, 70, 1, (90, 60, 30)),
]


def expected_screen(width, height, pattern=PATTERN):
    img = Image.new('RGB', (width, height), BACKGROUND)
    draw = ImageDraw.Draw(img)
    for x, y, w, h, colour in pattern:
        draw.rectangle((x, y, x + w - 1, y + h - 1), fill=colour)
    return img


def dimmed(colour):
    # Black at 200 of 255 over the colour.
    return tuple((c * 55 + 127) // 255 for c in colour)


def close(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def bmp_header(path):
    with open(path, 'rb') as f:
        head = f.read(54)
    magic, size, _, _, offset, _, width, height, _, bits, compression = struct.unpack('<2sIHHIIiiHHI', head[:34])
    return {'magic': magic, 'size': size, 'width': width, 'height': height, 'bits': bits,
            'compression': compression, 'file_size': os.path.getsize(path)}


class Capture:
    """One running program on one desktop, and the steps of a capture."""

    def __init__(self, test, d, pattern=PATTERN, env=None, scale=1, size=None):
        # `scale`: device pixels per logical one where the main window is, for
        # the screen reader's logical positions. `size`: the pattern's, where
        # the screen is to grow.
        self.test, self.d, self.scale = test, d, scale
        d.colour_window(pattern, background=BACKGROUND, size=size)
        self.app = d.start_qorvinel(env=env)
        self.screen = expected_screen(*(size or (d.width, d.height)), pattern)
        tab = [a for a in self.app.accessibles() if a['role'] == 'page tab' and a['name'] == '截图'][0]
        self.click_middle(tab['extents'])
        self.app.wait_control_showing('按钮_截图')

    def click_middle(self, extents):
        x, y, w, h = [v * self.scale for v in extents]
        self.d.click(int(x + w / 2), int(y + h / 2))

    def windows(self):
        out = self.d.xdotool('search', '--onlyvisible', '--pid', self.app.proc.pid, check=False)
        return [int(w) for w in out.split()] if out else []

    def full_screen_windows(self):
        full = (0, 0, self.d.width, self.d.height)
        return [w for w in self.windows() if self.d.is_viewable(w) and self.d.frame_geometry(w) == full]

    def stacking_position(self, win):
        """Index of the window's top-level ancestor among the root's children,
        bottom first."""
        dpy = self.d.dpy
        root = dpy.screen().root
        w = dpy.create_resource_object('window', win)
        while True:
            parent = w.query_tree().parent
            if parent.id == root.id:
                break
            w = parent
        return [c.id for c in root.query_tree().children].index(w.id)

    def open(self, start=None):
        """Opens a capture with the button, or with `start()`."""
        if start:
            start()
        else:
            self.click_middle(self.app.control('按钮_截图')['extents'])
        pair = wait_for(lambda: len(self.full_screen_windows()) == 2 and self.full_screen_windows(), 10,
                        what='both capture windows')
        overlay = [w for w in pair if '_NET_WM_STATE_MODAL' in self.d.net_wm_state(w)]
        self.test.assertEqual(len(overlay), 1)
        self.overlay = overlay[0]
        self.frozen = [w for w in pair if w != self.overlay][0]
        self.test.assertFalse(self.d.is_viewable(self.app.main_window))
        # The window manager settles the order and the focus after both are
        # mapped; a selection window left beneath, or without the keyboard,
        # would fail here.
        wait_for(lambda: self.stacking_position(self.overlay) > self.stacking_position(self.frozen), 10,
                 what='selection window above the frozen screen')
        wait_for(lambda: self.d.active_window() == self.overlay, 10, what='selection window focused')

    def drag(self, start, end, steps=8):
        d = self.d
        d.move(*start)
        d.xdotool('mousedown', 1)
        for i in range(1, steps + 1):
            d.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(0.02)
        d.xdotool('mouseup', 1)

    def wait_message(self, text):
        wait_for(lambda: text in self.app.texts(), 10, what='message %s' % text)

    def dismiss(self, text):
        self.wait_message(text)
        self.d.key('Return')
        wait_for(lambda: text not in self.app.texts(), 10, what='message %s gone' % text)

    def save_as(self, inside, path, shot=None):
        """Double-clicks the selection and answers the save dialog with `path`."""
        self.d.click(*inside, repeat=2)
        wait_for(lambda: any(a['role'] == 'file chooser' or a['name'] == '请选择图片保存位置'
                             for a in self.app.accessibles()), 10, what='save dialog')
        self.app.wait_typing_field()
        if shot:
            self.d.screenshot(shot)
        self.d.type_text(path)
        if shot:
            self.d.screenshot(shot.replace('.png', '-typed.png'))
        self.d.key('Return')

    def check_dimmed_once_painted(self, shot_name, selection, tolerance, **kw):
        """check_dimmed() on the screen once it shows the look: a message box
        just dismissed leaves its place to be painted again, later on a
        loaded machine. A look that never comes fails with the details."""
        try:
            wait_for(lambda: self.dimmed_as(self.d.screenshot(), selection, tolerance, **kw), 10)
        except AssertionError:
            pass
        self.check_dimmed(self.d.screenshot(shot_name), selection, tolerance, **kw)

    def dimmed_as(self, shot, selection, tolerance, **kw):
        """check_dimmed() as a state to wait for."""
        try:
            self.check_dimmed(shot, selection, tolerance, **kw)
            return True
        except AssertionError:
            return False

    def handles(self, selection):
        """The selection's eight handles as (x, y, w, h) in device pixels:
        squares of about 7 logical pixels (odd, in device pixels) centred on
        its corner pixels and the middle pixels of its edges."""
        left, top, w, h = selection
        if w <= 0 or h <= 0:
            return []
        side = round(7 * max(1, self.scale))
        side += 1 - side % 2
        right, bottom = left + w - 1, top + h - 1
        cx, cy = left + (w - 1) // 2, top + (h - 1) // 2
        return [(x - side // 2, y - side // 2, side, side)
                for x, y in ((left, top), (cx, top), (right, top), (right, cy), (right, bottom), (cx, bottom),
                             (left, bottom), (left, cy))]

    def on_handle(self, selection, p):
        return any(x <= p[0] < x + s and y <= p[1] < y + s for x, y, s, _ in self.handles(selection))

    def check_dimmed(self, shot, selection, tolerance, outside=((10, 40), (405, 405), (95, 95))):
        """Outside the selection the frozen screen, dimmed; inside, within its
        border line, the frozen screen itself. The selection's handles are
        drawn over both. Before a selection the monitor is outlined, its size
        in the top-left corner: `outside` keeps clear of both."""
        left, top, w, h = selection
        edges = [(left - 1, top + h // 4), (left + w, top + h // 4), (left + w // 4, top - 1), (left + w // 4, top + h)]
        if w <= 0 or h <= 0:
            edges = []
        for p in [*outside, *[e for e in edges if not self.on_handle(selection, e)]]:
            self.test.assertTrue(close(shot.getpixel(p), dimmed(self.screen.getpixel(p)), tolerance),
                                 '%s: %s' % (p, shot.getpixel(p)))
        for y in range(top + 1, top + h - 1):
            for x in range(left + 1, left + w - 1):
                if self.on_handle(selection, (x, y)):
                    continue
                if not close(shot.getpixel((x, y)), self.screen.getpixel((x, y)), tolerance):
                    self.test.fail('selection pixel %d,%d is %s' % (x, y, shot.getpixel((x, y))))

    def check_file(self, path, region):
        head = bmp_header(path)
        left, top, w, h = region
        self.test.assertEqual((head['magic'], head['width'], abs(head['height']), head['bits']), (b'BM', w, h, 24))
        self.test.assertEqual(head['size'], head['file_size'])
        picture = Image.open(path).convert('RGB')
        self.test.assertEqual(picture.size, (w, h))
        self.test.assertEqual(list(picture.getdata()),
                              list(self.screen.crop((left, top, left + w, top + h)).getdata()))
        identify = subprocess.run(['identify', '-format', '%w %h', path], capture_output=True, text=True)
        self.test.assertEqual(identify.stdout.strip(), '%d %d' % (w, h))

    def wait_closed(self):
        wait_for(lambda: not self.full_screen_windows(), 10, what='capture windows gone')
        wait_for(lambda: self.d.is_viewable(self.app.main_window), 10, what='main window back')


class RegionScreenshotTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-capture-')
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_drag_both_ways_and_save(self):
        with Desktop() as d:
            c = Capture(self, d)
            for name, start, end in [('down-right', (100, 100), (150, 130)), ('up-left', (150, 130), (100, 100))]:
                with self.subTest(drag=name):
                    path = os.path.join(self.tmp, name)
                    c.open()
                    shot = d.screenshot('capture-dimmed-%s.png' % name)
                    c.check_dimmed(shot, (0, 0, 0, 0), 1)
                    c.drag(start, end)
                    c.wait_message(RELEASED)
                    d.screenshot('capture-released-%s.png' % name)
                    c.dismiss(RELEASED)
                    c.check_dimmed_once_painted('capture-selected-%s.png' % name, (100, 100, 50, 30), 1)
                    c.save_as((125, 115), path)
                    c.wait_message(SAVED)
                    # The file is complete before the message says so.
                    c.check_file(path + '.bmp', (100, 100, 50, 30))
                    c.dismiss(SAVED)
                    c.wait_closed()
                    c.check_file(path + '.bmp', (100, 100, 50, 30))

    def test_dimmed_look_with_compositor(self):
        with Desktop(compositor=True) as d:
            c = Capture(self, d)
            c.open()
            c.check_dimmed(d.screenshot('capture-dimmed-compositor.png'), (0, 0, 0, 0), 2)
            c.drag((100, 100), (150, 130))
            c.dismiss(RELEASED)
            c.check_dimmed_once_painted('capture-selected-compositor.png', (100, 100, 50, 30), 2)
            d.key('Escape')
            c.wait_closed()

    def test_esc_without_selection_keeps_tray_icon(self):
        with Desktop(tray=True) as d:
            c = Capture(self, d)
            c.open()
            d.key('Escape')
            c.wait_closed()

            def icon():
                small = [w for w in c.windows() if d.is_viewable(w) and d.geometry(w)[2] <= 64]
                return small[0] if small else None
            win = wait_for(icon, 5, what='tray icon')
            x, y, w, h = d.geometry(win)
            # A right click opens the icon's menu and leaves the icon; its
            # one entry, 截取上次区域, opens a plain capture while there is
            # no selection yet.
            d.click(x + w // 2, y + h // 2, button=3)
            menu = wait_for(lambda: next((m for m in c.windows() if d.is_viewable(m) and m != c.app.main_window
                                          and d.geometry(m)[2] > 64), None), 10, what='the icon\'s menu')
            d.screenshot('tray-menu.png')
            mx, my, mw, mh = d.geometry(menu)
            d.click(mx + mw // 2, my + mh // 2)
            wait_for(lambda: len(c.full_screen_windows()) == 2, 10, what='a capture from the menu')
            d.key('Escape')
            c.wait_closed()
            self.assertTrue(icon(), 'a right click leaves the icon')
            d.click(x + w // 2, y + h // 2)
            wait_for(lambda: icon() is None, 5, what='tray icon removed')
            self.assertTrue(d.is_viewable(c.app.main_window))

    def test_right_press_resets_selection(self):
        with Desktop() as d:
            c = Capture(self, d)
            c.open()
            c.drag((100, 100), (150, 130))
            c.dismiss(RELEASED)
            # The selection takes its own right press.
            d.click(125, 115, button=3)
            wait_for(lambda: c.dimmed_as(d.screenshot('capture-reset.png'), (0, 0, 0, 0), 1), 10,
                     what='selection reset')
            c.drag((230, 220), (200, 200))
            c.dismiss(RELEASED)
            path = os.path.join(self.tmp, 'second.bmp')
            c.save_as((215, 210), path)
            c.dismiss(SAVED)
            c.wait_closed()
            c.check_file(path, (200, 200, 30, 20))

    def test_locked_destination(self):
        path = os.path.join(self.tmp, 'locked.bmp')
        with open(path, 'wb') as f:
            f.write(b'an older picture' * 100)
        with open(path, 'rb') as f:
            before = f.read()
        holder = subprocess.Popen([sys.executable, '-c',
                                   'import fcntl, sys, time\n'
                                   'f = open(sys.argv[1], "r+b")\n'
                                   'fcntl.flock(f, fcntl.LOCK_EX)\n'
                                   'print("locked", flush=True)\n'
                                   'time.sleep(120)\n', path], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(holder.stdout.readline().strip(), 'locked')
            with Desktop() as d:
                c = Capture(self, d)
                c.open()
                c.drag((100, 100), (150, 130))
                c.dismiss(RELEASED)
                c.save_as((125, 115), path)
                # The dialog may first ask before replacing the file.
                def replace_question():
                    return [k for k in c.app.texts() if '已存在' in k or 'already exists' in k]
                wait_for(lambda: IN_USE in c.app.texts() or replace_question(), 10, what='an answer to the save')
                if replace_question():
                    d.key('alt+y')
                c.dismiss(IN_USE)
                # The capture goes on, the file as it was.
                self.assertEqual(len(c.full_screen_windows()), 2)
                self.assertEqual(open(path, 'rb').read(), before)
                d.key('Escape')
                c.wait_closed()
            self.assertEqual(open(path, 'rb').read(), before)
        finally:
            holder.kill()
            holder.wait()


if __name__ == '__main__':
    unittest.main()
