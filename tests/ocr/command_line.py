#!/usr/bin/python3
"""`qorvinel ocr` as a script runs it: the real program with no display, two
picture files of text (drawn here with Pillow in the interface's face), a
file that is no picture and one that is missing, the engine's language
data taken away, and the program without its engine module."""
import os
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image, ImageDraw, ImageFont

QORVINEL = os.path.abspath(os.environ.get('QORVINEL_BIN', os.path.join(os.path.dirname(__file__), '../../build/qorvinel')))
FONT = '/usr/share/fonts/truetype/wqy/wqy-microhei.ttc'
SYSTEM_DATA = '/usr/share/tesseract-ocr/5/tessdata'
# Where the program looks for its engine module when none lies beside it
# (the build's install folder; ctest says which).
INSTALLED_MODULE = os.environ.get('QORVINEL_OCR_MODULE_INSTALLED')


def headless_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM', 'XAUTHORITY', 'TESSDATA_PREFIX')}
    env.update(extra)
    return env


def picture(path, lines, px=16, ground=(250, 250, 250), ink=(20, 20, 20)):
    font = ImageFont.truetype(FONT, px)
    img = Image.new('RGB', (40 + 30 * px, 30 + int(len(lines) * px * 1.7)), ground)
    draw = ImageDraw.Draw(img)
    for i, line in enumerate(lines):
        draw.text((20, 15 + int(i * px * 1.7)), line, font=font, fill=ink)
    img.save(path)


class OcrCommandLineTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='qorvinel-ocr-')
        self.png = os.path.join(self.dir, 'dialog.png')
        self.bmp = os.path.join(self.dir, 'terminal.bmp')
        picture(self.png, ['保存失败', 'Access is denied.'])
        picture(self.bmp, ['echo 你好世界'], ground=(30, 30, 30), ink=(230, 230, 230))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_ocr(self, *args, **env):
        return subprocess.run([QORVINEL, 'ocr', *args], capture_output=True, env=headless_env(**env), timeout=120)

    def test_two_files(self):
        r = self.run_ocr(self.png, self.bmp)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        # (Blank lines between paragraphs are the engine's to choose.)
        self.assertEqual([l for l in r.stdout.decode('utf-8').splitlines() if l],
                         ['==> %s <==' % self.png, '保存失败', 'Access is denied.', '==> %s <==' % self.bmp, 'echo 你好世界'])
        # One file: its text alone.
        r = self.run_ocr(self.bmp)
        self.assertEqual((r.returncode, r.stdout.decode('utf-8')), (0, 'echo 你好世界\n'))

    def test_unreadable_files_told_and_counted(self):
        broken = os.path.join(self.dir, 'broken.png')
        with open(broken, 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\nnot really')
        missing = os.path.join(self.dir, 'missing.png')
        r = self.run_ocr(broken, self.bmp, missing)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode('utf-8').splitlines(),
                         ['%s: 该文件格式，暂不被支持，文件转化失败！' % broken, '%s: 文件不存在，或不能打开！' % missing])
        # The readable one between them is read all the same.
        self.assertIn('echo 你好世界', r.stdout.decode('utf-8'))

    def test_arguments(self):
        r = self.run_ocr()
        self.assertEqual(r.returncode, 2)
        self.assertIn('没有图片文件', r.stderr.decode('utf-8'))
        r = self.run_ocr('--lang', 'eng', self.png)
        self.assertEqual(r.returncode, 2)
        self.assertIn('未知的选项', r.stderr.decode('utf-8'))

    def test_language_data_missing(self):
        data = os.path.join(self.dir, 'tessdata')
        os.mkdir(data)
        shutil.copy(os.path.join(SYSTEM_DATA, 'eng.traineddata'), data)
        r = self.run_ocr(self.png, TESSDATA_PREFIX=data)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, b'')
        self.assertEqual(r.stderr.decode('utf-8').strip(),
                         'qorvinel ocr: 缺少文字识别的语言数据 %s' % os.path.join(data, 'chi_sim.traineddata'))

    def test_engine_module_missing(self):
        if INSTALLED_MODULE and os.path.exists(INSTALLED_MODULE):
            self.skipTest('an installed engine module is found: %s' % INSTALLED_MODULE)
        # The program alone in a folder of its own: no module beside it.
        alone = os.path.join(self.dir, 'alone')
        os.mkdir(alone)
        program = shutil.copy(QORVINEL, alone)
        r = subprocess.run([program, 'ocr', self.png], capture_output=True, env=headless_env(), timeout=120)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, b'')
        why = r.stderr.decode('utf-8').strip()
        if INSTALLED_MODULE:
            self.assertEqual(why, 'qorvinel ocr: 缺少文字识别引擎 %s' % INSTALLED_MODULE)
        else:
            self.assertRegex(why, r'^qorvinel ocr: 缺少文字识别引擎 /\S+/libqorvinel-ocr\.so$')


if __name__ == '__main__':
    unittest.main()
