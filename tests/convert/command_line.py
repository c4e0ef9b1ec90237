#!/usr/bin/python3
"""`qorvinel convert` as a script uses it: the real program, started with no
display at all, its files read back with Pillow, its messages and exit
status checked.

usage: command_line.py  (QORVINEL_BIN names the program)
"""
import os
import pty
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image

QORVINEL = os.path.abspath(os.environ.get('QORVINEL_BIN', os.path.join(os.path.dirname(__file__), '../../build/qorvinel')))
NOT_SUPPORTED = '该文件格式，暂不被支持，文件转化失败！'
MISSING = '文件不存在，或不能打开！'
BAD_ARGUMENTS = '编码参数错误'
LOCATION = '位置错误，文件保存失败！'


def headless_env():
    env = {k: v for k, v in os.environ.items()
           if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM', 'XAUTHORITY')}
    return env


def run(*args, cwd=None):
    return subprocess.run([QORVINEL, 'convert', *args], capture_output=True, text=True, cwd=cwd,
                          env=headless_env(), timeout=60)


def pixels(path):
    with Image.open(path) as img:
        return img.size, list(img.convert('RGB').getdata())


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='qorvinel-cli-')
        img = Image.new('RGB', (23, 17))
        img.putdata([((x * 11) % 256, (y * 15) % 256, (x * y) % 256) for y in range(17) for x in range(23)])
        self.picture = img
        self.png = self.path('a.png')
        self.bmp = self.path('b.bmp')
        img.save(self.png)
        img.save(self.bmp)
        self.broken = self.path('broken.png')
        with open(self.broken, 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n' + b'not really a picture')

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def assertSamePicture(self, path):
        self.assertEqual(pixels(path), (self.picture.size, list(self.picture.getdata())), path)

    def test_several_files_to_a_new_folder(self):
        out = run('--to', 'png', self.png, self.bmp, '-d', self.path('out', 'deeper'))
        self.assertEqual((out.returncode, out.stderr), (0, ''))
        self.assertEqual(sorted(os.listdir(self.path('out', 'deeper'))), ['a.png', 'b.png'])
        for name in ('a.png', 'b.png'):
            self.assertSamePicture(self.path('out', 'deeper', name))

    def test_one_file_to_a_named_destination(self):
        out = run('--to', 'bmp', self.png, '-o', self.path('copy.bmp'))
        self.assertEqual((out.returncode, out.stderr), (0, ''))
        self.assertSamePicture(self.path('copy.bmp'))

    def test_each_failed_file_has_its_line_and_the_good_ones_convert(self):
        # A folder of files, converted one at a time, on every core and on
        # more threads than files: the failures in the order of the
        # sources, every other file written.
        pictures = []
        for i in range(9):
            img = Image.new('RGB', (31 + i, 19))
            img.putdata([((x * 9 + i * 40) % 256, (y * 13) % 256, (x ^ y) % 256) for y in range(19) for x in range(31 + i)])
            name = self.path(f'p{i}.' + ('png', 'bmp', 'tif')[i % 3])
            img.save(name)
            pictures.append((name, img))
        sources = [p for p, _ in pictures[:4]] + [self.broken] + [p for p, _ in pictures[4:7]] + \
                  [self.path('missing.jpg')] + [p for p, _ in pictures[7:]]
        for jobs in ([], ['--jobs', '1'], ['--jobs=16']):
            with self.subTest(jobs=jobs):
                out_dir = self.path('out' + ''.join(jobs))
                out = run('--to', 'ppm', *jobs, *sources, '-d', out_dir)
                self.assertEqual(out.returncode, 1)
                lines = out.stderr.splitlines()
                self.assertEqual(len(lines), 2, out.stderr)
                self.assertTrue(lines[0].startswith(self.broken + ' -> '), lines[0])
                self.assertTrue(lines[0].endswith(NOT_SUPPORTED), lines[0])
                self.assertTrue(lines[1].startswith(self.path('missing.jpg') + ' -> '), lines[1])
                self.assertTrue(lines[1].endswith(MISSING), lines[1])
                self.assertEqual(sorted(os.listdir(out_dir)), [f'p{i}.ppm' for i in range(9)])
                for name, img in pictures:
                    written = os.path.join(out_dir, os.path.splitext(os.path.basename(name))[0] + '.ppm')
                    self.assertEqual(pixels(written), (img.size, list(img.getdata())), written)

    def test_a_failed_conversion_keeps_the_existing_destination(self):
        dest = self.path('keep.png')
        with open(dest, 'wb') as f:
            f.write(b'old content')
        for args, message in [((self.broken,), NOT_SUPPORTED), ((self.png, '--bits', '7'), BAD_ARGUMENTS)]:
            out = run('--to', 'png', *args, '-o', dest)
            self.assertEqual(out.returncode, 1)
            self.assertTrue(out.stderr.rstrip().endswith(message), out.stderr)
            with open(dest, 'rb') as f:
                self.assertEqual(f.read(), b'old content')
        # Nothing half-written left beside it either.
        self.assertEqual(sorted(os.listdir(self.dir)), ['a.png', 'b.bmp', 'broken.png', 'keep.png'])

    def test_two_sources_with_one_name_do_not_overwrite_each_other(self):
        os.mkdir(self.path('other'))
        Image.new('RGB', (5, 5), (255, 0, 0)).save(self.path('other', 'a.bmp'))
        out = run('--to', 'png', self.png, self.path('other', 'a.bmp'), '-d', self.path('out'))
        self.assertEqual(out.returncode, 1)
        self.assertIn('other/a.bmp', out.stderr)
        self.assertSamePicture(self.path('out', 'a.png'))

    def test_the_format_options_reach_the_files(self):
        cases = [
            (['--to', 'ppm', '--plain'], 'x.ppm', lambda data, img: data.startswith(b'P3')),
            (['--to', 'pgm'], 'x.pgm', lambda data, img: data.startswith(b'P5')),
            (['--to', 'tif', '--lzw'], 'x.tif', lambda data, img: img.info.get('compression') == 'tiff_lzw'),
            (['--to', 'jpeg', '--quality', '60', '--progressive'], 'x.jpg',
             lambda data, img: img.info.get('progressive') == 1),
            # The header's bit depth and colour type: 1-bit palette, 8-bit RGB.
            (['--to', 'png', '--bits=1'], 'x.png', lambda data, img: data[24:26] == b'\x01\x03'),
            (['--to', 'png'], 'y.png', lambda data, img: data[24:26] == b'\x08\x02'),
        ]
        for args, name, ok in cases:
            with self.subTest(args=args):
                dest = self.path(name)
                out = run(*args, self.png, '-o', dest)
                self.assertEqual((out.returncode, out.stderr), (0, ''))
                with open(dest, 'rb') as f, Image.open(dest) as img:
                    self.assertTrue(ok(f.read(), img))

    def test_wrong_arguments_convert_nothing(self):
        cases = [
            [],
            [self.png, '-o', 'x.png'],                                   # no format
            ['--to', 'gif', self.png, '-o', 'x.gif'],                    # not one of the ten
            ['--to', 'png', '-o', 'x.png'],                              # no source
            ['--to', 'png', self.png],                                   # no destination
            ['--to', 'png', self.png, '-o', 'x.png', '-d', 'out'],       # both
            ['--to', 'png', self.png, self.bmp, '-o', 'x.png'],          # -o with two sources
            ['--to', 'png', '--quality', '90', self.png, '-o', 'x.png'], # a JPEG option
            ['--to', 'png', '--bits', 'many', self.png, '-o', 'x.png'],
            ['--to', 'png', '--colour', self.png, '-o', 'x.png'],
            ['--to', 'png', self.png, '-o'],
            ['--to', 'png', '--jobs', '0', self.png, '-o', 'x.png'],
            ['--to', 'png', '--jobs=-2', self.png, '-o', 'x.png'],
            ['--to', 'png', '--jobs', 'two', self.png, '-o', 'x.png'],
            ['--to', 'png', '--jobs', '1.5', self.png, self.bmp, '-d', 'out'],
            ['--to', 'png', self.png, self.bmp, '-d', 'out', '--jobs'],
        ]
        for args in cases:
            with self.subTest(args=args):
                out = run(*args, cwd=self.dir)
                self.assertEqual(out.returncode, 2)
                self.assertIn('--help', out.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), ['a.png', 'b.bmp', 'broken.png'])

    def test_help(self):
        out = run('--help')
        self.assertEqual(out.returncode, 0)
        for word in ('--to', '-o', '-d', '--bits', '--quality', '--jobs', 'sgi pic pcx pbm pgm bmp tif png ppm jpg'):
            self.assertIn(word, out.stdout)

    def test_a_terminal_sees_progress_and_a_summary(self):
        for jobs in ('1', '3'):
            with self.subTest(jobs=jobs):
                master, slave = pty.openpty()
                proc = subprocess.Popen([QORVINEL, 'convert', '--to', 'bmp', '--jobs', jobs, self.png, self.broken,
                                         self.bmp, '-d', self.path('out' + jobs)], stdout=subprocess.DEVNULL,
                                        stderr=slave, env=headless_env())
                os.close(slave)
                shown = b''
                while True:
                    try:
                        chunk = os.read(master, 4096)
                    except OSError:  # the program closed the terminal
                        break
                    if not chunk:
                        break
                    shown += chunk
                os.close(master)
                self.assertEqual(proc.wait(timeout=60), 1)
                text = shown.decode()
                # Each file's progress, the failure after its own, the count last.
                at = [text.find(part) for part in ('[1/3]', '[2/3]', NOT_SUPPORTED, '[3/3]', '已转换 2 个，失败 1 个')]
                self.assertNotIn(-1, at, text)
                self.assertEqual(at, sorted(at), text)

    def test_without_any_display(self):
        # Every run above is made this way; this states it: a graphical
        # start-up would abort without a display.
        env = headless_env()
        self.assertNotIn('DISPLAY', env)
        self.assertNotIn('WAYLAND_DISPLAY', env)
        out = run('--to', 'jpg', self.bmp, '-o', self.path('b.jpg'))
        self.assertEqual((out.returncode, out.stderr), (0, ''))
        with Image.open(self.path('b.jpg')) as img:
            self.assertEqual(img.size, (23, 17))


if __name__ == '__main__':
    unittest.main(verbosity=2)
