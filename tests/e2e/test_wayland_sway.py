"""The program on headless sway, a tiling Wayland desktop whose portal gives
still pictures but never the pointer's position: the main window floats at
its own size and places itself, pick mode reads a frozen picture of the
screen under a window of ours (the native window's colours, the dodge, Alt+A
and a click ending it), captures are saved pixel-exact on one and two
monitors, and `qorvinel pick` / `qorvinel capture` reach the running
program. With wlroots' own portal backend alone the portal gives no still
pictures, and the program says what helps."""
import unittest

import test_picker as x11
import test_wayland_capture as wl_capture
from desktop_sway import SwayDesktop
from harness import qorvinel_binary, wait_for
from test_wayland_picker import in_pick_mode, picker_on

MAIN_SIZE = (220, 291)
NO_ONE_TO_ASK = ('无法获取屏幕画面：桌面不允许截图，因为没有能询问你是否允许的门户后端；屏幕共享也未能开始。\n'
                 '请在桌面自带的门户后端（如 xdg-desktop-portal-wlr）之外，\n'
                 '再安装 xdg-desktop-portal-gtk，然后重新登录。')


def frozen_windows(d, app):
    """The program's windows showing over the whole of the first monitor or
    more: the still picture (and a capture's windows)."""
    out = d.xdotool('search', '--onlyvisible', '--pid', app.proc.pid, check=False)
    mx, my, mw, mh = d.monitors[0]
    return [w for w in map(int, out.split()) if d.is_viewable(w) and
            (lambda g: g[0] <= mx and g[1] <= my and g[2] >= mw and g[3] >= mh)(d.geometry(w))]


def run_command(d, *args):
    """The command as a key bound in sway's configuration runs it."""
    return d.run([qorvinel_binary(), *args], text=True, timeout=60)


