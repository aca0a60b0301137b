"""marulex-hack, the XScreenSaver display mode: its command line, the windows it draws into, one
copy per screen, the signals that end it, and the files that XScreenSaver reads."""

import os
import signal
import subprocess
import time
import unittest
import xml.etree.ElementTree as ElementTree

from hack_e2e import HACK, SCENES, SOURCE, HackTest
from marulex_e2e import PATIENCE, TEST_HOST, wait_until


def run_hack(*arguments, env=None):
    return subprocess.run([HACK, *arguments], capture_output=True, text=True, env=env,
                          timeout=PATIENCE, stdin=subprocess.DEVNULL)


class CommandLine(HackTest):

    def test_refuses_what_it_does_not_understand_in_one_line_naming_it(self):
        missing_window = "0x1FFFFFFF"
        cases = [
            # arguments, $XSCREENSAVER_WINDOW, what the line names
            (["--bogus"], None, "--bogus"),
            (["-root", "extra"], None, "extra"),
            (["-scene", "tetris"], None, "tetris"),
            (["-scene"], None, "-scene"),
            (["-balls", "0"], None, '"0"'),
            (["-balls", "10000"], None, "10000"),
            (["--balls", "12x"], None, "12x"),
            (["-balls", "-5"], None, "-5"),
            (["-window-id", "0"], None, '"0"'),
            (["-window-id", "-1"], None, "-1"),
            (["-window-id", "0x"], None, '"0x"'),
            (["-window-id", "0x1G"], None, "0x1G"),
            (["-window-id", "0x100000000"], None, "0x100000000"),
            (["-window-id", "4294967296"], None, "4294967296"),
            (["-window-id"], None, "-window-id"),
            (["-root"], "window", "XSCREENSAVER_WINDOW"),
            (["-root"], "0x0", "XSCREENSAVER_WINDOW"),
            # understood, but there is no such window to draw into
            (["-window-id", missing_window], None, missing_window),
            (["-root"], missing_window, missing_window),
        ]
        for arguments, daemon_window, named in cases:
            with self.subTest(arguments=arguments, daemon_window=daemon_window):
                env = dict(self.env)
                env.pop("XSCREENSAVER_WINDOW", None)
                if daemon_window is not None:
                    env["XSCREENSAVER_WINDOW"] = daemon_window
                result = run_hack(*arguments, env=env)
                self.assertEqual(result.returncode, 1, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("marulex-hack: "), lines[0])
                self.assertIn(named, lines[0])
                self.assertEqual(result.stdout, "")

    def test_help_shows_the_usage_on_stdout(self):
        for option in ("-h", "--help", "-help"):
            with self.subTest(option):
                result = run_hack(option, env=self.env)
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.stdout.startswith("usage: marulex-hack"))
                self.assertIn("-window-id", result.stdout)
                self.assertEqual(result.stderr, "")

    def test_version_is_one_line_without_a_display(self):
        env = dict(self.env)
        del env["DISPLAY"]
        for option in ("--version", "-version"):
            with self.subTest(option):
                result = run_hack("-root", option, env=env)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, f"marulex-hack {os.environ['MARULEX_VERSION']}\n", ""))

    def test_without_a_display_it_says_so(self):
        env = dict(self.env)
        del env["DISPLAY"]
        result = run_hack("-root", env=env)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot open display", result.stderr)


