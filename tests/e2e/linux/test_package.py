"""The Debian package as its users get it: installed for real with apt, its files where Debian's
hosts look for them, MATE's screen saver and XScreenSaver running the installed hack, and a purge
that leaves nothing of it behind. It installs into this system, so it needs root: CI runs it on a
throwaway machine."""

import os
import subprocess
import time
import unittest

from hack_e2e import HostTest, descendants, kill_all, running, running_copies
from marulex_e2e import PATIENCE, wait_until
from test_xscreensaver import XScreenSaverSession

VERSION = os.environ["MARULEX_VERSION"]
DEB = os.path.join(os.environ["MARULEX_DIST"], f"marulex_{VERSION}_amd64.deb")
HACK = "/usr/libexec/xscreensaver/marulex-hack"
WAYLAND = "/usr/bin/marulex-wayland"
PROGRAMS = ("/usr/bin/marulex", "/usr/bin/marulex-render", HACK, WAYLAND)
FILES = {
    *PROGRAMS,
    "/usr/share/xscreensaver/config/marulex-hack.xml",
    "/usr/share/applications/screensavers/marulex-hack.desktop",
    "/usr/share/applications/marulex.desktop",
    "/usr/share/icons/hicolor/32x32/apps/marulex.png",
    "/usr/share/man/man6/marulex.6.gz",
    "/usr/share/man/man6/marulex-hack.6.gz",
    "/usr/share/man/man6/marulex-wayland.6.gz",
    "/usr/share/man/man1/marulex-render.1.gz",
    "/usr/share/doc/marulex/copyright",
    "/usr/share/doc/marulex/changelog.gz",
}
# Dependencies that only the programs' own libraries can have brought in.
SOME_DEPENDENCIES = {"libc6", "libstdc++6", "libqt6widgets6", "libxcb1", "libxcb-shm0",
                     "libpng16-16", "libwebp7", "libwayland-client0"}
# Defaults: scene setting 1 (a random pick at each start), 180 balls.
RANDOM_SCENE, BALLS = 1, 180


def run(*command, env=None):
    return subprocess.run(command, capture_output=True, text=True, timeout=PATIENCE, env=env)


def apt(*arguments):
    """apt-get as a user runs it, waiting for another apt to finish rather than failing."""
    result = subprocess.run(["apt-get", "-y", "-o", f"DPkg::Lock::Timeout={int(PATIENCE) * 10}",
                             *arguments], capture_output=True, text=True, timeout=PATIENCE * 20,
                            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if result.returncode != 0:
        raise AssertionError(f"apt-get {' '.join(arguments)} failed: {result.stdout}"
                             f"{result.stderr}")


def installed():
    status = run("dpkg-query", "-W", "-f=${Status}", "marulex").stdout
    return status == "install ok installed"


def field(name):
    return run("dpkg-query", "-W", f"-f=${{{name}}}", "marulex").stdout


def setUpModule():
    if os.geteuid() != 0:
        raise unittest.SkipTest("installs the package into this system: needs root")
    if installed():
        raise AssertionError("marulex is installed on this machine already; the test would "
                             "replace it and then remove it")
    unittest.addModuleCleanup(purge_and_check)
    apt("install", "--no-install-recommends", DEB)


def purge_and_check():
    """Removes the package as a user would, and checks that nothing of it is left."""
    apt("purge", "marulex")
    left = [path for path in FILES | {"/usr/share/doc/marulex"} if os.path.lexists(path)]
    if installed() or left or field("Status"):
        raise AssertionError(f"left after the purge: {left}, status {field('Status')!r}")


class Files(unittest.TestCase):

    def test_each_file_is_where_debians_hosts_look_for_it(self):
        listed = set(run("dpkg", "-L", "marulex").stdout.split())
        self.assertEqual({path for path in listed if not os.path.isdir(path)}, FILES)
        for path in FILES:
            self.assertEqual(os.access(path, os.X_OK), path in PROGRAMS, path)

    def test_dependencies_come_from_the_programs_libraries(self):
        depends = {alternative.split()[0] for alternative in field("Depends").split(", ")}
        self.assertLessEqual(SOME_DEPENDENCIES, depends)
        self.assertEqual(field("Suggests"), "xscreensaver | mate-screensaver")
        self.assertEqual(field("Version"), VERSION)

    def test_man_finds_the_four_pages(self):
        for name, section in (("marulex", 6), ("marulex-hack", 6), ("marulex-wayland", 6),
                              ("marulex-render", 1)):
            with self.subTest(name):
                result = run("man", "-w", name)
                self.assertEqual((result.returncode, result.stdout.strip()),
                                 (0, f"/usr/share/man/man{section}/{name}.{section}.gz"))

    def test_the_programs_say_the_version_from_where_they_are_installed(self):
        for program in ("/usr/bin/marulex-render", HACK, WAYLAND):
            with self.subTest(program):
                result = run(program, "--version")
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, f"{os.path.basename(program)} {VERSION}\n", ""))

    def test_the_programs_are_stripped_and_hardened(self):
        for program in PROGRAMS:
            with self.subTest(program):
                header = run("readelf", "--file-header", "--program-headers", "--dynamic",
                             "--section-headers", "--wide", program).stdout
                symbols = run("readelf", "--dyn-syms", "--wide", program).stdout
                # Position-independent, read-only relocations bound at start (relro, bind-now).
                self.assertRegex(header, r"Type:\s+DYN ")
                self.assertIn("GNU_RELRO", header)
                self.assertRegex(header, r"\(FLAGS_1\)\s+Flags: NOW")
                # The stack protector and the fortified string and print functions.
                self.assertIn("__stack_chk_fail", symbols)
                self.assertRegex(symbols, r"__\w+_chk\b(?<!__stack_chk)")
                # Stripped: no symbol table, no debugging information, no compiler comments.
                for section in (".symtab", ".debug_info", ".comment"):
                    self.assertNotIn(f" {section} ", header)


