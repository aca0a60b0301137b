"""A private X display and a fresh Wine prefix for one test module, and the means to drive
Marulex.scr in them: start it, find its windows, send it real input, look at its pixels.

The environment names the programs under test: MARULEX_SCR (the Windows program),
MARULEX_RENDER (marulex-render, for reference frames) and MARULEX_WINE_HELPERS (the folder of
wintool.exe and the test builds of MPR.DLL and PASSWORD.CPL). CTest sets them.
"""

import os
import pathlib
import queue
import shutil
import subprocess
import tempfile
import threading
import time

from waiting import wait_until

SCR = pathlib.Path(os.environ["MARULEX_SCR"])
RENDER = pathlib.Path(os.environ["MARULEX_RENDER"])
HELPERS = pathlib.Path(os.environ["MARULEX_WINE_HELPERS"])

# Wine can take long to start a process, above all the first one after the prefix was made.
PATIENCE = 90
SCREEN = (800, 600)
WM_SYSCOMMAND = 0x0112
WM_COMMAND = 0x0111
WM_KEYDOWN = 0x0100
WM_QUIT = 0x0012
WM_MOUSEWHEEL = 0x020A
SC_CLOSE = 0xF060
SC_SCREENSAVE = 0xF140
IDOK = 1
VK_SHIFT = 0x10
DESKTOP_KEY = r"HKEY_USERS\.Default\Control Panel\Desktop"
PASSWORD_VALUE = "ScreenSaveUsePassword"
FONT_REPLACEMENTS_KEY = r"HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements"


def wait_for(condition, what, timeout=PATIENCE):
    """Polls until condition() gives something true and returns it; fails after timeout."""
    result = wait_until(condition, timeout, step=0.1)
    if not result:
        raise AssertionError(f"gave up waiting for {what}")
    return result


def assert_exit(test, process, status):
    """Waits for the program to end and checks its exit status (Wine reports -1 as 255); on a
    mismatch the failure shows what Wine and the program wrote to stderr."""
    test.assertEqual(process.wait(timeout=PATIENCE), status,
                     f"stderr: {process.log.read_text(errors='replace')}")


def calls(log):
    """The lines a recording test library wrote to its log so far."""
    return log.read_text().splitlines() if log.exists() else []


