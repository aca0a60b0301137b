"""marulex-wayland on the real sway compositor, headless (no display, no GPU): every output shows
the scene in its own device pixels, exactly as marulex-render draws it; a key and the end signals
end it with 0, the compositor's end with 1; an output that comes while it runs is covered, one
that goes loses its surface. sway will not run as root, so the compositor and its clients run as
an ordinary user, which the test makes when it runs as root and the user is missing."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from hack_e2e import SCENES, frame_in
from marulex_e2e import PATIENCE, RENDER, ordinary_user, wait_until

WAYLAND = os.environ["MARULEX_WAYLAND"]
BARE_COMPOSITOR = os.environ["MARULEX_TEST_BARE_COMPOSITOR"]
USER = "marulex-wayland-test"
APP_ID = "marulex-wayland"

# Each output's mode in device pixels and its scale. sway starts with HEADLESS-1 and makes the
# others at create_output; its configuration sets each one up as it comes.
OUTPUTS = {
    "HEADLESS-1": (1920, 1080, 1),
    "HEADLESS-2": (1280, 720, 2),
    "HEADLESS-3": (800, 600, 1),
}


def sanitizer_options():
    return {name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")
            if name in os.environ}


class Sway:
    """A headless sway of the test's own, run as `uid`, with its home and runtime folder in
    `folder`; its clients run as that user too."""

    def __init__(self, folder, uid, gid):
        self.home = os.path.join(folder, "home")
        self.runtime = os.path.join(self.home, "runtime")
        os.makedirs(self.runtime, 0o700)
        config = os.path.join(self.home, "config")
        with open(config, "w") as file:
            for name, (width, height, scale) in OUTPUTS.items():
                file.write(f"output {name} mode {width}x{height} scale {scale}\n")
        for path in (self.home, self.runtime, config):
            os.chown(path, uid, gid)
        environment = {"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime, "PATH": "/usr/bin:/bin",
                       **sanitizer_options()}
        self.prefix = []
        if os.getuid() == 0:
            self.prefix = ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups"]
        self.log = open(os.path.join(folder, "sway.log"), "wb")
        self.process = subprocess.Popen(
            [*self.prefix, "env", "-i", *self._assigned(environment),
             "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
             "sway", "-c", config],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        sockets = wait_until(self._sockets)
        if not sockets:
            self.stop()
            raise RuntimeError(f"sway does not take clients; see {self.log.name}")
        self.clients = {**environment, "WAYLAND_DISPLAY": sockets[0], "SWAYSOCK": sockets[1]}
        self.client_processes = []

    @staticmethod
    def _assigned(environment):
        return [f"{name}={value}" for name, value in environment.items()]

    def _sockets(self):
        """(Wayland socket name, IPC socket path) once sway has made both, else None."""
        if self.process.poll() is not None:
            raise RuntimeError(f"sway ended; see {self.log.name}")
        names = os.listdir(self.runtime)
        wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = [n for n in names if n.startswith("sway-ipc.")]
        if wayland and ipc:
            return wayland[0], os.path.join(self.runtime, ipc[0])
        return None

    def command(self, *command):
        """A client's command line, run as the user in the compositor's environment."""
        return [*self.prefix, "env", "-i", *self._assigned(self.clients), *command]

    def run(self, *command):
        result = subprocess.run(self.command(*command), capture_output=True, text=True,
                                timeout=PATIENCE, cwd=self.home)
        if result.returncode != 0:
            raise AssertionError(f"{command} failed: {result.stderr}")
        return result.stdout

    def start(self, *command, stderr=subprocess.DEVNULL):
        process = subprocess.Popen(self.command(*command), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr, cwd=self.home)
        self.client_processes.append(process)
        return process

    def message(self, *arguments):
        return json.loads(self.run("swaymsg", "--raw", *arguments))

    def outputs(self):
        """{name: (width, height, scale)} of the active outputs."""
        return {o["name"]: (o["current_mode"]["width"], o["current_mode"]["height"],
                            round(o["scale"]))
                for o in self.message("-t", "get_outputs") if o["active"]}

    def windows(self):
        """[(output, full screen, logical width, logical height)] of marulex-wayland's windows."""
        found = []

        def walk(node, output):
            if node.get("type") == "output":
                output = node["name"]
            if node.get("app_id") == APP_ID:
                found.append((output, node["fullscreen_mode"] == 1, node["rect"]["width"],
                              node["rect"]["height"]))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, output)

        walk(self.message("-t", "get_tree"), None)
        return sorted(found)

    def keyboards(self):
        return [i for i in self.message("-t", "get_inputs") if i["type"] == "keyboard"]

    def stop(self):
        for process in self.client_processes + [self.process]:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.log.close()