class MateScreenSaver(HostTest):
    """Debian's mate-screensaver with its session bus, as an ordinary user: the preferences list
    and preview Marulex, and the daemon runs it full screen until told to stop."""

    screen = (1024, 768)

    def setUp(self):
        super().setUp()
        bus_file = os.path.join(self.home, "bus")
        script = os.path.join(self.home, "session.sh")
        with open(script, "w") as file:
            file.write(f"""echo "$DBUS_SESSION_BUS_ADDRESS" > {bus_file}
gsettings set org.mate.screensaver themes "['screensavers-marulex-hack']"
gsettings set org.mate.screensaver mode single
gsettings set org.mate.screensaver lock-enabled false
exec mate-screensaver --no-daemon --debug
""")
        # No accessibility bus: it would only add processes of its own.
        self.as_user.append("NO_AT_BRIDGE=1")
        self.session = self.start("--", "sh", script, program="dbus-run-session",
                                  prefix=self.as_user)
        self.addCleanup(self.end_session)

        def bus():
            try:
                with open(bus_file) as file:
                    return file.read().strip()
            except OSError:
                return None

        address = wait_until(bus)
        self.assertTrue(address, "no session bus")
        self.as_user.append(f"DBUS_SESSION_BUS_ADDRESS={address}")
        self.assertTrue(wait_until(lambda: self.command("--query").returncode == 0),
                        "the daemon does not answer")

    def command(self, *arguments):
        return subprocess.run([*self.as_user, "mate-screensaver-command", *arguments],
                              capture_output=True, text=True, timeout=PATIENCE, cwd=self.home)

    def end_session(self):
        """After a failure: the session, the daemon and the copies of the hack go."""
        left = descendants(self.session.pid) + running_copies(HACK)
        if self.session.poll() is None:
            self.command("--exit")
        kill_all(left)

    def copy_started_by(self, pid):
        """The copy of the hack that the process started, once it runs."""
        found = wait_until(lambda: [copy for copy in running_copies(HACK)
                                    if copy in descendants(pid)])
        self.assertTrue(found, f"process {pid} started no {HACK}")
        return found[0]

    def window_of(self, copy):
        with open(f"/proc/{copy}/environ", "rb") as environ:
            names = dict(entry.split(b"=", 1) for entry in environ.read().split(b"\0") if entry)
        return int(names[b"XSCREENSAVER_WINDOW"], 16)

    def test_lists_and_previews_marulex_and_runs_it_full_screen(self):
        # The preferences' list holds Marulex and shows it chosen: its preview runs the hack.
        shown = int(time.time())
        preferences = self.start(program="mate-screensaver-preferences", prefix=self.as_user)
        preview = self.window_of(self.copy_started_by(preferences.pid))
        # The dialog may still be laying itself out, moving and sizing the preview's window.
        self.assert_shows_hack_frame(lambda: self.geometry(preview), RANDOM_SCENE, BALLS, shown)
        self.screenshot("preferences.png")
        preferences.terminate()
        preferences.wait(PATIENCE)
        # The preview's window goes with the preferences, and the copy with its window.
        self.assertTrue(wait_until(lambda: not running_copies(HACK)), "the preview's copy runs on")

        activated = int(time.time())
        self.assertEqual(self.command("--activate").returncode, 0)
        copy = self.copy_started_by(self.session.pid)
        with open(f"/proc/{copy}/cmdline", "rb") as cmdline:
            self.assertEqual(cmdline.read().split(b"\0")[:-1], [HACK.encode(), b"--root"])
        full_screen = (0, 0, *self.screen)
        self.assertEqual(self.geometry(self.window_of(copy)), full_screen)
        self.assert_shows_hack_frame(full_screen, RANDOM_SCENE, BALLS, activated)
        self.screenshot("active.png")

        self.assertEqual(self.command("--deactivate").returncode, 0)
        self.assertTrue(wait_until(lambda: not running(copy)), "the hack runs on")
        self.assertEqual(self.command("--exit").returncode, 0)
        self.assert_ends_with(self.session, 0)
        self.assertEqual(running_copies(HACK), [])


class XScreenSaverWithThePackage(XScreenSaverSession):
    """The programs line names the hack without a path: the daemon finds the installed one."""

    def entry(self):
        return "marulex-hack"

    def running_copies(self):
        return running_copies(HACK)

    def test_finds_the_installed_hack_by_its_bare_name(self):
        daemon = self.start_daemon()
        activated = int(time.time())
        self.assertEqual(self.command("-activate").returncode, 0)
        self.assert_shows_hack_frame((0, 0, *self.screen), RANDOM_SCENE, BALLS, activated)
        started, _ = self.hack_runs(self.read_log())
        self.assertTrue(started, self.read_log())
        self.assertTrue(self.running_copies())
        self.assertEqual(self.command("-deactivate").returncode, 0)
        self.assertTrue(wait_until(lambda: not self.running_copies()),
                        f"still running: {self.running_copies()}")
        self.assertEqual(self.command("-exit").returncode, 0)
        self.assert_ends_with(daemon, 0)
        self.assertNotIn("crashed", self.read_log())


if __name__ == "__main__":
    unittest.main()
