"""The Wayland test desktops on their own, with a minimal portal client
instead of the program: each desktop's portal has its own backend and no
other, the screen-cast question is answered once and the kept permission
skips it afterwards, a native Wayland window shows exact colours in the
compositor's screenshot, the compositor's input moves the pointer, and on
KWin a global shortcut fires on a key press."""
import json
import os
import subprocess
import sys
import time
import unittest

from desktop_gnome import GnomeDesktop
from wayland_session import find_blocks
from desktop_kwin import KwinDesktop
from harness import wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, 'portal_probe.py')
SCREENCAST_DIALOG = 'xdg-desktop-portal-gnome'


def probe(d, *args):
    return subprocess.Popen([sys.executable, PROBE, *args], env=d.env, stdout=subprocess.PIPE, text=True)


class GnomeDesktopTest(unittest.TestCase):
    def test_portal_screen_cast_native_window_and_input(self):
        with GnomeDesktop(monitors=((1920, 1080), (1280, 1024))) as d:
            self.assertIn('org.freedesktop.portal.ScreenCast', d.portal_interfaces)
            # KDE's backend is installed too; this run must not fall back to it.
            self.assertNotIn('org.freedesktop.portal.GlobalShortcuts', d.portal_interfaces)
            self.assertEqual(d.monitors, [(0, 0, 1920, 1080), (1920, 0, 1280, 1024)])
            self.assertEqual((d.width, d.height), (3200, 1080))

            native = d.native_window([(100, 100, 40, 30, (255, 0, 0)), (300, 100, 1, 1, (0, 0, 255))],
                                     background=(0, 128, 0), title='native-blocks')
            shot = wait_for(lambda: (lambda s: s if find_blocks(s, (255, 0, 0)) else None)(d.screenshot()),
                            30, interval=0.5, what='native window on screen')
            red = find_blocks(shot, (255, 0, 0))
            self.assertEqual(red[2:], (40, 30))
            ox, oy = red[0] - 100, red[1] - 100
            self.assertEqual(find_blocks(shot, (0, 0, 255)), (ox + 300, oy + 100, 1, 1))
            self.assertNotIn('native-blocks', d.x11_window_names())
            # The compositor's pointer lands where it was sent, in the
            # native window's own coordinates.
            for x, y in [(110, 110), (301, 100)]:
                d.move(ox + x, oy + y)
                wait_for(lambda: native.lines[-1:] == [['pointer', str(x), str(y)]], 5,
                         what='pointer at %d,%d' % (x, y))

            # First request: the chooser, answered as a person would.
            first = probe(d, 'screencast')
            d.press_dialog_button(SCREENCAST_DIALOG, 'Share', select_all=True)
            answer = json.loads(first.communicate(timeout=60)[0])
            self.assertEqual(answer['response'], 0, answer)
            self.assertTrue(answer['restore_token'])
            placed = sorted((s[1]['position'], s[1]['size']) for s in answer['streams'])
            self.assertEqual(placed, [([0, 0], [1920, 1080]), ([1920, 0], [1280, 1024])])
            # Second start with the kept token: no question, same monitors.
            again = json.loads(probe(d, 'screencast', answer['restore_token']).communicate(timeout=20)[0])
            self.assertEqual(again['response'], 0, again)
            self.assertEqual(sorted((s[1]['position'], s[1]['size']) for s in again['streams']), placed)


class KwinDesktopTest(unittest.TestCase):
    def test_screen_cast_and_a_global_shortcut_fired_by_a_key(self):
        with KwinDesktop() as d:
            self.assertIn('org.freedesktop.portal.GlobalShortcuts', d.portal_interfaces)
            first = probe(d, 'screencast')
            d.press_dialog_button('xdg-desktop-portal-kde', 'Share', select_all=True)
            answer = json.loads(first.communicate(timeout=60)[0])
            self.assertEqual(answer['response'], 0, answer)
            self.assertEqual([s[1]['size'] for s in answer['streams']], [[1920, 1080]])
            again = json.loads(probe(d, 'screencast', answer['restore_token']).communicate(timeout=20)[0])
            self.assertEqual(again['response'], 0, again)

            listener = probe(d, 'shortcut', 'probe-key', '20')
            bound = json.loads(listener.stdout.readline())
            self.assertEqual(bound['response'], 0, bound)
            self.assertEqual([s[0] for s in bound['bound']], ['probe-key'])
            time.sleep(0.5)
            d.key('alt+a')
            line = listener.stdout.readline()
            listener.kill()
            listener.wait()
            self.assertEqual(json.loads(line)['activated'], 'probe-key')


if __name__ == '__main__':
    unittest.main()
