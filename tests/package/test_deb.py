"""The Debian package as a user meets it: what lintian and the AppStream
validator say of it, then installed with apt into this very system, the
installed program started on a private virtual desktop and from the command
line, and finally purged without a trace.

Installs into the real system: run as root on a throwaway machine, after
scripts/package-deb.sh. It refuses to run while a qorvinel package is
installed already, and purges its own install whatever happens.

    cd tests/package && /usr/bin/python3 -m unittest -v test_deb

QORVINEL_DEB names another .deb than dist/qorvinel_<version>_<arch>.deb.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, os.path.join(REPO, 'tests', 'e2e'))

from harness import Desktop, wait_for  # noqa: E402

PROGRAM = '/usr/bin/qorvinel'
# The text reader's engine, which the program opens from its own library
# folder when it first reads.
OCR_MODULE = '/usr/lib/%s/qorvinel/libqorvinel-ocr.so' % subprocess.run(
    ['dpkg-architecture', '-qDEB_HOST_MULTIARCH'], capture_output=True, text=True, check=True).stdout.strip()
# The package's own files, as they must land in the system.
EXPECTED_FILES = (
    PROGRAM,
    OCR_MODULE,
    '/usr/share/qorvinel/skin/black.she',
    '/usr/share/applications/qorvinel.desktop',
    '/usr/share/icons/hicolor/32x32/apps/qorvinel.png',
    '/usr/share/metainfo/qorvinel.metainfo.xml',
    '/usr/share/man/man1/qorvinel.1.gz',
    '/usr/share/doc/qorvinel/copyright',
    '/usr/share/doc/qorvinel/changelog.gz',
)
# The main window's client area shows the installed skin's background.
SKIN_BACKGROUND = (0x23, 0x27, 0x2e)
APT = ['apt-get', '-o', 'DPkg::Lock::Timeout=600', '-y', '-q']


def run(argv, **kw):
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive', LC_ALL='C.UTF-8')
    return subprocess.run(argv, capture_output=True, text=True, env=env, **kw)


def package_path():
    if os.environ.get('QORVINEL_DEB'):
        return os.path.abspath(os.environ['QORVINEL_DEB'])
    with open(os.path.join(REPO, 'CMakeLists.txt')) as f:
        version = re.search(r'project\(qorvinel\s+VERSION\s+([0-9.]+)', f.read()).group(1)
    arch = run(['dpkg', '--print-architecture'], check=True).stdout.strip()
    return os.path.join(REPO, 'dist', 'qorvinel_%s_%s.deb' % (version, arch))


def installed():
    """True while dpkg counts qorvinel as installed (or half-installed)."""
    r = run(['dpkg-query', '-W', '-f=${db:Status-Status}', 'qorvinel'])
    return r.returncode == 0 and r.stdout.strip() not in ('', 'not-installed', 'config-files')


def purge():
    return run([*APT, 'remove', '--purge', 'qorvinel'])


def lingering_processes(marker):
    """Processes whose environment carries marker: everything the program
    started, and anything those started in turn, inherits it."""
    needle = marker.encode()
    found = []
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open('/proc/%s/environ' % pid, 'rb') as f:
                if needle in f.read().split(b'\0'):
                    with open('/proc/%s/cmdline' % pid, 'rb') as c:
                        found.append('%s %s' % (pid, c.read().replace(b'\0', b' ').decode(errors='replace')))
        except OSError:
            continue
    return found


class DebianPackageTest(unittest.TestCase):
    deb = None

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise AssertionError('this test installs into the system: run it as root')
        cls.deb = package_path()
        if not os.path.isfile(cls.deb):
            raise AssertionError('no package %s: run scripts/package-deb.sh first' % cls.deb)
        if installed():
            raise AssertionError('a qorvinel package is installed already (%s); this test installs and '
                                 'purges its own and leaves that one alone'
                                 % run(['dpkg-query', '-W', 'qorvinel']).stdout.strip())

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='qorvinel-deb-')
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def install(self):
        # Purged again however the test ends.
        self.addCleanup(lambda: installed() and purge())
        r = run([*APT, 'install', self.deb])
        self.assertEqual(r.returncode, 0, 'apt-get install failed:\n' + r.stdout[-3000:] + r.stderr[-3000:])
        self.assertTrue(installed(), 'dpkg does not count qorvinel as installed after apt-get install')

    def test_lintian_finds_no_errors(self):
        r = run(['lintian', '--fail-on', 'error', '--display-info', '--tag-display-limit', '0', self.deb])
        print('\n' + (r.stdout.strip() or 'lintian: no tags'), file=sys.stderr)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotRegex(r.stdout, r'(?m)^E: ')

    def test_metainfo_and_desktop_entry_validate(self):
        run(['dpkg-deb', '-x', self.deb, self.tmp], check=True)
        metainfo = os.path.join(self.tmp, 'usr/share/metainfo/qorvinel.metainfo.xml')
        # The id is the .desktop file's name, which is not reverse-DNS: known and kept.
        r = run(['appstreamcli', 'validate', '--no-net', '--override=cid-desktopapp-is-not-rdns=info', metainfo])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        r = run(['desktop-file-validate', os.path.join(self.tmp, 'usr/share/applications/qorvinel.desktop')])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn('error:', r.stdout + r.stderr)
        # The licence, as the software centre and Debian's tools read it.
        with open(metainfo, encoding='utf-8') as f:
            self.assertIn('<project_license>GPL-3.0-or-later</project_license>', f.read())
        with open(os.path.join(self.tmp, 'usr/share/doc/qorvinel/copyright'), encoding='utf-8') as f:
            copyright = f.read()
        self.assertRegex(copyright, r'(?m)^Files: \*\nCopyright: .*\nLicense: GPL-3\+$')
        self.assertIn('/usr/share/common-licenses/GPL-3', copyright)

    def test_installed_program_runs_and_ends(self):
        self.install()
        listed = set(run(['dpkg', '-L', 'qorvinel'], check=True).stdout.split('\n'))
        for path in EXPECTED_FILES:
            with self.subTest(file=path):
                self.assertIn(path, listed)
                self.assertTrue(os.path.isfile(path))
        # Shipped stripped: no symbol table, no debugging sections.
        for path in (PROGRAM, OCR_MODULE):
            with self.subTest(stripped=path):
                sections = run(['readelf', '-S', '-W', path], check=True).stdout
                self.assertNotRegex(sections, r'\.(symtab|debug_info)\b')

        # The desktop and the program inherit a mark of this run, so that
        # whatever they leave running can be found afterwards.
        marker = 'QORVINEL_PACKAGE_TEST=' + uuid.uuid4().hex
        os.environ['QORVINEL_PACKAGE_TEST'] = marker.split('=', 1)[1]
        self.addCleanup(os.environ.pop, 'QORVINEL_PACKAGE_TEST', None)
        # A desktop with a session bus, as users have: without one the
        # program's D-Bus connection would autolaunch a bus of its own.
        with Desktop() as d:
            # Started as a desktop menu starts it: from a folder without a skin,
            # so that the look comes from the installed copy.
            app = d.start_qorvinel(cwd=self.tmp, binary=PROGRAM, wait=False)
            try:
                win = wait_for(lambda: next((w for w in d.find_windows(name='Qorvinel')
                                             if d.window_pid(w) == app.proc.pid), None),
                               20, what='the installed program\'s main window')
                self.assertEqual(d.window_name(win), 'Qorvinel')
                x, y, w, h = d.geometry(win)
                wait_for(lambda: d.pixel(x + 3, y + h - 3) == SKIN_BACKGROUND, 10,
                         what='the installed skin\'s background in the main window')
                d.key('Escape', window=win)
                self.assertEqual(app.wait_exit(10), 0, app.log())
            finally:
                if app.running():
                    app.proc.kill()
                    app.proc.wait()
        # Whatever notices the end of the desktop only a moment later gets
        # that moment to end too.
        try:
            wait_for(lambda: not lingering_processes(marker), 10, what='every process of the run to end')
        except AssertionError:
            self.fail('still running: %s' % lingering_processes(marker))

        # No display needed for the command line.
        env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'TESSDATA_PREFIX')}
        r = subprocess.run([PROGRAM, 'convert', '--help'], cwd=self.tmp, env=env, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('usage: qorvinel convert --to FORMAT', r.stdout)
        # The installed program finds its engine and the system's language data.
        from test_ocr import LINES, TEXT_AT, text_screen
        picture = os.path.join(self.tmp, 'text.png')
        text_screen(700, 400).crop((TEXT_AT[0], TEXT_AT[1], TEXT_AT[0] + 400, TEXT_AT[1] + 120)).save(picture)
        r = subprocess.run([PROGRAM, 'ocr', picture], cwd=self.tmp, env=env, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual([l.strip() for l in r.stdout.splitlines() if l.strip()], LINES)

    def test_purge_leaves_nothing_behind(self):
        self.install()
        listed = [p for p in run(['dpkg', '-L', 'qorvinel'], check=True).stdout.split('\n')
                  if p.startswith('/') and p != '/.']
        self.assertIn(PROGRAM, listed)
        r = purge()
        self.assertEqual(r.returncode, 0, r.stdout[-3000:] + r.stderr[-3000:])

        status = run(['dpkg', '-s', 'qorvinel'])
        self.assertNotEqual(status.returncode, 0, status.stdout)
        self.assertIn('is not installed', status.stderr)
        # What is still there may only be a folder another package owns too
        # (/usr, /usr/share/doc, ...).
        left = []
        for path in listed:
            if not os.path.lexists(path):
                continue
            if os.path.isdir(path) and not os.path.islink(path) and run(['dpkg', '-S', path]).returncode == 0:
                continue
            left.append(path)
        self.assertEqual(left, [])


if __name__ == '__main__':
    unittest.main()
