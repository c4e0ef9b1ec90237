"""Reading the text in a selection as a person does: a window of known text
on the screen, a capture, a rubber band around the text, the bar's 识别文字
clicked with the real pointer; then the window 识别结果 beside the selection
with the text selected in its box, the same text on the clipboard (read by
xclip, another client), the capture gone, and Esc closing the window."""
import json
import os
import sys
import unittest

from PIL import Image, ImageDraw, ImageFont

from harness import Desktop, wait_for
from test_capture import BACKGROUND, RELEASED, Capture
from test_capture_tools import clipboard_text
from test_markup import bar_buttons, press_button

FONT = '/usr/share/fonts/truetype/wqy/wqy-microhei.ttc'
LINES = ['文件已保存到桌面', 'The file was saved.']
TEXT_AT = (200, 200)


def text_screen(width, height):
    """The desktop's picture: the test's ground with two lines of 16 px text."""
    img = Image.new('RGB', (width, height), BACKGROUND)
    draw = ImageDraw.Draw(img)
    draw.rectangle((TEXT_AT[0], TEXT_AT[1], TEXT_AT[0] + 399, TEXT_AT[1] + 119), fill=(245, 245, 245))
    font = ImageFont.truetype(FONT, 16)
    for i, line in enumerate(LINES):
        draw.text((TEXT_AT[0] + 20, TEXT_AT[1] + 25 + 30 * i), line, font=font, fill=(20, 20, 20))
    return img


def show_picture(d, img):
    """A desktop-type window beneath every other one showing `img`."""
    path = os.path.join(d.tmp, 'screen.png')
    img.save(path)
    d._start([sys.executable, os.path.abspath(__file__), '--show', path], 'picture')
    x, y = TEXT_AT[0] + 5, TEXT_AT[1] + 5
    wait_for(lambda: d.pixel(x, y) == img.getpixel((x, y)), 10, what='picture window')


class OcrTest(unittest.TestCase):
    def test_button_result_window_and_clipboard(self):
        with Desktop() as d:
            img = text_screen(d.width, d.height)
            # The capture's own set-up paints its pattern; this desktop shows text.
            d.colour_window = lambda rects, background, size=None: show_picture(d, img)
            c = Capture(self, d, [])
            c.open()
            c.drag((TEXT_AT[0], TEXT_AT[1]), (TEXT_AT[0] + 400, TEXT_AT[1] + 120))
            c.dismiss(RELEASED)
            wait_for(lambda: '识别文字' in bar_buttons(c), 10, what='the bar')
            press_button(c, '识别文字')
            window = wait_for(lambda: (d.find_windows(name='识别结果') or [None])[0], 30, what='识别结果')
            want = '\n'.join(LINES)
            box = wait_for(lambda: [a for a in c.app.accessibles() if a['description'] == '编辑框_识别结果'], 10,
                           what='the result box')[0]
            self.assertEqual('\n'.join(l for l in box['text'].splitlines() if l), want)
            got = wait_for(lambda: clipboard_text(d), 10, what='text on the clipboard')
            self.assertEqual('\n'.join(l for l in got.splitlines() if l), want)
            # The capture is over, and the window stands beside the selection.
            wait_for(lambda: not c.full_screen_windows(), 10, what='capture ended')
            x, y, w, h = d.frame_geometry(window)
            self.assertGreaterEqual(x, TEXT_AT[0] + 400)
            self.assertIn('_NET_WM_STATE_ABOVE', d.net_wm_state(window))
            d.screenshot('ocr-result.png')
            d.key('Escape', window=window)
            wait_for(lambda: not d.find_windows(name='识别结果'), 10, what='识别结果 closed')


def _show(path):
    from Xlib import X, Xatom, Xutil, display as xdisplay
    img = Image.open(path).convert('RGB')
    d = xdisplay.Display()
    s = d.screen()
    w, h = img.size
    win = s.root.create_window(0, 0, w, h, 0, s.root_depth, X.InputOutput, X.CopyFromParent,
                               background_pixel=s.black_pixel, event_mask=X.ExposureMask)
    win.change_property(d.intern_atom('_NET_WM_WINDOW_TYPE'), Xatom.ATOM, 32,
                        [d.intern_atom('_NET_WM_WINDOW_TYPE_DESKTOP')])
    win.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=0, y=0, width=w, height=h)
    gc = win.create_gc()
    data = img.tobytes('raw', 'BGRX')
    win.map()
    while True:
        ev = d.next_event()
        if ev.type == X.Expose and ev.count == 0:
            for top in range(0, h, 16):
                rows = min(16, h - top)
                win.put_image(gc, 0, top, w, rows, X.ZPixmap, s.root_depth, 0, data[top * w * 4:(top + rows) * w * 4])
            d.flush()


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == '--show':
        _show(sys.argv[2])
    else:
        unittest.main()
