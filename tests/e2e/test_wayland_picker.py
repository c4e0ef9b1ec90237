"""The colour picker on GNOME's Wayland desktop, as a person uses it there:
the program an X11 client of XWayland, the colours on a native Wayland
window, the screen and the pointer from the desktop portal, the pointer
moved by the compositor; the desktop asks once whether the program may see
the screen."""
import sys
import unittest

import test_picker as x11
from desktop_gnome import GnomeDesktop
from harness import wait_for

GNOME_QUESTION = 'xdg-desktop-portal-gnome'
KDE_QUESTION = 'xdg-desktop-portal-kde'
REFUSED = '无法获取屏幕画面：桌面拒绝了屏幕共享请求。'


def picker_on(test, d):
    """The picker's helpers from the X11 tests, on this desktop and program."""
    d.colour_window(x11.RECTS, background=x11.BACKGROUND)
    p = x11.PickerDesktop(test)
    p.d, p.app = d, d.start_qorvinel()
    p.win = p.app.main_window
    return p


def start_picking(p, answer=None, question=GNOME_QUESTION):
    """Clicks the start button; answers the desktop's question when one is
    expected."""
    p.click_control('按钮_开始')
    if answer:
        p.d.press_dialog_button(question, answer, select_all=True)


def in_pick_mode(p):
    # The first start connects to the desktop's screen sharing and waits for
    # its first picture: seconds on a desktop rendering in software beside a
    # compiler (once more than 10 s on a fresh machine's first test run).
    wait_for(lambda: p.caption() == 'ALT+A键确认', 30, what='pick mode')


class GnomePickTest(unittest.TestCase):
    def test_reads_a_native_window_then_starts_again_without_asking(self):
        with GnomeDesktop() as d:
            p = picker_on(self, d)
            start_picking(p, 'Share')
            in_pick_mode(p)
            check = x11.PickColoursTest.check_reading
            for (x, y, w, h, colour) in x11.BLOCKS:
                with self.subTest(colour=colour):
                    check(self, p, (x + 30, y + 30), colour, 'wayland-picker-%02x%02x%02x.png' % colour)
            for pointer in [(830, 330), (831, 330)]:
                with self.subTest(pointer=pointer):
                    check(self, p, pointer, x11.colour_at(*pointer), 'wayland-picker-checker-%d-%d.png' % pointer)
            # Where GNOME lets the window go in pick mode (its top bar stays
            # free): printed for the notes, the tests above need no more.
            print('pick mode frame on GNOME:', d.frame_geometry(p.win), file=sys.stderr)

            # A second start of the program: the kept permission, no question.
            p.app.proc.terminate()
            p.app.wait_exit()
            p.app = d.start_qorvinel()
            p.win = p.app.main_window
            start_picking(p)
            in_pick_mode(p)
            check(self, p, (430, 330), x11.RED, 'wayland-picker-second-start.png')

    def test_refused_screen_ends_pick_mode_with_a_message(self):
        with GnomeDesktop() as d:
            p = picker_on(self, d)
            start_picking(p, 'Cancel')
            wait_for(lambda: REFUSED in p.app.texts(), 10, what='the refusal message')
            d.screenshot('wayland-picker-refused.png')
            # The box has the keyboard, though the desktop's question had the
            # last click.
            d.key('Return')
            wait_for(lambda: REFUSED not in p.app.texts(), 10, what='message closed')
            self.assertEqual(p.caption(), '开始取色')
            self.assertTrue(p.app.running())
            self.assertTrue(d.is_viewable(p.win))
            # The program goes on: asked again, allowed this time, it reads.
            start_picking(p, 'Share')
            in_pick_mode(p)
            p.point_at(430, 330)
            self.assertEqual(p.texts(), ['#FF', '255', '0', '0'])


if __name__ == '__main__':
    unittest.main()
