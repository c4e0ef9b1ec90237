"""Pick mode on KWin's Wayland desktop: the window dodges the pointer and
Alt+A, which only the portal's global shortcut can deliver while a native
Wayland window has the focus, ends pick mode."""
import time
import unittest

from desktop_kwin import KwinDesktop
from harness import wait_for
from test_wayland_picker import KDE_QUESTION, in_pick_mode, picker_on, start_picking


class KwinPickTest(unittest.TestCase):
    def test_window_dodges_and_alt_a_ends_pick_mode(self):
        with KwinDesktop() as d:
            p = picker_on(self, d)
            start_picking(p, 'Share', question=KDE_QUESTION)
            in_pick_mode(p)
            wait_for(lambda: d.frame_geometry(p.win)[:2] == (0, 0), 10, what='window top-left')
            cx, cy, cw, ch = p.extents('画板_大图')
            d.move(cx + cw // 2, cy + ch // 2)
            right = wait_for(lambda: (lambda g: g if g[0] > d.width // 2 and g[1] == 0 else None)(
                d.frame_geometry(p.win)), 10, what='window in the right corner')
            self.assertEqual(right[0] + right[2], d.width)
            d.screenshot('wayland-kwin-dodge.png')
            # Alt+A with a native window focused: only the portal's global
            # shortcut can bring it to the program. (KWin's virtual screen
            # sends the stream no frames, so the pointer over that window is
            # not followed here; GNOME's run covers the readings.)
            d.click(900, 700)
            d.key('alt+a')
            wait_for(p.centred, 10, what='centred after Alt+A')
            self.assertEqual(p.caption(), '开始取色')
            # No tick follows: the pointer over the program's own window, which
            # the X server does follow, leaves the title alone.
            title = d.window_name(p.win)
            x, y, w, h = d.geometry(p.win)
            d.move(x + w // 2, y + h - 5)
            time.sleep(0.5)
            self.assertEqual(d.window_name(p.win), title)


if __name__ == '__main__':
    unittest.main()
