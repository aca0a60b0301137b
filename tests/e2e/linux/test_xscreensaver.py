"""The real XScreenSaver daemon with marulex-hack as its one display mode, on an X server with two
screens: every screen shows the scene, no restart fails while it cycles, and nothing is left
running afterwards. The daemon will not run display modes as root, so it runs as an ordinary
user, which the test makes when it runs as root and the user is missing."""

import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

from hack_e2e import HackTest
from marulex_e2e import PATIENCE, ordinary_user, wait_until

USER = "marulex-hack-test"
CYCLE_SECONDS = 3
# About 30 s of cycling on two screens.
LAUNCHES = 20


def test_user():
    """(uid, gid) of the user the daemon runs as."""
    return ordinary_user(USER)


def descendants(pid):
    """The processes below `pid`, as they stand now."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                pass
    return descendants_of(pid, parents)


def descendants_of(pid, parents):
    found = []
    for child, parent in parents.items():
        if parent == pid:
            found += [child] + descendants_of(child, parents)
    return found


class XScreenSaver(HackTest):
    screens = 2

    def setUp(self):
        super().setUp()
        self.assertIsNotNone(shutil.which("xscreensaver"), "xscreensaver is not installed")
        self.uid, self.gid = test_user()
        # The user must reach the program; its home is its own.
        os.chmod(self.folder, 0o755)
        self.home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, 0o700)
        self.log = os.path.join(self.home, "xscreensaver.log")
        with open(os.path.join(self.home, ".xscreensaver"), "w") as settings:
            settings.write(f"""mode: one
selected: 0
lock: False
fade: False
unfade: False
splash: False
dpmsEnabled: False
timeout: 1:00:00
cycle: 0:00:{CYCLE_SECONDS:02d}
programs: {self.hack} -root \\n
""")
        for path in (self.home, runtime, os.path.join(self.home, ".xscreensaver")):
            os.chown(path, self.uid, self.gid)
        environment = {"HOME": self.home, "XDG_RUNTIME_DIR": runtime,
                       "DISPLAY": self.xvfb.display, "PATH": "/usr/bin:/bin"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                environment[name] = os.environ[name]
        self.as_user = ["env", "-i", *(f"{name}={value}" for name, value in environment.items())]
        if os.getuid() == 0:
            self.as_user = ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}",
                            "--clear-groups", *self.as_user]

    def command(self, *arguments):
        return subprocess.run([*self.as_user, "xscreensaver-command", *arguments],
                              capture_output=True, text=True, timeout=PATIENCE, cwd=self.home)

    def read_log(self):
        with open(self.log, errors="replace") as log:
            return log.read()

    def hack_runs(self, log):
        """The pids of the copies the daemon started, and every end it logged, by pid."""
        hack = re.escape(self.hack)
        started = [int(pid) for pid in re.findall(rf'forked "{hack} --root" in pid (\d+)', log)]
        ends = dict((int(pid), how) for pid, how in
                    re.findall(rf"child pid (\d+) \({hack}\) (exited .*)", log))
        return started, ends

    def start_daemon(self):
        daemon = self.start("--no-splash", "--verbose", "--log", self.log,
                            program="xscreensaver", prefix=self.as_user)
        self.addCleanup(self.end_daemon, daemon)
        return daemon

    def end_daemon(self, daemon):
        """After a failure: the daemon, its display process and the copies of the hack go."""
        left = descendants(daemon.pid) + self.running_copies()
        if daemon.poll() is None:
            self.command("-exit")
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def running_copies(self):
        copies = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/exe") == self.hack:
                        copies.append(int(entry))
                except OSError:
                    pass
        return copies

    def test_every_screen_shows_the_scene_and_no_restart_fails(self):
        daemon = self.start_daemon()
        self.assertTrue(wait_until(lambda: self.command("-version").returncode == 0),
                        "the daemon does not answer")
        activated = int(time.time())
        self.assertEqual(self.command("-activate").returncode, 0)

        drawn = 0
        for screen in range(self.screens):
            self.assert_shows_hack_frame((0, 0, *self.screen), 1, 180, activated,
                                         display=self.screen_display(screen))
            drawn += 1

        # Cycling: the daemon stops each copy with SIGTERM and starts the next one at once. Each
        # end it logs must be one by the signal; the last copy of each screen, and one that was
        # being replaced at that moment, may go with the daemon's display process unlogged.
        def cycled():
            started, ends = self.hack_runs(self.read_log())
            return len(started) >= LAUNCHES and len(ends) >= LAUNCHES - 2 * self.screens

        self.assertTrue(wait_until(cycled, timeout=PATIENCE + LAUNCHES * CYCLE_SECONDS),
                        f"fewer than {LAUNCHES} starts and their ends in the log:\n"
                        f"{self.read_log()}")
        self.assertEqual(self.command("-deactivate").returncode, 0)
        self.assertTrue(wait_until(lambda: not self.running_copies()),
                        f"still running: {self.running_copies()}")
        self.assertEqual(self.command("-exit").returncode, 0)
        self.assert_ends_with(daemon, 0)

        log = self.read_log()
        started, ends = self.hack_runs(log)
        failed = {pid: how for pid, how in ends.items() if how != "exited normally with SIGTERM"}
        print(f"\nscreens drawn: {drawn} of {self.screens}; restarts: {len(started) - self.screens}"
              f", failed: {len(failed)}; ends logged: {len(ends)}", file=sys.stderr)
        self.assertEqual(failed, {}, log)
        self.assertNotIn("crashed", log)
        self.assertLessEqual(set(ends), set(started))


if __name__ == "__main__":
    unittest.main()