class Drawing(HackTest):

    def assert_ends_by(self, process, signal_number):
        self.stop(process, signal_number)
        self.assert_ends_with(process, -signal_number)

    def test_draws_into_the_window_it_is_given_and_ends_by_the_signal(self):
        _, host = self.host_window("152x112", 50, 60)
        root = int(self.x("xwininfo", "-root").split("Window id: ")[1].split()[0], 16)
        # The daemon writes window ids as 0x600000C.
        daemon_hex = f"0x{host:X}"
        cases = [
            # arguments, $XSCREENSAVER_WINDOW, scene, balls, the signal that ends it
            (["-window-id", daemon_hex, "-scene", "bound-balls", "-balls", "1"], None,
             "bound-balls", 1, signal.SIGTERM),
            (["--window-id", str(host), "-scene", "corinth"], None, "corinth", 180,
             signal.SIGINT),
            (["-root", "-scene", "turn-balls", "-balls", "9999"], daemon_hex, "turn-balls", 9999,
             signal.SIGHUP),
            # The settings window's preview: its id is appended to the daemon's command.
            (["--root", "--scene", "bound-balls", "--balls", "40", "--window-id", hex(host)],
             hex(root), "bound-balls", 40, signal.SIGTERM),
            (["-scene", "Random", "-root", "-window-id", daemon_hex], None, "random", 180,
             signal.SIGTERM),
        ]
        for arguments, daemon_window, scene, balls, end in cases:
            with self.subTest(arguments=arguments, daemon_window=daemon_window):
                env = {"XSCREENSAVER_WINDOW": daemon_window} if daemon_window else {}
                before = int(time.time())
                process = self.start_hack(*arguments, extra_env=env)
                self.assert_shows_hack_frame((50, 60, 152, 112), SCENES[scene], balls, before)
                # It draws straight into the window, as XScreenSaver's own hacks do.
                self.assertEqual(self.children(host), [])
                self.assert_ends_by(process, end)

    def test_sets_the_scene_up_anew_when_its_window_changes_size(self):
        host_process, host = self.host_window("152x112", 0, 0)
        process = self.start_hack("-window-id", str(host), "-scene", "corinth")
        self.assert_shows_hack_frame((0, 0, 152, 112), 3, 180, int(time.time()) - 1)
        for size in ((300, 200), (40, 30)):
            with self.subTest(size=size):
                resized = int(time.time())
                self.x("xdotool", "windowsize", str(host), str(size[0]), str(size[1]))
                self.assert_shows_hack_frame((0, 0, *size), 3, 180, resized)
        # The window goes: the hack ends quietly.
        host_process.send_signal(signal.SIGUSR1)
        self.assertEqual(host_process.stdout.readline().strip(), b"destroyed")
        self.assert_ends_with(process, 0)

    def test_opens_a_window_of_its_own_that_its_close_box_ends(self):
        for arguments in ([], ["-window", "-scene", "turn-balls", "-balls", "3"]):
            with self.subTest(arguments=arguments):
                before = int(time.time())
                process = self.start_hack(*arguments)
                window = self.wait_for_window("Marulex")
                x, y, width, height = self.geometry(window)
                self.assertEqual((width, height), (640, 480))
                scene = SCENES[arguments[2]] if arguments else 1
                balls = int(arguments[4]) if arguments else 180
                self.assert_shows_hack_frame((x, y, width, height), scene, balls, before)
                self.x(TEST_HOST, "close", str(window))
                self.assert_ends_with(process, 0)


