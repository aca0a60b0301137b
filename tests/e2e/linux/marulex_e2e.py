"""Shared pieces of the end-to-end tests: a private Xvfb per test, the program copied into a
temporary folder (so that its settings file and test libraries sit beside it), and the X tools
that act as the user."""

import os
import pwd
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import waiting

BIN = os.environ["MARULEX_BIN"]
RENDER = os.environ["MARULEX_RENDER"]
TEST_HOST = os.environ["MARULEX_TEST_HOST"]
TEST_LIBRARIES = os.environ["MARULEX_TEST_LIBRARIES"]

# The one upper bound of every wait: how long the program may take to show a window, to handle
# what it was sent or to end after being told to. Generous, since the suite shares two cores with
# Wine, other X servers and sanitizer builds; a passing test never waits this long.
PATIENCE = 60.0


def wait_until(condition, timeout=PATIENCE, step=0.05):
    """Polls `condition` until it returns something true, which is returned; None on timeout."""
    return waiting.wait_until(condition, timeout, step)


class Xvfb:
    """An Xvfb of the test's own. The display number is drawn from a high range, away from the
    numbers other X servers and xvfb-run pick first, and Xvfb's own lock settles any clash."""

    def __init__(self, width=640, height=480, screens=1, arguments=(), resets=False, tcp=False):
        """`resets`: the server starts afresh whenever its last client leaves, as X servers do
        by default. `tcp`: it also takes clients over TCP, as a server on another machine does;
        `tcp_display` names it that way."""
        self.process = None
        for _ in range(20):
            number = random.randrange(200, 30000)
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            if self._start(number, width, height, screens, arguments, resets, tcp):
                self.display = f":{number}"
                self.tcp_display = f"localhost:{number}"
                self.tcp_port = 6000 + number
                return
        raise RuntimeError("no Xvfb could be started")

    def _start(self, number, width, height, screens, arguments, resets, tcp):
        read_end, write_end = os.pipe()
        screen_arguments = []
        for screen in range(screens):
            screen_arguments += ["-screen", str(screen), f"{width}x{height}x24"]
        # Without -noreset the server starts afresh whenever its last client leaves, which
        # happens between the steps of a test: windows vanish and the pointer jumps.
        self.process = subprocess.Popen(
            ["Xvfb", f":{number}", "-displayfd", str(write_end), *screen_arguments, *arguments,
             "-listen" if tcp else "-nolisten", "tcp", "-ac"] + ([] if resets else ["-noreset"]),
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # Xvfb writes the number once it takes connections, or exits if the display is taken.
        said = b""
        deadline = time.monotonic() + PATIENCE
        while not said.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                break
            said += chunk
        os.close(read_end)
        if said.strip() == str(number).encode():
            return True
        self.stop()
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def ordinary_user(name):
    """(uid, gid) of the ordinary user that a test runs a program as which refuses root: the test's
    own user when it is not root, else `name`, made when it is missing."""
    if os.getuid() != 0:
        return os.getuid(), os.getgid()

    def made():
        try:
            return pwd.getpwnam(name)
        except KeyError:
            # No home, no login: the test gives it a home of its own for each run. Another test
            # making its own user at the same moment may hold the lock on the user files: the
            # next round tries again.
            subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir",
                            "/nonexistent", "--shell", "/usr/sbin/nologin", name],
                           capture_output=True, timeout=PATIENCE)
            return None

    entry = wait_until(made, step=0.2)
    if entry is None:
        raise RuntimeError(f"the user {name} cannot be made")
    return entry.pw_uid, entry.pw_gid


def qt_connected(pid):
    """Whether the program's Qt has its X connection up: Qt reads X events on a thread of its own
    from then on. Seen from outside, without being one more client of the X server."""
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/comm") as name:
                if name.read().strip() == "QXcbEventQueue":
                    return True
    except OSError:
        pass
    return False


