"""The Windows build on a desk of two monitors, under Wine: the picker reads
the monitor the pointer is on (also one left of the primary, at negative
coordinates) and Alt+A centres the window on that monitor."""
import unittest

from harness import wait_for
from test_capture import BACKGROUND, expected_screen
from test_desktops import ACROSS, WINDOW, edge_pattern
from test_picker import magnifier_faults
from test_windows import click_page, outer_rect, page_point, swatch_page_origin
from wine import WineMonitorsDesktop

# Per arrangement: a point on the monitor that is not the primary one (X
# coordinates) and the colour the edge pattern has there.
PICK = {
    'side-by-side': ((1935, 121), (40, 40, 200)),
    'left-of-primary': ((1265, 321), (200, 40, 40)),
}


class WindowsMonitorsTest(unittest.TestCase):
    def test_pick_and_place_on_the_other_monitor(self):
        for arrangement, (pointer, colour) in PICK.items():
            with self.subTest(arrangement=arrangement), WineMonitorsDesktop(arrangement) as d:
                selection, edge, _ = ACROSS[arrangement]
                pattern = edge_pattern(selection, edge)
                screen = expected_screen(d.width, d.height, pattern)
                d.colour_window(pattern, background=BACKGROUND)
                app = d.start_windows_program()
                w = app.main_window
                self.pick_and_place(d, w, arrangement, pointer, colour, screen)
                d.send_key(w, 'Escape')
                self.assertEqual(app.wait_exit(15), 0)

    def pick_and_place(self, d, w, arrangement, pointer, colour, screen):
        click_page(d, w, 41 + 56, 183 + 16)  # 开始取色
        d.move(*pointer)
        wait_for(lambda: d.window_name(w) == 'X:%d Y:%d' % d.to_windows(*pointer), 10, what='title')
        sx, sy = page_point(d, w, 145, 119)
        wait_for(lambda: d.pixel(sx + 12, sy + 12) == colour, 5, what='swatch %s' % (colour,))
        shot = d.screenshot('windows-monitors-%s-pick.png' % arrangement)
        px, py = swatch_page_origin(shot, (sx, sy), colour)
        faults = magnifier_faults(shot, (px + 21, py + 9, 152, 104), pointer,
                                  colour=lambda x, y: screen.getpixel((x, y)))
        self.assertEqual(faults[:5], [], '%d magnifier pixels wrong' % len(faults))
        # Alt+A with the pointer there: centred on that monitor.
        d.send_key(w, 'alt+a')
        mx, my, mw, mh = d.monitor_at(*pointer)
        centred = d.to_windows(mx + (mw - WINDOW[0]) // 2, my + (mh - WINDOW[1]) // 2)
        wait_for(lambda: outer_rect(d, d.window_name(w))[:2] == centred, 10, what='window centred')


if __name__ == '__main__':
    unittest.main()