class WaylandTest(unittest.TestCase):

    def setUp(self):
        self.assertIsNotNone(shutil.which("sway"), "sway is not installed")
        self.folder = tempfile.mkdtemp(prefix="marulex-wayland-e2e-")
        if not os.environ.get("MARULEX_E2E_KEEP"):
            self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        # The user must reach the program.
        os.chmod(self.folder, 0o755)
        self.program = os.path.join(self.folder, "marulex-wayland")
        shutil.copy2(WAYLAND, self.program)
        self.sway = Sway(self.folder, *ordinary_user(USER))
        self.addCleanup(self.sway.stop)
        # The seat has no keyboard of its own: a virtual one that stays, so that the program has
        # its keyboard before anything is typed (a keyboard made for one key press would press
        # it before a client could hear of the new keyboard).
        self.sway.start("wtype", "-s", str(int(PATIENCE * 1000 * 10)))
        self.assertTrue(wait_until(self.sway.keyboards), "the seat got no keyboard")
        self.sway.run("swaymsg", "create_output")
        self.wait_for_outputs("HEADLESS-1", "HEADLESS-2")

    def wait_for_outputs(self, *names):
        expected = {name: OUTPUTS[name] for name in names}
        self.assertTrue(wait_until(lambda: self.sway.outputs() == expected),
                        f"the outputs are {self.sway.outputs()}, not {expected}")

    def start_program(self, *arguments):
        self.stderr_path = os.path.join(self.folder, f"stderr-{len(self.sway.client_processes)}")
        with open(self.stderr_path, "wb") as stderr:
            return self.sway.start(self.program, *arguments, stderr=stderr)

    def stderr_of_program(self):
        with open(self.stderr_path, errors="replace") as file:
            return file.read()

    def assert_covers(self, *names):
        """Each named output comes to hold one full-screen window of the program, of the output's
        logical size, and no other output holds one."""
        expected = sorted((name, True, OUTPUTS[name][0] // OUTPUTS[name][2],
                           OUTPUTS[name][1] // OUTPUTS[name][2]) for name in names)
        self.assertTrue(wait_until(lambda: self.sway.windows() == expected),
                        f"its windows are {self.sway.windows()}, not {expected}")

    def assert_ends_with(self, process, status):
        try:
            self.assertEqual(process.wait(PATIENCE), status, self.stderr_of_program())
        except subprocess.TimeoutExpired:
            self.fail(f"the program still runs after {PATIENCE} s")

    def find_frame(self, output, mode, balls, first_seed):
        """(seed, tick, shot) when the output now shows the frame after `tick` ticks of a run
        seeded with `seed`, a start time from `first_seed` to now; else None."""
        png = os.path.join(self.sway.home, f"{output}.png")
        self.sway.run("grim", "-o", output, png)
        shot = os.path.join(self.folder, f"{output}.ppm")
        subprocess.run(["convert", png, "-depth", "8", shot], check=True, timeout=PATIENCE)
        found = frame_in(shot, mode, balls, first_seed)
        return (*found, shot) if found else None

    def assert_shows_frame(self, output, mode, balls, first_seed, mode_and_scale=None):
        """The output comes to show, at its size in device pixels, a frame of a run set up at
        `first_seed` or later that equals marulex-render's frame for that size, scene, count, seed
        and tick. `mode_and_scale` (width, height, scale) when the output is not as it started.
        Returns the seed."""
        found = wait_until(lambda: self.find_frame(output, mode, balls, first_seed), step=0.2)
        self.assertIsNotNone(found, f"{output} shows no frame of the scene")
        seed, tick, shot = found
        width, height, scale = mode_and_scale or OUTPUTS[output]
        frame = os.path.join(self.folder, f"{output}-frame.ppm")
        subprocess.run([RENDER, "--size", f"{width}x{height}", "--mode", str(mode), "--balls",
                        str(balls), "--seed", str(seed), "--ticks", str(tick), "-o", frame],
                       check=True, timeout=PATIENCE)
        result = subprocess.run(["compare", "-metric", "AE", shot, frame, "null:"],
                                capture_output=True, text=True, timeout=PATIENCE)
        self.assertEqual(result.stderr.split()[:1], ["0"], f"{output}: {result.stderr}")
        print(f"\n{output} {width}x{height} scale {scale}: frame {tick} of seed {seed}, "
              f"0 pixels differ", file=sys.stderr)
        return seed

    def test_every_output_shows_the_scene_in_its_device_pixels_and_a_key_ends_it(self):
        before = int(time.time())
        process = self.start_program("-scene", "corinth")
        self.assert_covers("HEADLESS-1", "HEADLESS-2")
        for output in ("HEADLESS-1", "HEADLESS-2"):
            self.assert_shows_frame(output, SCENES["corinth"], 180, before)
        self.sway.run("wtype", "x")
        self.assert_ends_with(process, 0)
        self.assertTrue(wait_until(lambda: self.sway.windows() == []), "its windows stay")

    def test_the_end_signals_end_it_with_0(self):
        for end in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(end.name):
                process = self.start_program("-scene", "turn-balls", "-balls", "9999")
                self.assert_covers("HEADLESS-1", "HEADLESS-2")
                process.send_signal(end)
                self.assert_ends_with(process, 0)
                self.assertEqual(self.stderr_of_program(), "")
                self.assertTrue(wait_until(lambda: self.sway.windows() == []),
                                "its windows stay")

    def test_an_output_that_comes_is_covered(self):
        process = self.start_program("-scene", "bound-balls", "-balls", "40")
        self.assert_covers("HEADLESS-1", "HEADLESS-2")
        added = int(time.time())
        self.sway.run("swaymsg", "create_output")
        self.wait_for_outputs("HEADLESS-1", "HEADLESS-2", "HEADLESS-3")
        self.assert_covers("HEADLESS-1", "HEADLESS-2", "HEADLESS-3")
        self.assert_shows_frame("HEADLESS-3", SCENES["bound-balls"], 40, added)
        process.send_signal(signal.SIGTERM)
        self.assert_ends_with(process, 0)

    def test_an_output_that_goes_takes_its_surface_along_and_the_others_play_on(self):
        self.sway.run("swaymsg", "create_output")
        self.wait_for_outputs("HEADLESS-1", "HEADLESS-2", "HEADLESS-3")
        before = int(time.time())
        process = self.start_program("-scene", "bound-balls", "-balls", "40")
        self.assert_covers("HEADLESS-1", "HEADLESS-2", "HEADLESS-3")
        # Newer sway unplugs a headless output; older sway can neither unplug nor disable one.
        self.sway.start("swaymsg", "output", "HEADLESS-3", "unplug").wait(PATIENCE)
        if "HEADLESS-3" in self.sway.outputs():
            self.sway.start("swaymsg", "output", "HEADLESS-3", "disable").wait(PATIENCE)
        if "HEADLESS-3" in self.sway.outputs():
            self.skipTest("this sway can neither unplug nor disable a headless output")
        self.wait_for_outputs("HEADLESS-1", "HEADLESS-2")
        self.assert_covers("HEADLESS-1", "HEADLESS-2")
        self.assertIsNone(process.poll(), self.stderr_of_program())
        self.assert_shows_frame("HEADLESS-1", SCENES["bound-balls"], 40, before)
        process.send_signal(signal.SIGTERM)
        self.assert_ends_with(process, 0)

    def test_an_output_that_changes_scale_or_mode_is_drawn_in_its_device_pixels(self):
        before = int(time.time())
        process = self.start_program("-scene", "turn-balls", "-balls", "300")
        first = self.assert_shows_frame("HEADLESS-2", SCENES["turn-balls"], 300, before)
        # The same pixels at scale 1: the scene plays on.
        self.sway.run("swaymsg", "output", "HEADLESS-2", "scale", "1")
        self.assertTrue(wait_until(lambda: self.sway.outputs()["HEADLESS-2"] == (1280, 720, 1)))
        self.assertEqual(self.assert_shows_frame("HEADLESS-2", SCENES["turn-balls"], 300, first,
                                                 (1280, 720, 1)), first)
        # Other pixels: the scene is set up anew for them.
        changed = int(time.time())
        self.sway.run("swaymsg", "output", "HEADLESS-2", "mode", "1024x768", "scale", "2")
        self.assertTrue(wait_until(lambda: self.sway.outputs()["HEADLESS-2"] == (1024, 768, 2)))
        self.assert_shows_frame("HEADLESS-2", SCENES["turn-balls"], 300, changed, (1024, 768, 2))
        process.send_signal(signal.SIGTERM)
        self.assert_ends_with(process, 0)

    def test_the_compositor_going_ends_it_with_1_and_one_line(self):
        process = self.start_program()
        self.assert_covers("HEADLESS-1", "HEADLESS-2")
        self.sway.process.kill()
        self.assert_ends_with(process, 1)
        self.assertEqual(self.stderr_of_program(),
                         "marulex-wayland: lost the connection to the Wayland compositor\n")


class WithoutSway(unittest.TestCase):
    """What it says where it cannot draw, and its command line; no compositor needed."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="marulex-wayland-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": self.runtime,
                    **sanitizer_options()}

    def run_program(self, *arguments, env=None):
        return subprocess.run([WAYLAND, *arguments], capture_output=True, text=True,
                              env=env or self.env, timeout=PATIENCE, stdin=subprocess.DEVNULL)

    def assert_one_line(self, result, named):
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("marulex-wayland: "), lines[0])
        self.assertIn(named, lines[0])
        self.assertEqual(result.stdout, "")

    def test_refuses_what_it_does_not_understand_in_one_line_naming_it(self):
        cases = [
            # arguments, what the line names
            (["--bogus"], "--bogus"),
            (["-root"], "-root"),
            (["-window-id", "0x400EE5"], "-window-id"),
            (["extra"], "extra"),
            (["-scene", "tetris"], "tetris"),
            (["-scene"], "-scene"),
            (["-balls", "0"], '"0"'),
            (["--balls", "10000"], "10000"),
        ]
        for arguments, named in cases:
            with self.subTest(arguments=arguments):
                self.assert_one_line(self.run_program(*arguments), named)

    def test_help_and_version(self):
        for option in ("-h", "--help"):
            with self.subTest(option):
                result = self.run_program(option)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertTrue(result.stdout.startswith("usage: marulex-wayland"))
                self.assertIn("swayidle", result.stdout)
        result = self.run_program("--version")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertRegex(result.stdout, r"^marulex-wayland \d+\.\d+\.\d+\n$")

    def test_without_a_compositor_it_says_so(self):
        result = self.run_program(env={**self.env, "WAYLAND_DISPLAY": "wayland-none"})
        self.assert_one_line(result, "wayland-none")

    def test_a_compositor_without_xdg_shell_gets_one_line(self):
        compositor = subprocess.Popen([BARE_COMPOSITOR, "bare"], env=self.env,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(compositor.wait, PATIENCE)
        self.addCleanup(compositor.terminate)
        self.addCleanup(compositor.stdout.close)
        self.assertEqual(compositor.stdout.readline().strip(), b"ready")
        result = self.run_program(env={**self.env, "WAYLAND_DISPLAY": "bare"})
        self.assert_one_line(result, "xdg-shell")


class ManualPage(unittest.TestCase):
    """The page as the build makes it (its form is checked with the others' in
    test_source_install): it says how to start the program after idle time."""

    def test_it_names_the_idle_daemons(self):
        page = os.path.join(os.environ["MARULEX_BUILD_DIR"], "man", "marulex-wayland.6")
        shown = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                               timeout=PATIENCE, env=dict(os.environ, MANWIDTH="80", LC_ALL="C"))
        for words in ("swayidle timeout 300", "on-timeout = marulex-wayland", "GNOME"):
            self.assertIn(words, shown.stdout)


if __name__ == "__main__":
    unittest.main()
