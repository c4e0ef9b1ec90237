"""The program as a person meets it: the main window, its pages, the hot key
it holds, the about button, and how it ends."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from harness import Desktop, qorvinel_binary, wait_for

NOTICE = 'Alt+A 已被其他程序占用（常见于聊天软件的截图快捷键），按 Esc 停止取色'

from Xlib import X, XK, display as xdisplay, error as xerror


def grab_alt_a(display_name, lock_mask=0):
    """Tries, as another X client, to grab Alt+A on the root window. True if
    the server allowed it."""
    d = xdisplay.Display(display_name)
    try:
        keycode = d.keysym_to_keycode(XK.XK_a)
        catcher = xerror.CatchError(xerror.BadAccess)
        d.screen().root.grab_key(keycode, X.Mod1Mask | lock_mask, True, X.GrabModeAsync, X.GrabModeAsync,
                                 onerror=catcher)
        d.sync()
        return catcher.get_error() is None
    finally:
        d.close()


class MainWindowTest(unittest.TestCase):
    def test_frame_on_top_pages_and_exit(self):
        with Desktop() as d:
            app = d.start_qorvinel()
            w = app.main_window
            self.assertEqual(d.frame_geometry(w), (50, 50, 220, 291))
            self.assertIn('_NET_WM_STATE_ABOVE', d.net_wm_state(w))
            self.assertEqual(d.window_name(w), 'Qorvinel')

            tabs = [a for a in app.accessibles() if a['role'] == 'page tab']
            self.assertEqual([t['name'] for t in tabs], ['取色', '截图', '转换', '关于'])
            x, y, fw, fh = d.frame_geometry(w)
            def page():
                return {a['description'] for a in app.accessibles() if a['showing'] and a['description']}
            # The first page shows from the start; each click on another tab
            # changes the controls shown.
            shown = page()
            for i, tab in enumerate(tabs):
                tx, ty, tw, th = tab['extents']
                d.click(tx + tw // 2, ty + th // 2)
                if i:
                    shown = wait_for(lambda: page() != shown and page(), 10, what='page %s' % tab['name'])
                shot = d.screenshot().crop((x, y, x + fw, y + fh))
                shot.save(os.path.join(os.environ.get('QORVINEL_E2E_ARTIFACTS', '/tmp'),
                                       'page-%s.png' % tab['name']))
                showing = [a for a in app.accessibles() if a['showing'] and a['role'] in
                           ('push button', 'radio button', 'label', 'text', 'panel')]
                self.assertTrue(showing, tab['name'])
                for a in showing:
                    ax, ay, aw, ah = a['extents']
                    with self.subTest(page=tab['name'], control=a['description'] or a['name']):
                        # Nothing pokes out of the window's client area.
                        cx, cy, cw, ch = d.geometry(w)
                        self.assertGreaterEqual(ax, cx)
                        self.assertGreaterEqual(ay, cy)
                        self.assertLessEqual(ax + aw, cx + cw)
                        self.assertLessEqual(ay + ah, cy + ch)
            # The screenshots are not blank: the dark skin and light text are there.
            self.assertGreater(len(set(shot.getdata())), 10)

            d.key('Escape', window=w)
            self.assertEqual(app.wait_exit(10), 0)

    def test_close_box_ends_with_zero(self):
        with Desktop(accessibility=False) as d:
            app = d.start_qorvinel()
            x, y, w, h = d.frame_geometry(app.main_window)
            left, right, top, bottom = d.frame_extents(app.main_window)
            # The window manager's close box sits at the right end of the title bar.
            d.click(x + w - right - 8, y + top // 2)
            self.assertEqual(app.wait_exit(10), 0)


class HotKeyTest(unittest.TestCase):
    def test_alt_a_is_held_while_running(self):
        with Desktop(accessibility=False) as d:
            app = d.start_qorvinel()
            numlock = X.Mod2Mask
            for lock in (0, X.LockMask, numlock, X.LockMask | numlock):
                self.assertFalse(grab_alt_a(d.display_name, lock), 'grab with lock mask %d' % lock)
            d.key('Escape', window=app.main_window)
            self.assertEqual(app.wait_exit(10), 0)
            self.assertTrue(grab_alt_a(d.display_name))

    def test_alt_a_arrives_with_lock_keys_on_and_another_program_focused(self):
        with Desktop() as d:
            app = d.start_qorvinel()
            start = app.control('按钮_开始')
            x, y, w, h = start['extents']
            d.click(x + w // 2, y + h // 2)  # pick mode on: the window parks top left
            wait_for(lambda: d.frame_geometry(app.main_window)[:2] == (0, 0), 5, what='window at top left')
            other = d.focus_window()
            root = d.dpy.screen().root
            for lock, mask in (('Num_Lock', X.Mod2Mask), ('Caps_Lock', X.LockMask)):
                d.xdotool('key', lock)
                self.assertTrue(root.query_pointer().mask & mask, '%s is on' % lock)
                d.activate(other)
                d.xdotool('windowmove', app.main_window, 300, 300)  # somewhere neither centred nor parked
                wait_for(lambda: d.frame_geometry(app.main_window)[:2] != (0, 0), 5)
                # Not --clearmodifiers: that would switch the lock keys off for the press.
                d.xdotool('key', 'alt+a')
                centred = ((d.width - 220) // 2, (d.height - 291) // 2)
                wait_for(lambda: d.frame_geometry(app.main_window)[:2] == centred, 5,
                         what='window centred by Alt+A with %s on' % lock)
            d.key('Escape', window=app.main_window)
            self.assertEqual(app.wait_exit(10), 0)

    def test_alt_a_taken_said_once_and_esc_ends_pick_mode(self):
        """Another program holds Alt+A: no message box, but while picking the
        title says so, and Esc ends pick mode (window centred, caption back)
        instead of the program; out of pick mode Esc ends the program."""
        with Desktop() as d:
            holder = xdisplay.Display(d.display_name)
            keycode = holder.keysym_to_keycode(XK.XK_a)
            holder.screen().root.grab_key(keycode, X.Mod1Mask, True, X.GrabModeAsync, X.GrabModeAsync)
            holder.sync()
            try:
                app = d.start_qorvinel()
                start = app.control('按钮_开始')
                x, y, w, h = start['extents']
                d.click(x + w // 2, y + h // 2)
                wait_for(lambda: app.control('按钮_开始')['name'] == 'ALT+A键确认', 10, what='pick mode')
                d.move(600, 400)
                title = wait_for(lambda: d.window_name(app.main_window).startswith('X:600 Y:400') and
                                 d.window_name(app.main_window), 10, what='a tick')
                self.assertEqual(title, 'X:600 Y:400  ' + NOTICE)
                d.screenshot('alt-a-taken-picking.png')
                # Only the main window: no message box about the key.
                self.assertEqual([d.window_name(x) for x in d.find_windows()
                                  if d.window_pid(x) == app.proc.pid], [title])

                d.key('Escape', window=app.main_window)
                centred = ((d.width - 220) // 2, (d.height - 291) // 2)
                wait_for(lambda: d.frame_geometry(app.main_window)[:2] == centred, 10, what='centred by Esc')
                wait_for(lambda: app.control('按钮_开始')['name'] == '开始取色', 10, what='caption back')
                self.assertIsNone(app.proc.poll())

                d.key('Escape', window=app.main_window)
                self.assertEqual(app.wait_exit(10), 0)
            finally:
                holder.close()


class AboutAndSkinTest(unittest.TestCase):
    def test_about_button_hands_the_address_to_the_opener_and_returns_at_once(self):
        with Desktop() as d:
            tmp = tempfile.mkdtemp()
            try:
                record = os.path.join(tmp, 'opened')
                opener = os.path.join(tmp, 'xdg-open')
                with open(opener, 'w') as f:
                    f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > %s\nsleep 30\n' % record)
                os.chmod(opener, 0o755)
                app = d.start_qorvinel(env={'PATH': tmp + ':' + os.environ['PATH']})
                about = next(a for a in app.accessibles() if a['role'] == 'page tab' and a['name'] == '关于')
                tx, ty, tw, th = about['extents']
                d.click(tx + tw // 2, ty + th // 2)
                button = wait_for(lambda: next((a for a in app.accessibles()
                                                if a['description'] == '软件制作' and a['showing']), None))
                bx, by, bw, bh = button['extents']
                d.click(bx + bw // 2, by + bh // 2)
                wait_for(lambda: os.path.exists(record) and open(record).read().strip(), 5, what='opener')
                with open(record) as f:
                    self.assertTrue(f.read().strip().startswith('http'))
                # Still responsive while the opener runs: a page switch is served.
                first = next(a for a in app.accessibles() if a['role'] == 'page tab' and a['name'] == '取色')
                fx, fy, fw, fh = first['extents']
                d.click(fx + fw // 2, fy + fh // 2)
                wait_for(lambda: any(a['description'] == '按钮_开始' and a['showing'] for a in app.accessibles()),
                         3, what='page switch while the opener runs')
                d.key('Escape', window=app.main_window)
                self.assertEqual(app.wait_exit(10), 0)
            finally:
                shutil.rmtree(tmp, ignore_errors=True)

    SKIN_BACKGROUND = (0x23, 0x27, 0x2e)

    def client_background(self, d, win):
        # A point of the main window's client area that no control covers.
        x, y, w, h = d.geometry(win)
        return d.pixel(x + 3, y + h - 3)

    def test_installed_program_finds_its_skin_from_anywhere(self):
        build = os.path.dirname(qorvinel_binary())
        tmp = tempfile.mkdtemp()
        try:
            prefix = os.path.join(tmp, 'prefix')
            subprocess.run(['cmake', '--install', build, '--prefix', prefix], check=True,
                           capture_output=True)
            for path in ('bin/qorvinel', 'share/qorvinel/skin/black.she', 'share/applications/qorvinel.desktop',
                         'share/icons/hicolor/32x32/apps/qorvinel.png', 'share/metainfo/qorvinel.metainfo.xml',
                         'share/man/man1/qorvinel.1'):
                self.assertTrue(os.path.exists(os.path.join(prefix, path)), path)
            with Desktop(accessibility=False) as d:
                # Started the way a desktop menu starts it: from a folder with no skin in it.
                app = d.start_qorvinel(cwd=tmp, binary=os.path.join(prefix, 'bin', 'qorvinel'))
                self.assertEqual(self.client_background(d, app.main_window), self.SKIN_BACKGROUND)
                d.key('Escape', window=app.main_window)
                self.assertEqual(app.wait_exit(10), 0)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)

    def test_without_any_skin_or_opener_it_still_works(self):
        with Desktop(accessibility=False) as d:
            tmp = tempfile.mkdtemp()
            try:
                # A copy of the program with no skin beside it, started where there is none either.
                binary = os.path.join(tmp, 'qorvinel')
                shutil.copy(qorvinel_binary(), binary)
                app = d.start_qorvinel(cwd=tmp, binary=binary, env={'PATH': '/nonexistent'})
                self.assertEqual(d.frame_geometry(app.main_window), (50, 50, 220, 291))
                self.assertEqual(len([x for x in d.find_windows() if d.window_pid(x) == app.proc.pid]), 1)
                # The default look, not the skin's.
                self.assertNotEqual(self.client_background(d, app.main_window), self.SKIN_BACKGROUND)
                d.key('Escape', window=app.main_window)
                self.assertEqual(app.wait_exit(10), 0)
            finally:
                shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    unittest.main()
