"""The Windows installer under Wine's own msiexec, as an administrator runs it: Marulex.scr goes
into the 64-bit system folder with an Add/Remove Programs entry, the installed copy runs and its
setup dialog saves in the user's folder, a newer version replaces the older one, and
uninstalling takes both the file and the entry away."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

from wine_session import PATIENCE, WineSession, assert_exit, wait_for

SOURCE = pathlib.Path(__file__).resolve().parents[3]
DIST = pathlib.Path(os.environ["MARULEX_DIST"])
VERSION = os.environ["MARULEX_VERSION"]
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
INSTALLED = r"C:\windows\system32\Marulex.scr"
# The ordinary user Wine runs as when the tests run as root: the one who may not write in the
# system folder once the test takes that right away (root may write in any folder).
USER = 65534

session = None
msi = None


def setUpModule():
    global session, msi
    session = WineSession(user=USER if os.geteuid() == 0 else None)
    # Where Wine's user may read it.
    msi = session.root / f"Marulex-{VERSION}-x64.msi"
    shutil.copy(DIST / msi.name, msi)


def tearDownModule():
    session.close()


def wine(*command, check=True):
    """Runs a Wine program to its end and returns (status, what it wrote to stdout). Its output
    goes through a file, not a pipe, which Wine's services could hold open."""
    with tempfile.TemporaryFile(dir=session.root) as output:
        status = subprocess.run(session.as_user + ["wine", *map(str, command)], env=session.env,
                                stdout=output, stderr=subprocess.DEVNULL,
                                timeout=PATIENCE * 3).returncode
        output.seek(0)
        said = output.read().decode("utf-8", "replace")
    if check and status != 0:
        raise AssertionError(f"wine {command} failed with {status}")
    return status, said


def later_version():
    """The project's version with its last part one higher."""
    parts = VERSION.split(".")
    return ".".join(parts[:-1] + [str(int(parts[-1]) + 1)])


class Installer(unittest.TestCase):

    def setUp(self):
        self.system32 = pathlib.Path(session.env["WINEPREFIX"]) / "drive_c/windows/system32"
        self.installed = self.system32 / "Marulex.scr"

    def msiexec(self, *arguments):
        """Runs msiexec to its end and returns its exit status."""
        return wine("msiexec", *arguments, check=False)[0]

    def install(self, msi):
        self.assertEqual(self.msiexec("/i", session.windows_path(msi), "/qn"), 0)

    def uninstall(self, msi):
        return self.msiexec("/x", session.windows_path(msi), "/qn")

    def entries(self):
        """The Add/Remove Programs entries named Marulex: {key: {value name: data}}."""
        keys = {}
        key = None
        for line in wine("reg", "query", UNINSTALL, "/s", check=False)[1].splitlines():
            if line.startswith("HKEY_"):
                key = line.strip()
                keys[key] = {}
            elif line.startswith("    ") and key is not None:
                name, _, data = (line.strip().split("    ", 2) + ["", ""])[:3]
                keys[key][name] = data.strip()
        return {key: values for key, values in keys.items()
                if values.get("DisplayName") == "Marulex"}

    def the_entry(self, version):
        """The one entry, for this version, with its publisher."""
        entries = self.entries()
        self.assertEqual(len(entries), 1, entries)
        values = next(iter(entries.values()))
        self.assertEqual((values.get("DisplayVersion"), values.get("Publisher")),
                         (version, "The Marulex authors"))
        return values

    def assert_removed(self):
        self.assertFalse(self.installed.exists())
        self.assertEqual(self.entries(), {})

    def build_installer(self, version):
        """An installer of another version, made as the build makes its own."""
        output = session.root / f"Marulex-{version}-x64.msi"
        subprocess.run(["cmake", f"-DVERSION={version}", f"-DSCR={DIST / 'Marulex.scr'}",
                        f"-DICON={SOURCE / 'resources' / 'marulex.ico'}", f"-DOUTPUT={output}",
                        "-P", str(SOURCE / "packaging" / "windows" / "BuildMsi.cmake")],
                       check=True, capture_output=True, timeout=PATIENCE)
        return output

    def test_the_entry_shows_the_programs_icon(self):
        # Windows makes the entry's icon from the installer's ARPPRODUCTICON, which Wine leaves
        # out of the entry: the installer itself is what can be checked.
        properties = subprocess.run(["msiinfo", "export", str(msi), "Property"],
                                    capture_output=True, text=True, check=True,
                                    timeout=PATIENCE).stdout
        self.assertIn("\nARPPRODUCTICON\tmarulex.ico\n", properties)
        icon = subprocess.run(["msiinfo", "extract", str(msi), "Icon.marulex.ico"],
                              capture_output=True, check=True, timeout=PATIENCE).stdout
        self.assertEqual(icon, (SOURCE / "resources" / "marulex.ico").read_bytes())

    def test_installs_runs_upgrades_and_removes(self):
        self.addCleanup(self.uninstall, msi)
        self.install(msi)
        self.assertEqual(self.installed.read_bytes(), (DIST / "Marulex.scr").read_bytes())
        self.the_entry(VERSION)

        saver = session.start("/s", program=INSTALLED)
        self.addCleanup(session.stop, saver)
        session.wait_mapped("MainForm")
        session.xdotool("key", "shift")
        assert_exit(self, saver, 0)

        # A newer version replaces the older one: one entry, the newer one's.
        newer = self.build_installer(later_version())
        self.addCleanup(self.uninstall, newer)
        self.install(newer)
        self.the_entry(later_version())
        self.assertTrue(self.installed.exists())

        self.assertEqual(self.uninstall(newer), 0)
        self.assert_removed()

    def test_the_installed_setup_dialog_saves_in_the_users_folder(self):
        self.addCleanup(self.uninstall, msi)
        self.install(msi)
        self.make_read_only(self.system32)
        appdata = self.unix_path(self.windows_environment("APPDATA"))
        settings = appdata / "Marulex" / "Marulex.ini"
        self.assertFalse(settings.exists())

        dialog_process = session.start("/c", program=INSTALLED)
        self.addCleanup(session.stop, dialog_process)
        window = session.find_window("Setup")
        session.wait_enabled(window, "the dialog to show")
        controls = {line.split("\t")[-1]: line.split("\t")[0]
                    for line in session.tool("controls", window)}
        edit = next(line.split("\t")[0] for line in session.tool("controls", window)
                    if line.split("\t")[1] == "Edit")
        session.tool("settext", edit, "300")
        session.tool("click", controls["CORINTH"])
        session.tool("click", controls["OK"])
        # It closes, or it shows why it could not save.
        wait_for(lambda: dialog_process.poll() is not None
                 or session.tool("find", "Marulex", "#32770", check=False),
                 "the dialog to close or to show a message")
        if dialog_process.poll() is None:
            self.fail(f"OK did not save: {session.message_box()[1]}")
        assert_exit(self, dialog_process, 0)
        self.assertEqual(settings.read_bytes(), b"3\x01\x2c")
        self.assertFalse((self.system32 / "Marulex.ini").exists())

    def make_read_only(self, folder):
        """Takes the right to add files to the folder away from Wine's user until the test ends,
        as Windows keeps users out of its system folder."""
        mode = folder.stat().st_mode
        folder.chmod(0o555)
        self.addCleanup(folder.chmod, mode)

    def windows_environment(self, name):
        return wine("cmd", "/c", f"echo %{name}%")[1].strip()

    def unix_path(self, windows_path):
        return pathlib.Path(wine("winepath", "-u", windows_path)[1].strip())


if __name__ == "__main__":
    unittest.main()