def read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM."""
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, fields[4][: width * height * 3]


class WineSession:
    """One Xvfb display and one new Wine prefix, with the program copied into a folder whose
    name is not ASCII."""

    def __init__(self, screen=SCREEN, monitors=(), user=None):
        """`monitors`: the X screen's monitors, as xrandr --setmonitor takes them (name, geometry,
        outputs); without them the screen is one monitor. `user`: the uid of an ordinary user to
        run Wine as, with a home and a prefix of its own; the program's folder stays the test's
        (root's), which that user may not write."""
        self.screen = screen
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="marulex-wine-"))
        self.folder = self.root / "Ünï 名前"
        self.folder.mkdir()
        self.scr = self.folder / "Marulex.scr"
        shutil.copy(SCR, self.scr)
        self.started = 0
        self.xvfb = None
        # What every Wine command is run under.
        self.as_user = []
        if user is not None:
            self.root.chmod(0o755)
            for own in ("home", "prefix"):
                (self.root / own).mkdir()
                os.chown(self.root / own, user, user)
            self.as_user = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"]
        try:
            display = self._start_xvfb()
            for monitor in monitors:
                subprocess.run(["xrandr", "--setmonitor", *monitor], check=True,
                               env=dict(os.environ, DISPLAY=display), timeout=PATIENCE,
                               stdout=subprocess.DEVNULL)
            self.env = dict(
                os.environ,
                DISPLAY=display,
                WINEPREFIX=str(self.root / "prefix"),
                WINEDEBUG="-all",
                # No prompts to install Mono or Gecko.
                WINEDLLOVERRIDES="mscoree,mshtml=",
                LANG="C.UTF-8",
                LC_ALL="C.UTF-8",
            )
            if user is not None:
                self.env["HOME"] = str(self.root / "home")
            self.env.pop("MARULEX_TEST_LOG", None)
            self.env.pop("MARULEX_TEST_ANSWERS", None)
            # A server that stays until the session ends: one that lingers only seconds after the
            # last process can be on its way out just as the next step starts a program.
            (self.root / "prefix").mkdir(exist_ok=True)
            self._prepare(["wineserver", "-p"])
            self._prepare(["wineboot", "-i"])
            if monitors:
                # Wine takes its monitors from XRandR's outputs, of which Xvfb has one as large as
                # the screen; the server's monitors reach it only through Xinerama.
                self._prepare(["wine", "reg", "add", r"HKEY_CURRENT_USER\Software\Wine\X11 Driver",
                               "/v", "UseXRandR", "/t", "REG_SZ", "/d", "N", "/f"])
                self._restart_server()
        except BaseException:
            self.close()
            raise

    def _prepare(self, command):
        """Runs a step of making the prefix; fails with what it wrote when it fails. Into a file,
        not a pipe: the server stays in the background and would hold a pipe open."""
        log = self.root / "prepare.txt"
        with open(log, "ab") as output:
            status = subprocess.run(self.as_user + command, env=self.env, stdout=output,
                                    stderr=output, timeout=300).returncode
        if status != 0:
            raise RuntimeError(f"{command} failed with {status}: "
                               f"{log.read_text(errors='replace')}")

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            # -noreset: the server would start afresh whenever its last client leaves, which can
            # happen between two steps of a test, just as the next program connects.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.screen[0]}x{self.screen[1]}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        return ":" + number

    def close(self):
        if hasattr(self, "env"):
            subprocess.run(self.as_user + ["wineserver", "-k"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(self.as_user + ["wineserver", "-w"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=30)
        shutil.rmtree(self.root, ignore_errors=True)

    # --- paths -----------------------------------------------------------------------------

    @staticmethod
    def windows_path(path):
        """The path as Wine's programs name it: drive Z: is the Unix root."""
        return "Z:" + str(path).replace("/", "\\")

    def put_beside(self, *helper_names):
        for name in helper_names:
            shutil.copy(HELPERS / name, self.folder / name)

    def remove_beside(self, *names):
        for name in names:
            (self.folder / name).unlink(missing_ok=True)

    # --- the program -----------------------------------------------------------------------

    def start(self, *arguments, env=None, program=None):
        """Starts Marulex.scr (or another program, by its Unix or Windows path) with these
        arguments and extra environment; returns the Popen, whose `log` names the file that takes
        what Wine and the program write to stderr."""
        self.started += 1
        log = self.root / f"stderr-{self.started}.txt"
        with open(log, "wb") as errors:
            process = subprocess.Popen(self.as_user + ["wine", str(program or self.scr),
                                                       *arguments],
                                       env=dict(self.env, **(env or {})),
                                       stdout=subprocess.DEVNULL, stderr=errors)
        process.log = log
        return process

    @staticmethod
    def stop(process):
        """Ends a process that a failed test left running."""
        if process.poll() is None:
            process.kill()
            process.wait(timeout=PATIENCE)

    def run(self, *arguments, env=None):
        """Runs Marulex.scr to its end; returns the ended process."""
        process = self.start(*arguments, env=env)
        process.wait(timeout=PATIENCE)
        return process

    def tool(self, *arguments, check=True):
        """Runs wintool.exe; returns its output lines, or None when it answered 1 (not found).
        Its output goes through files, not pipes: the first program after the server starts
        also starts Wine's services, which keep its descriptors open for as long as they run."""
        with tempfile.TemporaryFile(dir=self.root) as output, \
                tempfile.TemporaryFile(dir=self.root) as errors:
            command = ["wine", str(HELPERS / "wintool.exe"), *map(str, arguments)]
            status = subprocess.run(self.as_user + command, env=self.env, stdout=output,
                                    stderr=errors, timeout=PATIENCE).returncode
            output.seek(0)
            errors.seek(0)
            said, complaint = output.read(), errors.read()
        if status == 1 and not check:
            return None
        if status != 0:
            raise AssertionError(f"wintool {arguments} failed with {status}: "
                                 f"{complaint.decode(errors='replace')}")
        return said.decode("utf-8").splitlines()

    def wait_enabled(self, window, what):
        """Waits until the window is visible and takes input."""
        wait_for(lambda: self.tool("state", window, check=False) == ["1 1"], what)

    def find_window(self, title, window_class=None):
        """The handle of a top-level window with this title, once it exists."""
        arguments = ["find", title] + ([window_class] if window_class else [])
        return int(wait_for(lambda: self.tool(*arguments, check=False), f"window {title!r}")[0])

    def wait_mapped(self, title):
        """Waits until a window with this title is on the X display, so that input reaches it."""
        wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", f"^{title}$",
                                      check=False), f"X window {title!r}")

    def post(self, window, *messages):
        """Posts (message, wparam) pairs, all queued before the window's thread takes one. It
        returns once they are queued, not handled: a test waits for what they bring about."""
        flat = [str(number) for pair in messages for number in pair]
        self.tool("post", window, *flat)

    def message_box(self):
        """(handle, texts) of the program's message box, captioned "Marulex", once it shows."""
        box = self.find_window("Marulex", "#32770")
        return box, [line for line in self.tool("texts", box) if line]

    def dismiss(self, box):
        self.post(box, (WM_COMMAND, IDOK))

    # --- the X display ---------------------------------------------------------------------

    def xdotool(self, *arguments, check=True):
        done = subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True,
                              timeout=PATIENCE)
        if check and done.returncode != 0:
            raise AssertionError(f"xdotool {arguments} failed: {done.stderr.decode()}")
        return done.returncode == 0 and done.stdout.decode()

    def screenshot(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                              env=self.env, capture_output=True, check=True,
                              timeout=PATIENCE).stdout
        return read_ppm(data)

    def assert_shows_scene(self, test, settings, seeds):
        """Waits until the whole screen shows marulex-render's frame after one tick for one of
        the seeds (the start time in whole seconds, read before and after the start); fails with
        the fewest pixels that differ when it never does."""
        candidates = [render(self.screen, settings, seed) for seed in seeds]
        shots = []

        def shows_a_candidate():
            shots.append(self.screenshot())
            return shots[-1] in candidates

        try:
            wait_for(shows_a_candidate, "the screen to show the scene")
        except AssertionError:
            _, _, pixels = shots[-1]
            differing = min(
                sum(pixels[i:i + 3] != frame[2][i:i + 3] for i in range(0, len(pixels), 3))
                for frame in candidates)
            test.fail(f"the screen differs from every frame of seeds {list(seeds)} "
                      f"in at least {differing} pixels")

    # --- the registry ----------------------------------------------------------------------

    def set_dpi(self, dpi):
        """Makes the screen's resolution `dpi` (96 is 100%) for the programs started from now
        on: Wine reads it when its server starts, so the server starts afresh."""
        for key in (r"HKEY_CURRENT_USER\Control Panel\Desktop",
                    r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current"
                    r"\Software\Fonts"):
            self._reg("add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
        self._restart_server()

    def _restart_server(self):
        """Starts Wine's server afresh, so that what it read at its start is read again."""
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=PATIENCE,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=PATIENCE,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._prepare(["wineserver", "-p"])

    def set_password_flag(self, kind, data):
        self._reg("add", DESKTOP_KEY, "/v", PASSWORD_VALUE, "/t", kind, "/d", str(data), "/f")

    def delete_password_flag(self):
        self._reg("delete", DESKTOP_KEY, "/v", PASSWORD_VALUE, "/f", check=False)

    def replace_font(self, face, installed_face):
        """Makes Wine give the installed face the name `face` as well, in this prefix only, for
        the programs started from now on."""
        self._reg("add", FONT_REPLACEMENTS_KEY, "/v", face, "/t", "REG_SZ", "/d", installed_face,
                  "/f")

    def unreplace_font(self, face):
        self._reg("delete", FONT_REPLACEMENTS_KEY, "/v", face, "/f", check=False)

    def _reg(self, *arguments, check=True):
        subprocess.run(["wine", "reg", *arguments], env=self.env, check=check, timeout=PATIENCE,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def render(size, settings, seed):
    """marulex-render's frame after one tick, as (width, height, RGB bytes)."""
    with tempfile.TemporaryDirectory() as folder:
        output = pathlib.Path(folder) / "frame.ppm"
        subprocess.run([str(RENDER), "--size", f"{size[0]}x{size[1]}", "--settings",
                        str(settings), "--seed", str(seed), "--ticks", "1", "-o", str(output)],
                       check=True, timeout=PATIENCE)
        return read_ppm(output.read_bytes())


class Host:
    """wintool's host window: a 152 x 112 preview window inside a top-level window."""

    SIZE = (152, 112)

    def __init__(self, session):
        self.process = subprocess.Popen(["wine", str(HELPERS / "wintool.exe"), "host"],
                                        env=session.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.handle = int(self.wait_line("HWND").split()[1])

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.decode("utf-8").strip())

    def wait_line(self, start):
        """The next line the host printed that begins with `start`."""
        deadline = time.monotonic() + PATIENCE
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"the host never said {start!r}") from None
            if line.startswith(start):
                return line

    def send(self, request):
        self.process.stdin.write(request.encode() + b"\n")
        self.process.stdin.flush()

    def close(self):
        if self.process.poll() is None:
            self.send("quit")
            self.process.wait(timeout=PATIENCE)
        self.process.stdin.close()
        self.process.stdout.close()
