"""Marking up a selection with the real pointer and keyboard: the bar beside
the selection, found by its accessible names; each kind of mark drawn through
its key or its button; a mark moved with the select tool; undo and redo; text
typed; the PNG saved and compared with the renderer's own picture of the same
marks (render_marks, built with the tests). Then the bar on the selection's
own monitor on two monitors, and a run at scale 2."""
import os
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image, ImageChops

from harness import REPO, Desktop, wait_for
from test_capture import RELEASED, SAVED, Capture
from test_desktops import Desk

TOOLS = ['矩形', '椭圆', '箭头', '直线', '画笔', '记号笔', '文字', '序号', '马赛克', '模糊', '选择',
         '撤销', '重做', '识别文字', '钉住', '复制', '保存', '取消']

EDITOR = '编辑框_标注文字'

# Stripes under the mosaic and the blur, so that both have something to hide.
STRIPES = [(330 + 6 * i, 410, 3, 120, (250, 250, 250) if i % 2 else (200, 40, 40)) for i in range(45)]
PATTERN = [(300, 150, 600, 400, (40, 90, 140)), *STRIPES]


def render_marks():
    return os.environ.get('QORVINEL_RENDER_MARKS', os.path.join(REPO, 'build', 'tests', 'capture', 'render_marks'))


def renderer_picture(screen, selection, marks, folder):
    """What the renderer draws of `marks` (render_marks' lines) over the
    frozen `screen` within `selection` (left, top, width, height)."""
    frozen, listed, want = (os.path.join(folder, n) for n in ('frozen.png', 'marks.txt', 'want.png'))
    screen.save(frozen)
    with open(listed, 'w', encoding='utf-8') as f:
        f.write('\n'.join(marks) + '\n')
    subprocess.run([render_marks(), frozen, ','.join(map(str, selection)), listed, want], check=True,
                   env={**os.environ, 'QT_QPA_PLATFORM': 'offscreen'}, timeout=60)
    return Image.open(want).convert('RGB')


def bar_buttons(c):
    """The bar's buttons the screen reader sees showing, by name."""
    return {a['name']: a['extents'] for a in c.app.accessibles()
            if a['name'] in TOOLS and a['description'] == a['name'] and a['showing']}


def press_button(c, name):
    x, y, w, h = [v * c.scale for v in bar_buttons(c)[name]]
    c.d.click(int(x + w / 2), int(y + h / 2))


def changed(d, at, before):
    return lambda: d.pixel(*at) != before


def save_with_ctrl_s(c, path):
    c.d.key('ctrl+s')
    wait_for(lambda: any(a['role'] == 'file chooser' or a['name'] == '请选择图片保存位置'
                         for a in c.app.accessibles()), 10, what='save dialog')
    c.app.wait_typing_field()
    c.d.type_text(path)
    c.d.key('Return')
    c.dismiss(SAVED)
    c.wait_closed()


class MarkupTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-markup-')
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def type_into_editor(self, c, text):
        """Types `text` a character at a time, each checked in the editor.
        xdotool types a character the keyboard lacks by mapping it to a spare
        key first; a client that reads the key before the new mapping loses
        the character, so one that does not arrive is typed again."""
        def typed():
            return [a['text'] for a in c.app.accessibles() if a['description'] == EDITOR][0]
        for i, ch in enumerate(text):
            for attempt in range(3):
                c.d.type_text(ch)
                try:
                    wait_for(lambda: typed() == text[:i + 1], 5, what='%r typed' % text[:i + 1])
                    break
                except AssertionError:
                    self.assertEqual(typed(), text[:i], 'the editor holds something else')
            else:
                self.fail('%r never arrived' % ch)

    def draw(self, c, start, end, probe=None):
        """A drag with the tool in hand; waits until the screen shows it."""
        before = c.d.pixel(*(probe or start))
        c.drag(start, end)
        wait_for(changed(c.d, probe or start, before), 10, what='mark drawn at %s' % (probe or start,))

    def test_each_kind_edited_undone_and_saved_as_the_renderer_draws_it(self):
        with Desktop() as d:
            c = Capture(self, d, PATTERN)
            c.open()
            c.drag((300, 150), (900, 550))
            c.dismiss(RELEASED)
            buttons = wait_for(lambda: len(bar_buttons(c)) == len(TOOLS) and bar_buttons(c), 10,
                               what='the bar with all its buttons')
            # In one row just below the selection, in the bar's order.
            xs = [buttons[n][0] for n in TOOLS]
            self.assertEqual(xs, sorted(xs))
            self.assertTrue(all(550 < buttons[n][1] < 600 for n in TOOLS), buttons)
            d.screenshot('markup-toolbar.png')

            press_button(c, '矩形')
            self.draw(c, (330, 180), (430, 260), probe=(380, 180))
            d.key('e')
            d.key('f')
            self.draw(c, (460, 180), (560, 260), probe=(510, 220))
            d.key('a')
            self.draw(c, (330, 300), (480, 360), probe=(400, 330))
            d.key('l')
            d.key('2')
            self.draw(c, (500, 300), (640, 380), probe=(570, 340))
            d.key('n')
            for x in (700, 760):
                before = d.pixel(x, 200)
                d.click(x, 200)
                wait_for(changed(d, (x, 200), before), 10, what='step at %d' % x)
            d.key('x')
            self.draw(c, (330, 420), (450, 520), probe=(391, 470))
            d.key('b')
            self.draw(c, (470, 420), (590, 520), probe=(530, 470))
            # The pen's path is the pointer's, as the X server delivered it:
            # checked apart from the rest below.
            d.key('p')
            self.draw(c, (780, 420), (870, 500), probe=(825, 460))
            d.key('t')
            d.click(620, 430)
            wait_for(lambda: any(a['description'] == EDITOR and a['showing'] for a in c.app.accessibles()),
                     10, what='the text editor')
            self.type_into_editor(c, 'Hello 中文')
            d.key('ctrl+Return')
            wait_for(lambda: not any(a['description'] == EDITOR and a['showing'] for a in c.app.accessibles()),
                     10, what='the text finished')
            d.screenshot('markup-marks.png')

            # The select tool: the rectangle's left edge dragged moves it.
            d.key('v')
            before = d.pixel(340, 230)
            c.drag((330, 220), (340, 230))
            wait_for(changed(d, (340, 230), before), 10, what='rectangle moved')
            d.screenshot('markup-moved.png')
            # Undone: the rectangle back where it was drawn; redone: moved.
            d.key('ctrl+z')
            wait_for(lambda: d.pixel(340, 230) == before, 10, what='move undone')
            d.key('ctrl+y')
            wait_for(lambda: d.pixel(340, 230) != before, 10, what='move redone')
            d.key('Escape')  # the select tool goes, with the held mark's handles

            path = os.path.join(self.tmp, 'marked.png')
            save_with_ctrl_s(c, path)

            want = renderer_picture(c.screen, (300, 150, 600, 400), [
                'rectangle colour=0 width=1 filled=0 font=1 scale=1 from=340,190 to=440,270',
                'ellipse colour=0 width=1 filled=1 font=1 scale=1 from=460,180 to=560,260',
                'arrow colour=0 width=1 filled=0 font=1 scale=1 from=330,300 to=480,360',
                'line colour=1 width=1 filled=0 font=1 scale=1 from=500,300 to=640,380',
                'step colour=0 width=1 filled=0 font=1 scale=1 from=700,200 to=700,200',
                'step colour=0 width=1 filled=0 font=1 scale=1 from=760,200 to=760,200',
                'mosaic colour=0 width=1 filled=0 font=1 scale=1 from=330,420 to=450,520',
                'blur colour=0 width=1 filled=0 font=1 scale=1 from=470,420 to=590,520',
                'text colour=0 width=1 filled=0 font=1 scale=1 from=620,430 to=620,430 text=Hello 中文',
            ], self.tmp)
            got = Image.open(path).convert('RGB')
            self.assertEqual(got.size, (600, 400))
            # The pen's box (in the selection's pixels) apart: it must differ
            # from the frozen screen there, and everything else be equal.
            pen = (470, 260, 580, 360)
            faults = [(x, y) for y in range(400) for x in range(600)
                      if not (pen[0] <= x < pen[2] and pen[1] <= y < pen[3])
                      and got.getpixel((x, y)) != want.getpixel((x, y))]
            self.assertEqual(faults[:10], [], '%d pixels differ' % len(faults))
            frozen_pen = c.screen.crop((300 + pen[0], 150 + pen[1], 300 + pen[2], 150 + pen[3]))
            self.assertNotEqual(list(got.crop(pen).getdata()), list(frozen_pen.getdata()))

    def test_bar_on_the_selections_monitor(self):
        desk = Desk(self, 'side-by-side')
        c, d = desk.c, desk.d
        c.open()
        # Mostly on the second monitor (from x 1920): the bar goes there.
        c.drag((1880, 300), (2300, 500))
        c.dismiss(RELEASED)
        buttons = wait_for(lambda: len(bar_buttons(c)) == len(TOOLS) and bar_buttons(c), 10, what='the bar')
        d.screenshot('markup-toolbar-two-monitors.png')
        for name, (x, y, w, h) in buttons.items():
            self.assertTrue(1920 <= x and x + w <= d.width, '%s at %s' % (name, (x, y, w, h)))
            self.assertTrue(500 < y, '%s at %s' % (name, (x, y, w, h)))
        d.key('Escape')
        c.wait_closed()

    def test_scale_2(self):
        with Desktop(width=1600, height=1000) as d:
            c = Capture(self, d, PATTERN, env={'QT_SCALE_FACTOR': '2'}, scale=2)
            c.open()
            c.drag((300, 150), (900, 550))
            c.dismiss(RELEASED)
            wait_for(lambda: len(bar_buttons(c)) == len(TOOLS), 10, what='the bar')
            d.key('r')
            self.draw(c, (331, 181), (431, 261), probe=(381, 181))
            d.key('n')
            before = d.pixel(701, 201)
            d.click(701, 201)
            wait_for(changed(d, (701, 201), before), 10, what='step')
            d.screenshot('markup-scale-2.png')
            path = os.path.join(self.tmp, 'scale2.png')
            save_with_ctrl_s(c, path)
            want = renderer_picture(c.screen, (300, 150, 600, 400), [
                'rectangle colour=0 width=1 filled=0 font=1 scale=2 from=331,181 to=431,261',
                'step colour=0 width=1 filled=0 font=1 scale=2 from=701,201 to=701,201',
            ], self.tmp)
            got = Image.open(path).convert('RGB')
            self.assertEqual(got.size, want.size)
            self.assertIsNone(ImageChops.difference(got, want).getbbox())


if __name__ == '__main__':
    unittest.main()
