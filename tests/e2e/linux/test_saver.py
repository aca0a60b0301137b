"""The full-screen saver: its window and picture, what ends it and what does not."""

import random
import signal
import time
import unittest

from marulex_e2e import (MarulexTest, TEST_HOST, Xvfb, qt_connected, takes_close_signals,
                         wait_until)


class FullScreenSaver(MarulexTest):

    def test_covers_the_screen_with_the_rendered_frame(self):
        # Both ways of presenting: shared memory straight to X, and Qt's repaint where X has none.
        for present in ("", "qt"):
            with self.subTest(present=present or "shared memory"):
                self.env["MARULEX_PRESENT"] = present
                process, window, seeds, _ = self.start_saver()
                self.assertEqual(self.geometry(window), (0, 0, 640, 480))
                self.assert_shows_frame((0, 0, 640, 480), seeds, self.settings)
                self.assertEqual(self.cursor(), "blank")
                self.assertIsNone(process.poll())
                self.stop(process, signal.SIGTERM)
                self.assert_ends_with(process, 0)

    def test_a_settings_file_whose_read_would_wait_counts_as_none(self):
        # A file under another process's lease, whose open would wait 45 s and then read a still
        # scene (bound balls without balls). Neither the saver nor marulex-render waits: both play
        # the defaults, which always move.
        self.write_settings(b"2\x00\x00")
        self.hold_lease(self.settings)
        process = self.start("/s")
        self.wait_for_window("MainForm")

        def moves():
            first = self.screenshot("first.png")
            second = self.screenshot("second.png")
            return self.differing_pixels(first, second) > 0

        self.assertTrue(wait_until(moves), "the saver shows a still picture")
        self.stop(process)
        self.assert_ends_with(process, 0)
        no_file = self.folder + "/none.ini"
        leased = self.render((64, 48), 7, self.settings, "leased.png")
        self.assertEqual(self.differing_pixels(leased, self.render((64, 48), 7, no_file, "d.png")),
                         0)

    def test_a_move_to_the_resting_point_keeps_it(self):
        process, _, _, (x, y) = self.start_saver()
        self.move_pointer(x + 5, y)
        self.assert_ends_with(process, 0)
        # Started again where the pointer now rests, a move to that same point changes nothing.
        process, window, _, (x, y) = self.start_saver()
        self.move_pointer(x, y)
        self.assert_still_runs(process, window)

    def test_input_ends_it(self):
        inputs = {
            "one pixel right": lambda x, y: self.move_pointer(x + 1, y),
            "one pixel down": lambda x, y: self.move_pointer(x, y + 1),
            "one pixel up and left": lambda x, y: self.move_pointer(x - 1, y - 1),
            "left button": lambda x, y: self.x("xdotool", "click", "1"),
            "right button": lambda x, y: self.x("xdotool", "click", "3"),
            "a letter key": lambda x, y: self.x("xdotool", "key", "a"),
            "Tab": lambda x, y: self.x("xdotool", "key", "Tab"),
            "Shift alone": lambda x, y: self.x("xdotool", "key", "Shift_L"),
            "Control alone": lambda x, y: self.x("xdotool", "key", "Control_R"),
            "Alt alone": lambda x, y: self.x("xdotool", "key", "Alt_L"),
        }
        for name, act in inputs.items():
            with self.subTest(name):
                process, _, _, home = self.start_saver()
                act(*home)
                self.assert_ends_with(process, 0)

    def test_close_signals_end_it(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal_number.name):
                process, _, _, _ = self.start_saver()
                self.stop(process, signal_number)
                self.assert_ends_with(process, 0)
                self.assertEqual(self.cursor(), "visible")

    def test_a_close_signal_at_any_moment_ends_it_with_0(self):
        # From the moment the program has taken the signals (its first instruction, before its
        # libraries start) to its end: before any window, while it starts up, once it shows.
        _, host = self.host_window()
        seed = random.randrange(1 << 30)
        chance = random.Random(seed)
        for attempt in range(50):
            arguments = chance.choice([("/s",), ("/c",), ("/p", str(host))])
            signal_number = chance.choice([signal.SIGTERM, signal.SIGINT, signal.SIGHUP])
            delay = chance.uniform(0, 0.03)
            with self.subTest(attempt=attempt, seed=seed, arguments=arguments,
                              signal=signal_number.name, delay=f"{delay * 1000:.1f} ms"):
                process = self.start(*arguments)
                # Taken before anything else happens: by the time Qt connects to the display,
                # long before a window exists.
                self.assertTrue(wait_until(lambda: process.poll() is not None or
                                           takes_close_signals(process.pid) or
                                           qt_connected(process.pid), step=0.001))
                self.assertTrue(takes_close_signals(process.pid), "Qt came first")
                # Not a wait for something: the signal comes at a random moment of the start.
                time.sleep(delay)
                self.stop(process, signal_number)
                self.assert_ends_with(process, 0)

    def test_a_close_signal_while_an_error_box_is_up_ends_it_with_0(self):
        def preview_of_no_window():
            process = self.start("/p", "0")
            self.wait_for_window("marulex")
            return process

        def saver_with_a_flag_stored_as_text():
            self.write_registry('"1"')
            process, _, _, _ = self.start_saver()
            self.x("xdotool", "key", "a")
            self.wait_for_window("Marulex")
            return process

        for name, open_box in {"preview": preview_of_no_window,
                               "saver": saver_with_a_flag_stored_as_text}.items():
            for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with self.subTest(name, signal=signal_number.name):
                    process = open_box()
                    self.stop(process, signal_number)
                    self.assert_ends_with(process, 0)
                    self.assertEqual(self.find_windows("Marulex") + self.find_windows("marulex"),
                                     [])

    def test_the_window_managers_close_request_is_dropped(self):
        process, window, _, _ = self.start_saver()
        self.x(TEST_HOST, "close", str(window))
        self.assert_still_runs(process, window)

    def test_starts_on_a_server_that_starts_afresh_when_its_last_client_leaves(self):
        # Nothing but the program talks to this server, so each start finds it without clients:
        # the program must stay connected from its first look at the display until Qt's own
        # connection is up, or the server starts afresh in between and Qt finds no display.
        server = Xvfb(320, 240, resets=True)
        self.addCleanup(server.stop)
        for attempt in range(30):
            with self.subTest(attempt=attempt):
                process = self.start("/s", extra_env={"DISPLAY": server.display})
                self.assertTrue(wait_until(lambda: process.poll() is not None or
                                           qt_connected(process.pid)))
                self.stop(process)
                self.assert_ends_with(process, 0)
                self.assertNotIn("could not connect", self.stderr_of(process))

    def test_refused_command_lines_exit_255_without_a_display(self):
        del self.env["DISPLAY"]
        for arguments in (["/x"], ["/"], ["/p"], ["/p", "1", "2"]):
            with self.subTest(arguments):
                self.assertEqual(self.run_program(*arguments), 255)

    def test_without_a_display_it_says_so_and_ends_with_0(self):
        self.env["DISPLAY"] = ":65000"
        for arguments in (["/s"], ["/c"], ["/p", "123"], ["/a"]):
            with self.subTest(arguments):
                process = self.start(*arguments)
                self.assert_ends_with(process, 0)
                with open(self.folder + f"/stderr-{len(self.processes) - 1}.txt") as log:
                    self.assertIn('Cannot open display ":65000"', log.read())


