"""The converter as a person uses it: pick a format, click 转换, type the
source path into the dialog, then the destination, read the message."""
import os
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image

from harness import Desktop, qorvinel_binary, wait_for


def showing(app, name):
    return next((a for a in app.accessibles() if a['showing'] and a['name'] == name), None)


def click_control(d, app, description):
    c = wait_for(lambda: next((a for a in app.accessibles()
                               if a['description'] == description and a['showing']), None),
                 5, what=description)
    x, y, w, h = c['extents']
    d.click(x + w // 2, y + h // 2)


def open_convert_page(d, app):
    tab = next(a for a in app.accessibles() if a['role'] == 'page tab' and a['name'] == '转换')
    x, y, w, h = tab['extents']
    d.click(x + w // 2, y + h // 2)


def wait_message(d, app, text, timeout=10):
    return wait_for(lambda: showing(app, text), timeout, what='message "%s"' % text)


def dismiss_message(d, app, text):
    wait_message(d, app, text)
    d.key('Return')
    wait_for(lambda: showing(app, text) is None, 5, what='message closed')


def answer_file_dialog(d, app, path):
    """Types a full path into the focused file dialog and confirms it."""
    wait_for(lambda: any(a['showing'] and a['role'] == 'dialog' for a in app.accessibles()), 10,
             what='file dialog')
    app.wait_typing_field()
    d.key('ctrl+a')
    d.type_text(path)
    d.key('Return')


class ConvertTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-convert-')
        self.source = os.path.join(self.tmp, 'source.bmp')
        img = Image.new('RGB', (40, 30))
        img.putdata([((x * 6) % 256, (y * 8) % 256, (x * y) % 256) for y in range(30) for x in range(40)])
        img.save(self.source)
        self.expected = img

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_png_conversion_and_the_error_paths(self):
        with Desktop() as d:
            app = d.start_qorvinel()
            open_convert_page(d, app)

            # No format chosen: the "错误" message and no dialog.
            click_control(d, app, '按钮_转换')
            wait_message(d, app, '请选择一个图片转化的格式！')
            self.assertTrue(any(a['showing'] and a['name'] == '错误' for a in app.accessibles()))
            dismiss_message(d, app, '请选择一个图片转化的格式！')
            self.assertIn('_NET_WM_STATE_ABOVE', d.net_wm_state(app.main_window))

            # PNG: source, destination, success, and the file is right.
            click_control(d, app, '单选框PNG')
            click_control(d, app, '按钮_转换')
            answer_file_dialog(d, app, self.source)
            dest = os.path.join(self.tmp, 'out')  # the dialog adds ".png"
            answer_file_dialog(d, app, dest)
            dismiss_message(d, app, '文件转化成功！')
            with Image.open(dest + '.png') as out:
                self.assertEqual(out.format, 'PNG')
                self.assertEqual(list(out.convert('RGB').getdata()), list(self.expected.getdata()))
            # Always-on-top is back on and the window stayed where it was.
            self.assertIn('_NET_WM_STATE_ABOVE', d.net_wm_state(app.main_window))
            self.assertEqual(d.frame_geometry(app.main_window), (50, 50, 220, 291))

            # Destination dialog cancelled: a location error.
            click_control(d, app, '按钮_转换')
            answer_file_dialog(d, app, self.source)
            wait_for(lambda: any(a['showing'] and a['role'] == 'dialog' for a in app.accessibles()), 10)
            app.wait_typing_field()
            d.key('Escape')
            dismiss_message(d, app, '位置错误，文件保存失败！')

            # A corrupt source: its own message, nothing written.
            corrupt = os.path.join(self.tmp, 'corrupt.png')
            with open(corrupt, 'w') as f:
                f.write('this is text, not a picture\n')
            click_control(d, app, '按钮_转换')
            answer_file_dialog(d, app, corrupt)
            answer_file_dialog(d, app, os.path.join(self.tmp, 'never.png'))
            dismiss_message(d, app, '该文件格式，暂不被支持，文件转化失败！')
            self.assertFalse(os.path.exists(os.path.join(self.tmp, 'never.png')))
            self.assertEqual(sorted(os.listdir(self.tmp)), ['corrupt.png', 'out.png', 'source.bmp'])

            d.screenshot('convert-end.png')
            d.key('Escape', window=app.main_window)
            self.assertEqual(app.wait_exit(10), 0)

    def test_installed_program_converts_from_the_command_line(self):
        # Installed as a user installs it, run as a script runs it: no
        # display at all.
        prefix = os.path.join(self.tmp, 'prefix')
        subprocess.run(['cmake', '--install', os.path.dirname(qorvinel_binary()), '--prefix', prefix],
                       check=True, capture_output=True)
        env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM')}
        out = subprocess.run([os.path.join(prefix, 'bin', 'qorvinel'), 'convert', '--to', 'png', self.source,
                              '-d', 'converted'], capture_output=True, text=True, env=env, cwd=self.tmp, timeout=60)
        self.assertEqual((out.returncode, out.stderr), (0, ''))
        with Image.open(os.path.join(self.tmp, 'converted', 'source.png')) as img:
            self.assertEqual(list(img.convert('RGB').getdata()), list(self.expected.getdata()))


if __name__ == '__main__':
    unittest.main()
