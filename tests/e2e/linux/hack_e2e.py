"""Shared pieces of the tests of marulex-hack: the program copied into the test's folder, the
check that a screen shows one of its frames, exactly as marulex-render draws it, and the ordinary
user that screen-saver hosts run as."""

import os
import shutil
import signal
import subprocess
import time

from marulex_e2e import PATIENCE, RENDER, MarulexTest, ordinary_user, wait_until

HACK = os.environ["MARULEX_HACK"]
FIND_FRAME = os.environ["MARULEX_TEST_FIND_FRAME"]
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SCENES = {"random": 1, "bound-balls": 2, "corinth": 3, "turn-balls": 4}
HOST_USER = "marulex-hack-test"


def frame_in(shot, mode, balls, first_seed):
    """(seed, tick) when the PPM picture `shot`, taken just now, is the frame after `tick` ticks of
    a run seeded with `seed`, a start time from `first_seed` to now; else None."""
    now = int(time.time())
    result = subprocess.run([FIND_FRAME, shot, str(mode), str(balls), str(first_seed), str(now)],
                            capture_output=True, text=True, timeout=PATIENCE)
    if result.returncode != 0:
        return None
    seed, tick = (int(word) for word in result.stdout.split())
    return seed, tick


class HackTest(MarulexTest):

    def setUp(self):
        super().setUp()
        self.hack = os.path.join(self.folder, "marulex-hack")
        shutil.copy2(HACK, self.hack)

    def start_hack(self, *arguments, display=None, extra_env=None):
        env = dict(extra_env or {})
        if display is not None:
            env["DISPLAY"] = display
        return self.start(*arguments, program=self.hack, extra_env=env)

    def screen_display(self, screen):
        return f"{self.xvfb.display}.{screen}"

    def shot(self, display, crop, name):
        """A screenshot of `crop` (x, y, width, height) of the display's root window."""
        path = os.path.join(self.folder, name)
        x, y, w, h = crop
        subprocess.run(["import", "-display", display, "-window", "root", "-crop",
                        f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", path], check=True,
                       timeout=PATIENCE, capture_output=True)
        return path

    def find_frame(self, display, crop, mode, balls, first_seed):
        """(seed, tick, screenshot) when `crop` now shows the frame after `tick` ticks of a run
        seeded with `seed`, a start time from `first_seed` to now; else None."""
        path = self.shot(display, crop, "hack-shot.ppm")
        found = frame_in(path, mode, balls, first_seed)
        return (*found, path) if found else None

    def assert_shows_hack_frame(self, crop, mode, balls, first_seed, display=None):
        """The screen area `crop` comes to show a frame of a run started at `first_seed` or later,
        equal to marulex-render's frame for that size, scene, count, seed and tick. `crop` may
        also be a function that gives the area anew at each look, for a window that may still
        move or change size. Returns the seed."""
        display = display or self.xvfb.display
        area = crop if callable(crop) else lambda: crop

        def look():
            where = area()
            found = self.find_frame(display, where, mode, balls, first_seed)
            return found and (*found, where)

        found = wait_until(look, step=0.2)
        self.assertIsNotNone(found, f"{display} shows no frame of the scene in {area()}")
        seed, tick, shot, where = found
        frame = os.path.join(self.folder, "hack-frame.ppm")
        subprocess.run([RENDER, "--size", f"{where[2]}x{where[3]}", "--mode", str(mode),
                        "--balls", str(balls), "--seed", str(seed), "--ticks", str(tick),
                        "-o", frame], check=True, timeout=PATIENCE)
        self.assertEqual(self.differing_pixels(shot, frame), 0)
        return seed

def host_user():
    """(uid, gid) of the user the hosts run as: this one, or when this is root, HOST_USER."""
    return ordinary_user(HOST_USER)


def parents():
    """Each process's parent, as they stand now."""
    found = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    found[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                pass
    return found


def descendants(pid):
    """The processes below `pid`, as they stand now."""
    return descendants_of(pid, parents())


def descendants_of(pid, parents_of):
    found = []
    for child, parent in parents_of.items():
        if parent == pid:
            found += [child] + descendants_of(child, parents_of)
    return found


def running(pid):
    """Whether the process runs: it exists and has not ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def running_copies(program):
    """The running processes of the program at that path."""
    copies = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == program and running(int(entry)):
                    copies.append(int(entry))
            except OSError:
                pass
    return copies


def kill_all(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


class HostTest(HackTest):
    """A screen-saver host run as an ordinary user, as the hosts will not run display modes as
    root, with a home and runtime folder of its own in the test's folder. `as_user` is the
    command prefix that runs a program as that user with only the environment given."""

    def setUp(self):
        super().setUp()
        self.uid, self.gid = host_user()
        # The user must reach the programs in the test's folder.
        os.chmod(self.folder, 0o755)
        self.home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, 0o700)
        for path in (self.home, runtime):
            self.give_to_user(path)
        environment = {"HOME": self.home, "XDG_RUNTIME_DIR": runtime,
                       "DISPLAY": self.xvfb.display, "PATH": "/usr/bin:/bin"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                environment[name] = os.environ[name]
        self.as_user = ["env", "-i", *(f"{name}={value}" for name, value in environment.items())]
        if os.getuid() == 0:
            self.as_user = ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}",
                            "--clear-groups", *self.as_user]

    def give_to_user(self, path):
        os.chown(path, self.uid, self.gid)