class EveryMonitor(MarulexTest):
    """Two monitors side by side on one X screen of 3200 x 1080: 1280 x 720 at the left and the
    primary one, 1920 x 1080, at its right. The saver covers both, with or without a window
    manager, above panels, and whatever the monitors do while it runs."""

    screen = (3200, 1080)
    whole = (0, 0, 3200, 1080)

    def setUp(self):
        super().setUp()
        # The server's own monitor gives way to the second one, which takes its output.
        self.x("xrandr", "--setmonitor", "left", "1280/338x720/190+0+0", "none")
        self.x("xrandr", "--setmonitor", "*right", "1920/508x1080/286+1280+0", "screen")
        self.assertEqual(self.monitors(), ["*right 1920/508x1080/286+1280+0",
                                           "left 1280/338x720/190+0+0"])

    def monitors(self):
        """The X screen's monitors as xrandr lists them: name (* for the primary) and geometry."""
        lines = self.x("xrandr", "--listmonitors").splitlines()[1:]
        # A leading + marks the monitor the server made for an output of its own.
        return sorted(" ".join(line.split()[1:3]).lstrip("+") for line in lines)

    def start_openbox_with_a_panel(self):
        """A window manager, and a panel on the left monitor that it keeps above windows."""
        # The panel first: openbox drops a window that asks to be shown while it starts, and
        # takes on those already shown, which tells when it runs.
        dock = self.start("dock", "1280x40", "0", "0", program=TEST_HOST)
        panel = int(dock.stdout.readline().decode())
        self.start("--sm-disable", program="openbox", extra_env={"HOME": self.folder})
        self.assertTrue(wait_until(lambda: "window state" in self.x(
            "xprop", "-id", str(panel), "WM_STATE", check=False)), "openbox did not start")
        self.assertIn("IsViewable", self.x("xwininfo", "-id", str(panel)))

    def assert_on_top(self, window):
        """The window is the topmost child of the root: the first one xwininfo lists."""
        out = self.x("xwininfo", "-root", "-children")
        listed = [line.split()[0] for line in out.splitlines() if line.startswith("     0x")]
        self.assertEqual(int(listed[0], 16), window)

    def assert_covers_both_monitors(self):
        process, window, seeds, _ = self.start_saver()
        self.assertEqual(self.geometry(window), self.whole)
        self.assert_on_top(window)
        self.assert_shows_frame(self.whole, seeds, self.settings)
        return process, window, seeds

    def test_covers_both_monitors_without_a_window_manager(self):
        for present in ("", "qt"):
            with self.subTest(present=present or "shared memory"):
                self.env["MARULEX_PRESENT"] = present
                process, _, _ = self.assert_covers_both_monitors()
                self.x("xdotool", "key", "a")
                self.assert_ends_with(process, 0)

    def test_covers_both_monitors_and_a_panel_under_openbox(self):
        self.start_openbox_with_a_panel()
        process, _, _ = self.assert_covers_both_monitors()
        self.x("xdotool", "key", "a")
        self.assert_ends_with(process, 0)

    def test_monitors_that_come_and_go_leave_it_running_on_top(self):
        # It keeps its place and size; a key still ends it.
        self.start_openbox_with_a_panel()
        process, window, seeds = self.assert_covers_both_monitors()
        changes = [
            ("--delmonitor", "right"),
            ("--setmonitor", "*third", "1000/265x600/159+2000+200", "none"),
            ("--delmonitor", "left"),
            ("--delmonitor", "third"),
        ]
        for change in changes:
            with self.subTest(change=change):
                self.x("xrandr", *change)
                self.assert_still_runs(process, window)
                self.assertEqual(self.geometry(window), self.whole)
                self.assert_on_top(window)
                self.assert_shows_frame(self.whole, seeds, self.settings)
        self.assertEqual(self.monitors(), ["screen 3200/847x1080/286+0+0"])
        self.x("xdotool", "key", "a")
        self.assert_ends_with(process, 0)


if __name__ == "__main__":
    unittest.main()