class TwoScreens(HackTest):
    screens = 2

    @staticmethod
    def process_state(process):
        with open(f"/proc/{process.pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]

    def test_one_copy_per_screen_and_a_new_copy_draws_while_the_old_one_ends(self):
        before = int(time.time())
        copies = [self.start_hack("-root", "-scene", "bound-balls", "-balls", "20",
                                  display=self.screen_display(screen)) for screen in (0, 1)]
        for screen in (0, 1):
            self.assert_shows_hack_frame((0, 0, 640, 480), 2, 20, before,
                                         display=self.screen_display(screen))

        # As the daemon cycles: SIGTERM to the old copy and at once a new one, which must not wait
        # for the old one. The old one is held stopped meanwhile, so it is still there.
        old = copies[0]
        old.send_signal(signal.SIGSTOP)
        self.assertTrue(wait_until(lambda: self.process_state(old) == "T"), "it did not stop")
        old.send_signal(signal.SIGTERM)
        restart = int(time.time())
        new = self.start_hack("-root", "-scene", "corinth", display=self.screen_display(0))
        self.assert_shows_hack_frame((0, 0, 640, 480), 3, 180, restart,
                                     display=self.screen_display(0))
        self.assertIsNone(old.poll(), "the old copy ended before the new one drew")
        old.send_signal(signal.SIGCONT)
        self.assert_ends_with(old, -signal.SIGTERM)
        self.assertIsNone(new.poll())
        for process in (new, copies[1]):
            self.stop(process)
            self.assert_ends_with(process, -signal.SIGTERM)


class WithoutSharedMemory(HackTest):
    # A server that cannot share memory with the program, as over the network.
    xvfb_arguments = ("-extension", "MIT-SHM")

    def test_draws_the_same_frames(self):
        before = int(time.time())
        process = self.start_hack("-root", "-scene", "turn-balls", "-balls", "500")
        self.assert_shows_hack_frame((0, 0, 640, 480), 4, 500, before)
        self.stop(process)
        self.assert_ends_with(process, -signal.SIGTERM)


def unread_requests(port):
    """Bytes that clients sent to the X server listening on TCP `port` and that it has not read
    yet, from the kernel's table of sockets."""
    waiting = 0
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as lines:
                next(lines)
                for line in lines:
                    fields = line.split()
                    local_port = int(fields[1].rsplit(":", 1)[1], 16)
                    if local_port == port and fields[3] == "01":  # established, server's side
                        waiting += int(fields[4].split(":")[1], 16)
        except OSError:
            pass
    return waiting


class OverTcp(HackTest):
    """A server reached over TCP, which cannot share memory with the program: every frame goes
    in image requests."""
    tcp = True

    def start_busy_hack(self):
        """The hack drawing 9999 balls over TCP, once it has shown its first frame."""
        process = self.start_hack("-root", "-scene", "bound-balls", "-balls", "9999",
                                  display=self.xvfb.tcp_display)
        black = os.path.join(self.folder, "black.png")
        subprocess.run(["convert", "-size", "32x32", "xc:black", black], check=True,
                       timeout=PATIENCE)
        drawn = wait_until(lambda: self.differing_pixels(
            self.shot(self.xvfb.display, (0, 0, 32, 32), "corner.png"), black) > 0, step=0.2)
        self.assertTrue(drawn, "the hack drew nothing")
        return process

    def assert_ends_by_sigterm(self, process):
        process.send_signal(signal.SIGTERM)
        self.assert_ends_with(process, -signal.SIGTERM)


class LateTicks(OverTcp):
    # Large enough that every tick runs late, presenting for longer than a tick.
    screen = (2048, 2048)

    def test_sigterm_ends_it_although_no_tick_leaves_time_to_wait(self):
        self.assert_ends_by_sigterm(self.start_busy_hack())


class BusyServer(OverTcp):

    def test_sigterm_ends_it_while_it_waits_for_a_server_that_reads_nothing_of_it(self):
        process = self.start_busy_hack()
        # Another client holds the server: the hack's requests wait unread, and it waits for
        # answers that do not come.
        grab = self.start("grab", program=TEST_HOST)
        self.assertEqual(grab.stdout.readline().strip(), b"grabbed")
        self.assertTrue(wait_until(lambda: unread_requests(self.xvfb.tcp_port) > 0),
                        "the hack asked the server nothing")
        self.assert_ends_by_sigterm(process)


class XScreenSaverFiles(unittest.TestCase):

    def test_the_description_names_the_program_and_its_options_work(self):
        path = os.path.join(SOURCE, "resources", "xscreensaver", "marulex-hack.xml")
        hack = ElementTree.parse(path).getroot()
        self.assertEqual(hack.tag, "screensaver")
        self.assertEqual(hack.get("name"), "marulex-hack")
        self.assertEqual(hack.get("_label"), "Marulex")
        command = hack.find("command").get("arg").split()
        description = hack.find("_description").text
        for scene in ("Bound balls", "Corinth", "Turn balls"):
            self.assertIn(scene, description)
        # The settings window shows the credit under the description, as other hacks end theirs.
        self.assertTrue(description.rstrip().endswith("\n\nWritten by the Marulex authors; 2026."))

        options = hack.find("select").findall("option")
        self.assertEqual([option.get("id") for option in options], list(SCENES))
        # One option, the default, adds nothing to the command line.
        self.assertIsNone(options[0].get("arg-set"))
        balls = hack.find("number")
        self.assertEqual((balls.get("low"), balls.get("high"), balls.get("default")),
                         ("1", "9999", "180"))
        # Every command line the settings window can build is one the program takes: what comes
        # before --help is checked before the usage is shown.
        for option in options:
            for count in (balls.get("low"), balls.get("default"), balls.get("high")):
                arguments = (command + (option.get("arg-set") or "").split() +
                             balls.get("arg").replace("%", count).split())
                with self.subTest(arguments=arguments):
                    self.assertEqual(run_hack(*arguments, "--help").returncode, 0)
        self.assertEqual(run_hack(*balls.get("arg").replace("%", "10000").split(),
                                  "--help").returncode, 1)


if __name__ == "__main__":
    unittest.main()
