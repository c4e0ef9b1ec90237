"""The desktop's services lost and found, on GNOME's Wayland desktop:
PipeWire, WirePlumber or the screen-sharing portal killed while pick mode
runs. The program says once that screen sharing ended, ends pick mode,
leaves no window over the screen and goes on; once the service is back
(started again here, as the session's service manager would), the next pick
mode reads the screen without a restart of the program and without asking
again. The compositor ending (killed, as when it crashes) ends the program
at once, without a crash of its own and without a process left. A capture
whose screen is already frozen needs nothing more from the desktop: it goes
on, and the person hears of the loss once it is over."""
import os
import signal
import subprocess
import tempfile
import unittest

import test_picker as x11
from desktop_gnome import GnomeDesktop
from desktop_kwin import KwinDesktop
from harness import wait_for
from test_wayland_capture import SELECTION, WaylandCapture
from test_wayland_picker import KDE_QUESTION, in_pick_mode, picker_on, start_picking
from wayland_session import LIBEXEC

ENDED = '无法获取屏幕画面：桌面结束了屏幕共享。'


def session_pids(d, name):
    """This session's processes of that name."""
    found = []
    for pid in d._session_pids():
        try:
            with open('/proc/%d/comm' % pid) as f:
                if f.read().strip() == name[:15]:
                    found.append(pid)
        except OSError:
            continue
    return found


def kill(d, name):
    pids = session_pids(d, name)
    assert pids, '%s is not running' % name
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    wait_for(lambda: not session_pids(d, name), 10, what='%s gone' % name)


def pipewire_listening(d):
    """Started again until one answers: the one killed a moment ago can
    still hold its socket's lock, and a new one then gives up at once."""
    if not session_pids(d, 'pipewire'):
        d._start(['pipewire'], 'pipewire-again')
        return False
    return subprocess.run(['pw-cli', 'info', '0'], env=d.env, capture_output=True, timeout=10).returncode == 0


def start_again(d, name):
    if name == 'pipewire':
        wait_for(lambda: pipewire_listening(d), 30, what='pipewire again')
        d._start(['wireplumber'], 'wireplumber-again')
    elif name == 'wireplumber':
        d._start(['wireplumber'], 'wireplumber-again')
    else:
        d._start([os.path.join(LIBEXEC, name)], name + '-again')
        d._wait_bus_name('org.freedesktop.portal.Desktop')
    # The harness's own pointer and keys go through a compositor session
    # that has a PipeWire stream too: a new one for the new PipeWire, which
    # the compositor can start only once PipeWire listens.
    if hasattr(d, '_remote'):
        d._remote = None
        d._with_session(lambda session, streams: None)


def covering_windows(d, app):
    out = d.xdotool('search', '--onlyvisible', '--pid', app.proc.pid, check=False)
    covering = {(0, 0, d.width, d.height), tuple(d.work_area())}
    return [int(w) for w in out.split() if d.is_viewable(int(w)) and d.frame_geometry(int(w)) in covering]