class SwayPickTest(unittest.TestCase):
    def start_frozen(self, d, p, shot=None):
        p.click_control('按钮_开始')
        in_pick_mode(p)
        wait_for(lambda: frozen_windows(d, p.app), 10, what='frozen screen shown')
        wait_for(lambda: d.frame_geometry(p.win)[:2] == (0, 0), 10, what='window top-left')
        if shot:
            d.screenshot(shot)

    def test_floating_window_reads_the_frozen_screen_dodges_and_ends(self):
        with SwayDesktop() as d:
            p = picker_on(self, d)
            # Floating at its own size, not tiled over the workspace.
            node = d.x11_node(p.win)
            self.assertEqual(node['type'], 'floating_con')
            self.assertEqual(d.geometry(p.win)[2:], MAIN_SIZE)

            x, y, w, h = d.frame_geometry(p.win)
            was_under_window = (x + w // 2, y + h // 2)
            self.start_frozen(d, p, 'sway-pick-frozen.png')
            self.assertEqual(d.geometry(p.win)[2:], MAIN_SIZE)
            # The picture was taken without the main window: where it stood
            # is the screen beneath, not a still copy of the window.
            x11.PickColoursTest.check_reading(self, p, was_under_window, x11.colour_at(*was_under_window),
                                              'sway-pick-where-window-was.png')
            # The frame sway draws (title bar and border) is in the corner,
            # not just the window inside it.
            box = d.x11_node(p.win)
            self.assertEqual((box['deco_rect']['x'], box['deco_rect']['y']), (0, 0))
            check = x11.PickColoursTest.check_reading
            for (x, y, w, h, colour) in x11.BLOCKS:
                with self.subTest(colour=colour):
                    check(self, p, (x + 30, y + 30), colour, 'sway-pick-%02x%02x%02x.png' % colour)
            for pointer in [(830, 330), (831, 330)]:
                with self.subTest(pointer=pointer):
                    check(self, p, pointer, x11.colour_at(*pointer), 'sway-pick-checker-%d-%d.png' % pointer)

            # The pointer onto the window and along it, as a hand moves it
            # (XWayland reports a jump into a window as an enter, no move):
            # the window goes to the other corner.
            cx, cy, cw, ch = p.extents('画板_大图')
            d.move(cx + 5, cy + 5)
            d.move(cx + cw // 2, cy + ch // 2)
            right = wait_for(lambda: (lambda g: g if g[0] > d.width // 2 and g[1] == 0 else None)(
                d.frame_geometry(p.win)), 10, what='window in the right corner')
            self.assertEqual(right[0] + right[2], d.width)
            d.screenshot('sway-pick-dodged.png')

            # Alt+A ends pick mode; the still picture goes with it.
            p.point_at(430, 330)
            d.key('alt+a')
            wait_for(lambda: p.caption() == '开始取色', 10, what='pick mode ended by Alt+A')
            wait_for(lambda: not frozen_windows(d, p.app), 10, what='frozen screen gone')
            wait_for(p.centred, 10, what='centred after Alt+A')
            self.assertEqual(p.texts(), ['#FF', '255', '0', '0'])

            # A left click ends it too, keeping the colour under the pointer.
            self.start_frozen(d, p)
            p.point_at(530, 330)
            d.click(530, 330)
            wait_for(lambda: p.caption() == '开始取色', 10, what='pick mode ended by a click')
            wait_for(lambda: not frozen_windows(d, p.app), 10, what='frozen screen gone')
            self.assertEqual(p.texts(), ['#FFFFFF', '255', '255', '255'])
            self.assertTrue(p.app.running())


class SwayCapture(wl_capture.WaylandCapture):
    def full_screen_windows(self):
        return frozen_windows(self.d, self.app)

    def open(self):
        """As on X11, but what is on top is sway's to say, not the X
        stacking order it leaves behind: the selection window full-screen
        over every monitor, with the focus (the screen's look is checked in
        open_frozen)."""
        d = self.d
        self.click_middle(self.app.control('按钮_截图')['extents'])
        # The selection window; the frozen screen's window under it is
        # sway's to place, hidden by a window full-screen over it.
        overlay = wait_for(lambda: [w for w in self.full_screen_windows() if '_NET_WM_STATE_MODAL' in d.net_wm_state(w)],
                           10, what='selection window')
        self.test.assertEqual(len(overlay), 1)
        self.overlay = overlay[0]
        self.test.assertFalse(d.is_viewable(self.app.main_window))
        # 1: full-screen on its monitor; 2: over every monitor at once.
        mode = 2 if len(d.monitors) > 1 else 1
        wait_for(lambda: (lambda n: n and n['fullscreen_mode'] == mode and n['focused'])(d.x11_node(self.overlay)),
                 10, what='selection window full-screen over every monitor, with the focus')

    def open_frozen(self, name):
        """Opens the capture (sway asks nothing) and keeps what the
        compositor showed just before as the screen; the screen then shows
        dimmed on every monitor."""
        d = self.d
        self.screen = d.screenshot('sway-capture-before-%s.png' % name)
        self.open()
        inside = [(x + 10, y + h - 10) for x, y, w, h in d.monitors]
        self.check_dimmed_once_painted('sway-capture-dimmed-%s.png' % name, (0, 0, 0, 0), 2, outside=inside)


class SwayCaptureTest(unittest.TestCase):
    def test_saved_picture_is_the_screen(self):
        for monitors in [((1920, 1080),), ((1920, 1080), (1280, 1024))]:
            name = '%d-monitors' % len(monitors)
            with self.subTest(monitors=len(monitors)), SwayDesktop(monitors=monitors) as d:
                c = SwayCapture(self, d)
                c.open_frozen(name)
                # On two monitors from the native window on the first into
                # the second.
                selection = wl_capture.SELECTION if len(monitors) == 1 else (1880, 560, 80, 60)
                c.save(selection, 'sway-' + name, d.env['HOME'])


class SwayCommandTest(unittest.TestCase):
    def test_pick_and_capture_reach_the_running_program(self):
        with SwayDesktop() as d:
            p = picker_on(self, d)
            r = run_command(d, 'pick')
            self.assertEqual((r.returncode, r.stderr), (0, ''))
            in_pick_mode(p)
            wait_for(lambda: frozen_windows(d, p.app), 10, what='frozen screen shown')
            x11.PickColoursTest.check_reading(self, p, (430, 330), x11.RED, 'sway-command-pick.png')
            d.key('Escape')
            wait_for(lambda: p.caption() == '开始取色', 10, what='pick mode ended by Esc')
            wait_for(lambda: not frozen_windows(d, p.app), 10, what='frozen screen gone')

            r = run_command(d, 'capture')
            self.assertEqual((r.returncode, r.stderr), (0, ''))
            wait_for(lambda: frozen_windows(d, p.app), 10, what='capture windows')
            wait_for(lambda: not d.is_viewable(p.win), 10, what='main window hidden')
            d.screenshot('sway-command-capture.png')
            d.key('Escape')
            wait_for(lambda: d.is_viewable(p.win), 10, what='main window back')
            self.assertEqual(frozen_windows(d, p.app), [])


class SwayWithoutAskingBackendTest(unittest.TestCase):
    def told_once_and_ended(self, d, p, name):
        wait_for(lambda: NO_ONE_TO_ASK in p.app.texts(), 30, what='the message for ' + name)
        d.screenshot('sway-no-asking-backend-%s.png' % name)
        self.assertEqual(sum(1 for a in p.app.accessibles() if NO_ONE_TO_ASK in (a['name'], a['text'])), 1)
        d.key('Return')
        wait_for(lambda: NO_ONE_TO_ASK not in p.app.texts(), 10, what='message closed')
        # Ended: no pick mode, no window over the screen, the main window back.
        self.assertEqual(p.caption(), '开始取色')
        wait_for(lambda: d.is_viewable(p.win), 10, what='main window back')
        self.assertEqual(frozen_windows(d, p.app), [])

    def test_pick_mode_and_capture_say_a_backend_that_can_ask_is_needed(self):
        """Nothing can ask the person, so the portal leaves its screenshots
        out (the permission stored beforehand does not bring them back), and
        the screen sharing that stands in cannot start on this machine."""
        with SwayDesktop(backends=('wlr',)) as d:
            self.assertNotIn('org.freedesktop.portal.Screenshot', d.portal_interfaces)
            self.assertIn('org.freedesktop.portal.ScreenCast', d.portal_interfaces)
            p = picker_on(self, d)
            p.click_control('按钮_开始')
            self.told_once_and_ended(d, p, 'pick')

            tab = [a for a in p.app.accessibles() if a['role'] == 'page tab' and a['name'] == '截图'][0]
            x, y, w, h = tab['extents']
            d.click(x + w // 2, y + h // 2)
            p.app.wait_control_showing('按钮_截图')
            p.click_control('按钮_截图')
            self.told_once_and_ended(d, p, 'capture')
            self.assertTrue(p.app.running())

if __name__ == '__main__':
    unittest.main()
