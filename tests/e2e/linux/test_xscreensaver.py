"""The real XScreenSaver daemon with marulex-hack as its one display mode, on an X server with two
screens: every screen shows the scene, no restart fails while it cycles, and nothing is left
running afterwards. The daemon will not run display modes as root, so it runs as an ordinary
user, which the test makes when it runs as root and the user is missing."""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

from hack_e2e import HostTest, descendants, kill_all, running_copies
from marulex_e2e import PATIENCE, wait_until

CYCLE_SECONDS = 3
# About 30 s of cycling on two screens.
LAUNCHES = 20


class XScreenSaverSession(HostTest):
    """The daemon as its ordinary user, with the hack as its one display mode, named in the
    programs line by `entry()`."""

    def entry(self):
        return self.hack

    def setUp(self):
        super().setUp()
        self.assertIsNotNone(shutil.which("xscreensaver"), "xscreensaver is not installed")
        self.log = os.path.join(self.home, "xscreensaver.log")
        settings = os.path.join(self.home, ".xscreensaver")
        with open(settings, "w") as file:
            file.write(f"""mode: one
selected: 0
lock: False
fade: False
unfade: False
splash: False
dpmsEnabled: False
timeout: 1:00:00
cycle: 0:00:{CYCLE_SECONDS:02d}
programs: {self.entry()} -root \\n
""")
        self.give_to_user(settings)

    def command(self, *arguments):
        return subprocess.run([*self.as_user, "xscreensaver-command", *arguments],
                              capture_output=True, text=True, timeout=PATIENCE, cwd=self.home)

    def read_log(self):
        with open(self.log, errors="replace") as log:
            return log.read()

    def hack_runs(self, log):
        """The pids of the copies the daemon started, and every end it logged, by pid."""
        hack = re.escape(self.entry())
        started = [int(pid) for pid in re.findall(rf'forked "{hack} --root" in pid (\d+)', log)]
        ends = dict((int(pid), how) for pid, how in
                    re.findall(rf"child pid (\d+) \({hack}\) (exited .*)", log))
        return started, ends

    def start_daemon(self):
        daemon = self.start("--no-splash", "--verbose", "--log", self.log,
                            program="xscreensaver", prefix=self.as_user)
        self.addCleanup(self.end_daemon, daemon)
        self.assertTrue(wait_until(lambda: self.command("-version").returncode == 0),
                        "the daemon does not answer")
        return daemon

    def end_daemon(self, daemon):
        """After a failure: the daemon, its display process and the copies of the hack go."""
        left = descendants(daemon.pid) + self.running_copies()
        if daemon.poll() is None:
            self.command("-exit")
        kill_all(left)

    def running_copies(self):
        return running_copies(self.hack)


class XScreenSaver(XScreenSaverSession):
    screens = 2

    def test_every_screen_shows_the_scene_and_no_restart_fails(self):
        daemon = self.start_daemon()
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
