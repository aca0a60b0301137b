"""What an installation from source puts where its hosts look for it, and takes away again: the
build's manual pages, cmake --install into a prefix (and under DESTDIR), and the uninstall
target."""

import gzip
import os
import subprocess
import tempfile
import unittest

from marulex_e2e import PATIENCE

BUILD = os.environ["MARULEX_BUILD_DIR"]
VERSION = os.environ["MARULEX_VERSION"]
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
PAGES = ("marulex.6", "marulex-hack.6", "marulex-render.1")
# marulex-wayland, where the build made it (where the Wayland development packages are).
WAYLAND_BUILT = os.path.exists(os.path.join(BUILD, "marulex-wayland"))
if WAYLAND_BUILT:
    PAGES += ("marulex-wayland.6",)

# Every file under the prefix, and whether it is a program.
INSTALLED = {
    "bin/marulex": True,
    "bin/marulex-render": True,
    "libexec/xscreensaver/marulex-hack": True,
    "share/xscreensaver/config/marulex-hack.xml": False,
    "share/applications/screensavers/marulex-hack.desktop": False,
    "share/applications/marulex.desktop": False,
    "share/icons/hicolor/32x32/apps/marulex.png": False,
    "share/man/man6/marulex.6.gz": False,
    "share/man/man6/marulex-hack.6.gz": False,
    "share/man/man1/marulex-render.1.gz": False,
    "share/doc/marulex/copyright": False,
    "share/doc/marulex/changelog.gz": False,
}
if WAYLAND_BUILT:
    INSTALLED.update({"bin/marulex-wayland": True, "share/man/man6/marulex-wayland.6.gz": False})


def run(*command, env=None):
    return subprocess.run(command, capture_output=True, text=True, timeout=PATIENCE, env=env)


def files_under(folder):
    found = set()
    for parent, _, names in os.walk(folder):
        found |= {os.path.relpath(os.path.join(parent, name), folder) for name in names}
    return found


def desktop_entry(path):
    with open(path) as entry:
        lines = entry.read().splitlines()
    return dict(line.split("=", 1) for line in lines if "=" in line)


class ManualPages(unittest.TestCase):

    def test_each_page_formats_without_warnings_and_carries_the_version(self):
        for page in PAGES:
            with self.subTest(page):
                path = os.path.join(BUILD, "man", page)
                result = run("groff", "-man", "-ww", "-z", path)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                shown = run("man", "-l", path, env=dict(os.environ, MANWIDTH="80", LC_ALL="C"))
                name = page.rsplit(".", 1)[0]
                self.assertRegex(shown.stdout, rf"NAME\s+{name}\s+-\s")
                self.assertRegex(shown.stdout.splitlines()[-1], rf"^Marulex {VERSION}\s")

    def test_the_compressed_pages_hold_no_name_or_time(self):
        for page in PAGES:
            with self.subTest(page):
                path = os.path.join(BUILD, "man", page)
                with open(path + ".gz", "rb") as packed, open(path, "rb") as plain:
                    header = packed.read(10)
                    packed.seek(0)
                    self.assertEqual(gzip.decompress(packed.read()), plain.read())
                # The flags (byte 3) name no file, and the time (bytes 4 to 7) is zero.
                self.assertEqual((header[3] & 0x08, header[4:8]), (0, bytes(4)))


class SourceInstall(unittest.TestCase):

    def test_install_puts_each_file_where_it_is_looked_for_and_uninstall_takes_them(self):
        with tempfile.TemporaryDirectory() as scratch:
            # prefix, DESTDIR
            for prefix, destdir in ((os.path.join(scratch, "prefix"), None),
                                    ("/opt/marulex-test", os.path.join(scratch, "staging"))):
                with self.subTest(prefix=prefix, destdir=destdir):
                    self.assert_install_and_uninstall(prefix, destdir)

    def assert_install_and_uninstall(self, prefix, destdir):
        env = dict(os.environ)
        env.pop("DESTDIR", None)
        if destdir:
            env["DESTDIR"] = destdir
        root = (destdir or "") + prefix
        result = run("cmake", "--install", BUILD, "--prefix", prefix, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)

        self.assertEqual(files_under(root), set(INSTALLED))
        for file, program in INSTALLED.items():
            self.assertEqual(os.access(os.path.join(root, file), os.X_OK), program, file)
        # MATE's entry names the hack by its full path in the installation, not in the build.
        hack = os.path.join(prefix, "libexec/xscreensaver/marulex-hack")
        mate = os.path.join(root, "share/applications/screensavers/marulex-hack.desktop")
        entry = desktop_entry(mate)
        self.assertEqual((entry["Exec"], entry["TryExec"], entry["Type"], entry["Categories"]),
                         (f"{hack} --root", hack, "Application", "Screensaver;"))
        setup = os.path.join(root, "share/applications/marulex.desktop")
        self.assertEqual((desktop_entry(setup)["Exec"], desktop_entry(setup)["Icon"]),
                         ("marulex /c", "marulex"))
        for path in (mate, setup):
            # A hint is left: screen savers' entries have only the Screensaver category, which is
            # what MATE lists them by.
            result = run("desktop-file-validate", path)
            said = [line for line in result.stdout.splitlines() if ": hint: " not in line]
            self.assertEqual((result.returncode, said), (0, []), result.stdout)
        self.assert_documents(os.path.join(root, "share/doc/marulex"))

        result = run("cmake", "--build", BUILD, "--target", "uninstall", env=env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(files_under(root), set())
        self.assertFalse(os.path.exists(os.path.join(root, "share/doc/marulex")))

    def assert_documents(self, folder):
        with open(os.path.join(SOURCE, "LICENSE")) as licence:
            terms = licence.read().split("Permission is", 1)[1]
        with open(os.path.join(folder, "copyright")) as copyright_file:
            copyright_text = copyright_file.read()
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("Copyright: 2026 the Marulex authors\nLicense: Expat\n", copyright_text)
        # The licence's terms, one space in, with a dot for each empty line.
        stanza = "\n".join(" " + (line or ".") for line in ("Permission is" + terms).strip()
                           .split("\n"))
        self.assertTrue(copyright_text.endswith("\nLicense: Expat\n" + stanza + "\n"))
        with gzip.open(os.path.join(folder, "changelog.gz"), "rt") as changelog:
            self.assertTrue(changelog.readline().startswith(f"marulex ({VERSION}) "))


if __name__ == "__main__":
    unittest.main()
