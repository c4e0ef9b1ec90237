"""`qorvinel pick` and `qorvinel capture` as a key bound in the desktop's
settings runs them: a second process that hands its command to the program
already on the screen and ends, or starts the program when none runs."""
import subprocess
import unittest

from harness import Desktop, qorvinel_binary, wait_for
from test_capture import Capture
import test_picker
from test_picker import BLOCKS, RED, PickerDesktop

BUSY = 'Qorvinel 正在截图或有对话框未关闭，请先完成它'


def run_command(d, *args):
    """The command as the desktop runs it: same session, output kept."""
    return subprocess.run([qorvinel_binary(), *args], env=d.env, capture_output=True, text=True, timeout=60)


def qorvinel_pids(d):
    r = subprocess.run(['pgrep', '-x', 'qorvinel'], capture_output=True, text=True)
    mine = set()
    for pid in r.stdout.split():
        try:
            with open('/proc/%s/environ' % pid, 'rb') as f:
                if ('DISPLAY=%s' % d.display_name).encode() in f.read().split(b'\0'):
                    mine.add(int(pid))
        except OSError:
            pass
    return mine


class HandOverTest(unittest.TestCase):
    def test_pick_starts_pick_mode_in_the_running_program(self):
        with PickerDesktop(self) as p:
            d = p.d
            # The person is on another page of the window.
            tab = [a for a in p.app.accessibles() if a['role'] == 'page tab' and a['name'] == '转换'][0]
            x, y, w, h = tab['extents']
            d.click(x + w // 2, y + h // 2)
            p.app.wait_control_showing('按钮_转换')

            r = run_command(d, 'pick')
            self.assertEqual((r.returncode, r.stderr), (0, ''))
            wait_for(lambda: d.frame_geometry(p.win)[:2] == (0, 0), 10, what='window top-left')
            self.assertEqual(p.caption(), 'ALT+A键确认')
            self.assertTrue(p.app.control('画板_大图')['showing'])
            self.assertEqual(qorvinel_pids(d), {p.app.proc.pid})
            x, y, w, h, _ = BLOCKS[0]
            test_picker.PickColoursTest.check_reading(self, p, (x + 30, y + 30), RED, 'command-pick.png')

            r = run_command(d, 'pik')
            self.assertEqual(r.returncode, 2)
            self.assertIn('未知的命令：pik', r.stderr)

    def test_capture_opens_a_capture_and_pick_waits_for_its_end(self):
        with Desktop() as d:
            c = Capture(self, d)
            r = run_command(d, 'capture')
            self.assertEqual((r.returncode, r.stderr), (0, ''))
            pair = wait_for(lambda: len(c.full_screen_windows()) == 2 and c.full_screen_windows(), 10,
                            what='both capture windows')
            overlay = [w for w in pair if '_NET_WM_STATE_MODAL' in d.net_wm_state(w)][0]
            wait_for(lambda: d.active_window() == overlay, 10, what='selection window focused')
            d.screenshot('command-capture.png')

            # Pick mode behind a frozen screen would read the frozen picture.
            r = run_command(d, 'pick')
            self.assertEqual((r.returncode, r.stderr), (1, BUSY + '\n'))

            d.key('Escape')
            wait_for(lambda: d.is_viewable(c.app.main_window), 10, what='main window back')
            self.assertEqual(c.full_screen_windows(), [])
            self.assertEqual(c.app.control('按钮_开始')['name'], '开始取色')

    def test_pick_without_a_running_program_starts_one_picking(self):
        with Desktop() as d:
            d.colour_window([(x, y, w, h, c) for (x, y, w, h, c) in BLOCKS], background=(64, 64, 64))
            app = d.start_qorvinel(args=('pick',), wait=False)

            def picking_window():
                out = d.xdotool('search', '--onlyvisible', '--pid', app.proc.pid, check=False)
                for win in map(int, out.split()):
                    if d.frame_geometry(win)[:3] == (0, 0, 220):
                        return win
                return None
            win = wait_for(picking_window, 15, what='main window top-left')
            wait_for(lambda: app.control('按钮_开始')['name'] == 'ALT+A键确认', 10, what='picking')
            d.move(430, 330)
            wait_for(lambda: d.window_name(win) == 'X:430 Y:330', 5, what='ticking')
            self.assertTrue(app.running())

            # It is the session's program now: the next start only brings it
            # forward.
            r = run_command(d)
            self.assertEqual((r.returncode, r.stderr), (0, ''))
            self.assertEqual(qorvinel_pids(d), {app.proc.pid})


if __name__ == '__main__':
    unittest.main()