class ServicesLostTest(unittest.TestCase):
    def lost_during_pick_mode(self, service):
        with GnomeDesktop() as d:
            p = picker_on(self, d)
            start_picking(p, 'Share')
            in_pick_mode(p)
            p.point_at(430, 330)
            kill(d, service)
            wait_for(lambda: ENDED in p.app.texts(), 30, what='the message that sharing ended')
            d.screenshot('wayland-%s-lost.png' % service)
            # One message box says it, and no second one follows.
            self.assertEqual(sum(1 for a in p.app.accessibles() if ENDED in (a['name'], a['text'])), 1)
            self.assertEqual(p.caption(), '开始取色')
            self.assertEqual(covering_windows(d, p.app), [])
            self.assertTrue(p.app.running())

            # Closed through the screen reader's interface: the harness's
            # own keys and pointer went with PipeWire.
            # (Its caption is the platform's, in the session's language.)
            buttons = [a['name'] for a in p.app.accessibles() if a['role'] == 'push button']
            ok = next((b for b in buttons if b.startswith(('确定', 'OK'))), None)
            self.assertIsNotNone(ok, buttons)
            d.press_dialog_button('Qorvinel', ok)
            self.assertNotIn(ENDED, p.app.texts())
            start_again(d, service)
            # Back: the next pick mode reads the screen, no question asked.
            # (The first event of the harness's new input session may be
            # lost: a move that does not matter.)
            d.move(600, 600)
            start_picking(p)
            in_pick_mode(p)
            p.point_at(431, 331)
            self.assertEqual(p.texts(), ['#FF', '255', '0', '0'])
            self.assertNotIn(ENDED, p.app.texts())
            d.screenshot('wayland-%s-back.png' % service)

    def test_pipewire_killed_during_pick_mode(self):
        self.lost_during_pick_mode('pipewire')

    def test_wireplumber_killed_during_pick_mode(self):
        # The links it made go with it: the stream stops.
        self.lost_during_pick_mode('wireplumber')

    def test_portal_killed_during_pick_mode(self):
        self.lost_during_pick_mode('xdg-desktop-portal')

    def test_pipewire_killed_during_a_capture(self):
        folder = tempfile.mkdtemp(prefix='qorvinel-wl-lost-')
        with GnomeDesktop() as d:
            c = WaylandCapture(self, d)
            c.open_asked('services-lost')
            kill(d, 'pipewire')
            # The harness's pointer comes back with PipeWire; the capture
            # never needed it again.
            start_again(d, 'pipewire')
            d.screenshot('wayland-pipewire-lost-capture.png')
            self.assertNotIn(ENDED, c.app.texts())
            c.save(SELECTION, 'services-lost', folder)
            # Told once, now that the capture is over.
            wait_for(lambda: ENDED in c.app.texts(), 30, what='the message that sharing ended')
            d.screenshot('wayland-pipewire-lost-after-capture.png')
            self.assertEqual(sum(1 for a in c.app.accessibles() if ENDED in (a['name'], a['text'])), 1)
            self.assertEqual(c.full_screen_windows(), [])
            c.dismiss(ENDED)
            # The next capture takes the screen afresh, no question asked.
            c.open()
            c.save(SELECTION, 'services-back', folder)
            self.assertNotIn(ENDED, c.app.texts())

    def test_pipewire_killed_during_pick_mode_on_kwin(self):
        # KWin's virtual screen streams no frames: the loss is noticed with
        # nothing flowing, and the next start is what comes back.
        with KwinDesktop() as d:
            p = picker_on(self, d)
            start_picking(p, 'Share', question=KDE_QUESTION)
            in_pick_mode(p)
            kill(d, 'pipewire')
            wait_for(lambda: ENDED in p.app.texts(), 30, what='the message that sharing ended')
            d.screenshot('wayland-kwin-pipewire-lost.png')
            self.assertEqual(sum(1 for a in p.app.accessibles() if ENDED in (a['name'], a['text'])), 1)
            self.assertEqual(p.caption(), '开始取色')
            self.assertEqual(covering_windows(d, p.app), [])
            d.key('Return')
            wait_for(lambda: ENDED not in p.app.texts(), 10, what='message closed')
            start_again(d, 'pipewire')
            start_picking(p)
            in_pick_mode(p)
            self.assertNotIn(ENDED, p.app.texts())
            d.screenshot('wayland-kwin-pipewire-back.png')

    def test_compositor_ending_ends_the_program(self):
        with GnomeDesktop() as d:
            p = picker_on(self, d)
            start_picking(p, 'Share')
            in_pick_mode(p)
            # As when it crashes; XWayland loses its compositor with it.
            d.compositor_proc.kill()
            status = p.app.wait_exit(30)
            # An exit of its own, not a signal (a crash, an abort).
            self.assertGreaterEqual(status, 0)
            self.assertNotIn('Segmentation', p.app.log())
            binary = os.path.realpath(os.environ['QORVINEL_BIN'])
            left = [pid for pid in d._session_pids() if _exe(pid) == binary]
            self.assertEqual(left, [])


def _exe(pid):
    try:
        return os.path.realpath('/proc/%d/exe' % pid)
    except OSError:
        return None


if __name__ == '__main__':
    unittest.main()
