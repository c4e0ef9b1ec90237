"""The Windows installer (scripts/build-installer.sh) under Wine, in the run's
fresh prefix, installed and removed silently as a deployment tool or a
careful user would: the zip's files in the per-user programs folder, the
Start-menu shortcut starting the installed program, the uninstall entry in
HKCU; and after the uninstaller, nothing of it left, while a folder the user
chose and its own files stay."""
import hashlib
import os
import re
import subprocess
import unittest
import zipfile

from harness import REPO, wait_for
from wine import WINE, WINESERVER, ZIP, WineDesktop, windows_path

SETUP = os.environ.get('QORVINEL_WINDOWS_SETUP', os.path.join(REPO, 'dist', 'qorvinel-setup-x64.exe'))
KEY = r'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Qorvinel'
# What the installer puts beside the zip's files.
ADDED = {'Uninstall.exe', 'qorvinel.ico'}


def project_version():
    with open(os.path.join(REPO, 'CMakeLists.txt')) as f:
        return re.search(r'project\(qorvinel VERSION ([0-9.]+)', f.read()).group(1)


def zip_files():
    """{path under the program folder: SHA-256} of the zip's files."""
    out = {}
    with zipfile.ZipFile(ZIP) as z:
        for i in z.infolist():
            name = i.filename
            if not i.flag_bits & 0x800:  # UTF-8 bytes without the flag that says so
                name = name.encode('cp437').decode('utf-8')
            if not i.is_dir():
                out[name[len('qorvinel/'):]] = hashlib.sha256(z.read(i)).hexdigest()
    return out


def folder_files(folder):
    """{path under `folder`, with "/": SHA-256} of the files in it."""
    out = {}
    for top, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(top, n)
            with open(path, 'rb') as f:
                out[os.path.relpath(path, folder).replace(os.sep, '/')] = hashlib.sha256(f.read()).hexdigest()
    return out


class InstallerDesktop(WineDesktop):
    """A Wine desktop where the program comes from the installer, not the zip
    (the zip tells what the installer must put in place)."""

    inputs = (SETUP, ZIP)

    def _make_prefix(self):
        super()._make_prefix()
        # Shortcuts stay in the prefix: Wine would mirror them as menu entries
        # in the real home folder.
        self.env['WINEDLLOVERRIDES'] += ';winemenubuilder.exe=d'

    def _unpack(self):
        pass

    def wine(self, *args, timeout=180):
        """Runs a Windows command to its end: (status, output)."""
        r = subprocess.run([WINE, *args], env=self.env, capture_output=True, timeout=timeout)
        return r.returncode, r.stdout.decode('utf-8', 'replace')

    def settled(self):
        """Waits until every Windows process of the prefix has ended."""
        subprocess.run([WINESERVER, '-w'], env=self.env, capture_output=True, timeout=120)

    def unix_path(self, path):
        status, out = self.wine('winepath', '-u', path)
        assert status == 0, path
        return out.strip()

    def folder(self, variable):
        """A folder named by an environment variable of the Windows session."""
        status, out = self.wine('cmd', '/c', 'echo', '%' + variable + '%')
        assert status == 0 and '%' not in out, variable
        return out.strip()

    def registry(self, key):
        """{value name: string or number} of a registry key, None without
        the key. (Exported to a file: `reg query` writes in the ANSI code
        page, which loses the characters outside it.)"""
        path = os.path.join(self.tmp, 'key.reg')
        status, _ = self.wine('reg', 'export', key, path, '/y')
        if status != 0:
            return None
        with open(path, encoding='utf-16') as f:
            text = f.read()
        values = {}
        for name, string, dword in re.findall(r'^"((?:[^"\\]|\\.)*)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8}))$',
                                               text, re.M):
            values[name] = int(dword, 16) if dword else re.sub(r'\\(.)', r'\1', string)
        return values

    def drive_c(self):
        """Every file and folder of the prefix's drive C:, but for Windows'
        own folder and temporary files."""
        root = os.path.join(self.env['WINEPREFIX'], 'drive_c')
        out = set()
        for top, dirs, names in os.walk(root):
            rel = os.path.relpath(top, root)
            if rel == 'windows' or os.path.basename(top).lower() == 'temp':
                dirs[:] = []
                continue
            out.update(os.path.join(rel, n) for n in dirs + names)
        return out

    def uninstall(self, folder):
        """The uninstall entry's quiet command, as Settings runs it. The
        uninstaller copies itself to a temporary folder and returns at once:
        done when the program is gone from `folder` and every process ended."""
        command = self.registry(KEY)['QuietUninstallString']
        exe, args = re.fullmatch(r'"([^"]+)"\s*(.*)', command).groups()
        self.wine(exe, *args.split())
        wait_for(lambda: not os.path.exists(os.path.join(folder, 'qorvinel.exe')), 60, interval=0.3,
                 what='program files removed')
        self.settled()