def takes_close_signals(pid):
    """Whether the program has taken SIGTERM for itself (it then takes SIGINT and SIGHUP too);
    true as well once it has ended."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)))
    except OSError:
        return True
    return False


class MarulexTest(unittest.TestCase):
    """Each test gets its own X server, a folder with the program, and its own runtime folder
    (where the preview's lock lives) and folder for settings (where they go when the program's
    folder cannot take them)."""

    screen = (640, 480)
    screens = 1
    xvfb_arguments = ()
    tcp = False

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="marulex-e2e-")
        # MARULEX_E2E_KEEP=1 keeps each test's folder (logs, screenshots) for a look afterwards.
        if not os.environ.get("MARULEX_E2E_KEEP"):
            self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.program = os.path.join(self.folder, "marulex")
        shutil.copy2(BIN, self.program)
        self.settings = os.path.join(self.folder, "Marulex.ini")
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        self.xvfb = Xvfb(*self.screen, self.screens, self.xvfb_arguments, tcp=self.tcp)
        self.addCleanup(self.xvfb.stop)
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.xvfb.display,
            "XDG_RUNTIME_DIR": runtime,
            # A registry file of the test's own; the machine's /etc/marulex one must not count.
            "MARULEX_REGISTRY_FILE": os.path.join(self.folder, "registry.reg"),
            # Where the settings go when the program's folder cannot take them: the test's own,
            # never the user's who runs the tests.
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
        })
        self.processes = []
        self.addCleanup(self._end_processes)

    def _end_processes(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()

    # The program and other processes.

    def start(self, *arguments, program=None, shell=None, extra_env=None, prefix=(),
              start_new_session=False):
        env = dict(self.env)
        env.update(extra_env or {})
        if shell is not None:
            command = ["sh", "-c", shell]
        else:
            command = list(prefix) + [program or self.program, *arguments]
        log = open(os.path.join(self.folder, f"stderr-{len(self.processes)}.txt"), "wb")
        self.addCleanup(log.close)
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=log, cwd=self.folder,
                                   start_new_session=start_new_session)
        self.processes.append(process)
        if process.stdout is not None:
            self.addCleanup(process.stdout.close)
        return process

    def stderr_of(self, process):
        """What the program wrote to stderr so far."""
        index = self.processes.index(process)
        with open(os.path.join(self.folder, f"stderr-{index}.txt"), errors="replace") as log:
            return log.read()

    def run_program(self, *arguments, timeout=PATIENCE):
        """Runs the program to its end and returns the exit status."""
        process = self.start(*arguments)
        return process.wait(timeout)

    def assert_ends_with(self, process, status, timeout=PATIENCE):
        try:
            self.assertEqual(process.wait(timeout), status)
        except subprocess.TimeoutExpired:
            self.fail(f"the program still runs after {timeout} s")

    def assert_still_runs(self, process, window):
        """The program has handled every event that reached `window` before this call, and it
        still runs: it answers the window manager's pings after them (see test-host sync)."""
        result = subprocess.run([TEST_HOST, "sync", str(window), str(int(PATIENCE))],
                                env=self.env, capture_output=True, text=True,
                                timeout=PATIENCE + 10)
        self.assertEqual(result.returncode, 0, f"the program ended or hangs: {result.stderr}")
        self.assertIsNone(process.poll(), "the program ended")

    def host_window(self, size="152x112", x=50, y=60):
        """A host window made by the test program; returns (process, window id)."""
        process = self.start("window", size, str(x), str(y), program=TEST_HOST)
        line = process.stdout.readline().decode().strip()
        self.assertTrue(line.isdigit(), f"no window id from the host: {line!r}")
        return process, int(line)

    # X tools.

    def x(self, *command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                timeout=PATIENCE)
        if check and result.returncode != 0:
            self.fail(f"{command} failed: {result.stderr}")
        return result.stdout

    def find_windows(self, title):
        """Ids of the viewable top-level windows whose title is exactly `title`."""
        result = subprocess.run(["xdotool", "search", "--maxdepth", "1", "--onlyvisible",
                                 "--name", f"^{title}$"],
                                env=self.env, capture_output=True, text=True, timeout=PATIENCE)
        ids = [int(word) for word in result.stdout.split()]
        # xdotool matches without regard to case; the title must match exactly.
        return [i for i in ids if self.window_title(i) == title]

    def window_title(self, window):
        out = subprocess.run(["xdotool", "getwindowname", str(window)], env=self.env,
                             capture_output=True, text=True, timeout=PATIENCE).stdout
        return out.rstrip("\n")

    def wait_for_window(self, title, timeout=PATIENCE):
        found = wait_until(lambda: self.find_windows(title), timeout)
        self.assertTrue(found, f"no window titled {title!r}")
        return found[0]

    def geometry(self, window):
        """(x, y, width, height) of a window, x and y relative to the root."""
        out = self.x("xwininfo", "-id", str(window))
        fields = {}
        for line in out.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                fields[key.strip()] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def children(self, window):
        """Ids of a window's children."""
        out = self.x("xwininfo", "-children", "-id", str(window))
        ids = []
        for line in out.splitlines():
            word = line.strip().split(" ", 1)[0]
            if word.startswith("0x") and "child" not in line and "window id" not in line:
                ids.append(int(word, 16))
        return ids

    def pointer(self):
        fields = dict(line.split("=", 1) for line in
                      self.x("xdotool", "getmouselocation", "--shell").split())
        return int(fields["X"]), int(fields["Y"])

    def move_pointer(self, x, y):
        self.x(TEST_HOST, "move", str(x), str(y))

    def cursor(self):
        return self.x(TEST_HOST, "cursor").strip()

    def screenshot(self, name, crop=None):
        path = os.path.join(self.folder, name)
        self.x("import", "-window", "root", path)
        if crop is not None:
            x, y, w, h = crop
            self.x("convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", path)
        return path

    def render(self, size, seed, settings, name):
        path = os.path.join(self.folder, name)
        subprocess.run([RENDER, "--size", f"{size[0]}x{size[1]}", "--settings", settings,
                        "--seed", str(seed), "--ticks", "1", "-o", path], check=True,
                       timeout=PATIENCE)
        return path

    def differing_pixels(self, first, second):
        result = subprocess.run(["compare", "-metric", "AE", first, second, "null:"],
                                capture_output=True, text=True, timeout=PATIENCE)
        try:
            return int(float(result.stderr.split()[0]))
        except (ValueError, IndexError):
            self.fail(f"compare failed: {result.stderr}")

    def assert_shows_frame(self, crop, seeds, settings):
        """The screen area `crop` (x, y, width, height) comes to equal the program's frame after one
        tick for one of the seeds: the start time in whole seconds, read before and after the
        start, so usually one or two candidates."""
        size = crop[2:]
        frames = [self.render(size, seed, settings, f"frame-{seed}.png") for seed in seeds]
        last = {}

        def matches():
            shot = self.screenshot("shot.png", crop)
            for seed, frame in zip(seeds, frames):
                last[seed] = self.differing_pixels(shot, frame)
                if last[seed] == 0:
                    return seed
            return None

        # The first paint may still be on its way when the window is found.
        self.assertIsNotNone(wait_until(matches, step=0.2),
                             f"the window shows no frame of seeds {list(seeds)}: {last} pixels differ")

    def start_saver(self, settings=b"2\x00\x00"):
        """The full-screen saver; returns the process, its window, the candidate seeds and the
        pointer's resting point. The default settings give a still scene: bound balls without any
        ball."""
        self.write_settings(settings)
        home = self.pointer()
        before = int(time.time())
        process = self.start("/s")
        window = self.wait_for_window("MainForm")
        seeds = range(before, int(time.time()) + 1)
        # The saver takes the pointer and keyboard once the server shows its window; until then a
        # key would reach whatever window lies under the pointer.
        self.assertTrue(wait_until(lambda: self.cursor() == "blank"), "the cursor still shows")
        self.assert_still_runs(process, window)
        return process, window, seeds, home

    def write_settings(self, data):
        with open(self.settings, "wb") as file:
            file.write(data)

    def read_settings(self):
        with open(self.settings, "rb") as file:
            return file.read()

    def hold_lease(self, path):
        """Another process takes a write lease on the file and keeps it for the test: opening the
        file then waits until that process lets go (45 s by default), or fails at once when the
        opener will not wait. Skips the test where the system grants no lease."""
        holder = subprocess.Popen(
            [sys.executable, "-c",
             "import fcntl, os, signal, sys\n"
             # The holder is told of each open by SIGIO, which would end it.
             "signal.signal(signal.SIGIO, signal.SIG_IGN)\n"
             "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
             "fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_WRLCK)\n"
             "print('held', flush=True)\n"
             "sys.stdin.read()\n", path],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(holder.wait, PATIENCE)
        self.addCleanup(holder.stdin.close)
        self.addCleanup(holder.stdout.close)
        if holder.stdout.readline().strip() != b"held":
            self.skipTest("no file lease to be had here")

    def write_registry(self, value_text):
        """A registry file with the password flag as written, e.g. 'dword:00000001' or '"1"'."""
        with open(self.env["MARULEX_REGISTRY_FILE"], "w") as file:
            file.write("REGEDIT4\n\n[HKEY_USERS\\.Default\\Control Panel\\Desktop]\n"
                       f"\"ScreenSaveUsePassword\"={value_text}\n")

    def install_password_services(self):
        for name in ("MPR.DLL", "PASSWORD.CPL"):
            shutil.copy2(os.path.join(TEST_LIBRARIES, name), self.folder)
        self.calls_file = os.path.join(self.folder, "calls.txt")
        self.loads_file = os.path.join(self.folder, "loads.txt")
        self.answer_file = os.path.join(self.folder, "answer.txt")
        self.env["MARULEX_TEST_CALLS"] = self.calls_file
        self.env["MARULEX_TEST_LOADS"] = self.loads_file
        self.env["MARULEX_TEST_ANSWER"] = self.answer_file
        self.answer(0)

    def answer(self, value):
        with open(self.answer_file, "w") as file:
            file.write(f"{value}\n")

    def loads(self):
        if not os.path.exists(self.loads_file):
            return []
        with open(self.loads_file) as file:
            return file.read().splitlines()

    def calls(self):
        if not os.path.exists(self.calls_file):
            return []
        with open(self.calls_file) as file:
            return file.read().splitlines()

    def stop(self, process, signal_number=signal.SIGTERM):
        process.send_signal(signal_number)