class WindowsInstallerTest(unittest.TestCase):
    def test_install_start_from_start_menu_and_uninstall(self):
        with InstallerDesktop() as d:
            before = d.drive_c()
            status, _ = d.wine(SETUP, '/S')
            self.assertEqual(status, 0)
            d.settled()

            folder = d.folder('LOCALAPPDATA') + r'\Programs\Qorvinel'
            unix_folder = d.unix_path(folder)
            with self.subTest('files: the zip\'s, unchanged, and the uninstaller'):
                want = zip_files()
                got = folder_files(unix_folder)
                self.assertEqual(set(got), set(want) | ADDED)
                self.assertEqual({p: got[p] for p in want}, want)
                self.assertIn('licenses/LGPL-3', got)
                self.assertIn('licenses/qorvinel/COPYING.txt', got)

            shortcut = d.folder('APPDATA') + r'\Microsoft\Windows\Start Menu\Programs\Qorvinel.lnk'
            unix_shortcut = d.unix_path(shortcut)
            with self.subTest('uninstall entry'):
                entry = d.registry(KEY)
                self.assertIsNotNone(entry, KEY)
                # The size of what was installed, in KiB, rounded up; the
                # uninstaller, written at install time, is left out.
                size = sum(os.path.getsize(os.path.join(unix_folder, p)) for p in got if p != 'Uninstall.exe')
                self.assertEqual(entry, {
                    'DisplayName': 'Qorvinel', 'DisplayVersion': project_version(),
                    'Publisher': 'Qorvinel developers', 'InstallLocation': folder,
                    'UninstallString': '"%s\\Uninstall.exe"' % folder,
                    'QuietUninstallString': '"%s\\Uninstall.exe" /S' % folder,
                    'DisplayIcon': folder + r'\qorvinel.ico', 'NoModify': 1, 'NoRepair': 1,
                    'EstimatedSize': -(-size // 1024), 'CreatedFolder': d.folder('LOCALAPPDATA') + r'\Programs'})

            with self.subTest('the Start-menu shortcut starts the installed program'):
                self.assertTrue(os.path.isfile(unix_shortcut), unix_shortcut)
                # (as Explorer opens it; start waits for the program and
                # hands on its exit status)
                app = d.start_windows_program(cwd=d.tmp, exe='start', args=('/wait', shortcut))
                pid = d.window_pid(app.main_window)
                with open('/proc/%d/cmdline' % pid, 'rb') as f:
                    command = f.read().decode('utf-8', 'replace').split('\0')[0]
                self.assertEqual(command.lower(), (folder + r'\qorvinel.exe').lower())
                self.assertTrue(os.path.samefile('/proc/%d/cwd' % pid, unix_folder), 'started in its folder')
                d.send_key(app.main_window, 'Escape')
                self.assertEqual(app.wait_exit(15), 0)
                d.settled()

            d.uninstall(unix_folder)
            with self.subTest('nothing left, nothing else gone'):
                self.assertEqual(sorted(d.drive_c() ^ before), [])
                self.assertFalse(os.path.exists(unix_shortcut))
                self.assertFalse(os.path.exists(unix_folder))
                self.assertIsNone(d.registry(KEY))

    def test_folder_of_the_users_own_stays_with_their_files(self):
        with InstallerDesktop() as d:
            # (no space: a silent install's /D= takes the rest of the
            # command line as it is, and Wine quotes an argument with one)
            own = os.path.join(d.tmp, '我的工具')
            os.makedirs(own)
            with open(os.path.join(own, 'notes.txt'), 'w') as f:
                f.write('mine\n')
            # Twice: the second run replaces the first through its uninstaller.
            for run in (1, 2):
                status, _ = d.wine(SETUP, '/S', '/D=' + windows_path(own))
                self.assertEqual(status, 0, 'run %d' % run)
                d.settled()
                self.assertEqual(set(folder_files(own)), set(zip_files()) | ADDED | {'notes.txt'})
                entry = d.registry(KEY)
                self.assertEqual(entry['InstallLocation'], windows_path(own))
                self.assertNotIn('CreatedFolder', entry)
            d.uninstall(own)
            self.assertEqual(os.listdir(own), ['notes.txt'])
            self.assertIsNone(d.registry(KEY))


if __name__ == '__main__':
    unittest.main()
