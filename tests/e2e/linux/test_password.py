"""The password services: the check when the saver closes, and the password change (/a). The
test builds of MPR.DLL and PASSWORD.CPL beside the program record each call, with what the X
server showed of the cursor while the check ran."""

import os
import shutil
import signal
import unittest

from marulex_e2e import MarulexTest, TEST_HOST, TEST_LIBRARIES, wait_until


def child_processes(pid):
    """Ids of the processes whose parent is `pid`, ended ones not yet waited for included."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = stat.read().rpartition(")")[2].split()[1]
        except (OSError, IndexError):
            continue
        if int(parent) == pid:
            found.append(int(entry))
    return found


def has_ended(pid):
    """Whether the process is gone, or has ended and waits only to be waited for."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rpartition(")")[2].split()[0] in ("Z", "X")
    except OSError:
        return True


class PasswordCheck(MarulexTest):

    def setUp(self):
        super().setUp()
        self.install_password_services()

    def wait_for_check_to_end(self, process, window):
        """The check's process is gone, and the saver has handled its answer: the saver keeps
        drawing and answering while a check runs, so only this says that the check is over."""
        self.assertTrue(wait_until(lambda: not child_processes(process.pid)),
                        "the check's process still runs")
        self.assert_still_runs(process, window)

    def test_a_refused_password_keeps_the_saver_and_asks_again(self):
        self.write_registry("dword:00000001")
        process, window, _, (x, y) = self.start_saver()
        self.x("xdotool", "key", "a")
        self.assertTrue(wait_until(lambda: len(self.calls()) == 1), self.calls())
        self.wait_for_check_to_end(process, window)
        # Called with the saver window, the cursor shown; hidden again after the refusal.
        self.assertEqual(self.calls(), [f"VerifyScreenSavePwd {window} cursor=visible answer=0"])
        self.assertEqual(self.cursor(), "blank")

        # The pointer's place after the check is the new resting point: a move away asks again.
        self.move_pointer(x + 3, y + 3)
        self.assertTrue(wait_until(lambda: len(self.calls()) >= 2), self.calls())
        self.wait_for_check_to_end(process, window)
        self.answer(1)
        self.x("xdotool", "click", "1")
        self.assert_ends_with(process, 0)
        self.assertTrue(self.calls()[-1].endswith("cursor=visible answer=1"), self.calls())

    def test_a_library_that_faults_refuses_and_the_saver_stays(self):
        # However the library fails, in its start-up or in the check, the screen stays locked as
        # after a refused password; a later check that grants ends the saver.
        self.write_registry("dword:00000001")
        process, window, _, _ = self.start_saver()
        library = os.path.join(self.folder, "PASSWORD.CPL")
        data_entry = os.path.join(TEST_LIBRARIES, "data-entry", "PASSWORD.CPL")
        for fault in ("segfault", "abort", "exit", "load-crash", "an entry that is data"):
            with self.subTest(fault):
                if fault.startswith("an entry"):
                    shutil.copy2(data_entry, library)
                    self.answer(1)
                else:
                    self.answer(fault)
                loads = len(self.loads())
                self.x("xdotool", "key", "a")
                self.assertTrue(wait_until(lambda: len(self.loads()) > loads), "no check ran")
                # It was refused, and the saver stays.
                self.wait_for_check_to_end(process, window)
                self.assertEqual(self.cursor(), "blank")
        shutil.copy2(os.path.join(TEST_LIBRARIES, "PASSWORD.CPL"), library)
        self.answer(1)
        self.x("xdotool", "key", "a")
        self.assert_ends_with(process, 0)
        self.assertEqual(self.calls()[-1], f"VerifyScreenSavePwd {window} cursor=visible answer=1")

    def test_a_hung_check_keeps_the_saver_playing_until_a_signal_ends_it(self):
        # The library's check, or its start-up, never returns. Meanwhile the saver goes on
        # drawing and answering, takes no input as a dismissal, and a close signal ends it with
        # status 0 and the check's process with it.
        self.write_registry("dword:00000001")
        cases = (("hang", signal.SIGTERM), ("load-hang", signal.SIGINT), ("hang", signal.SIGHUP))
        for fault, signal_number in cases:
            with self.subTest(fault=fault, signal=signal_number.name):
                self.answer(fault)
                # Bound balls with 180 balls: the picture changes at every tick.
                process, window, _, _ = self.start_saver(settings=b"2\x00\xb4")
                loads = len(self.loads())
                self.x("xdotool", "key", "a")
                self.assertTrue(wait_until(lambda: len(self.loads()) > loads), "no check ran")
                checks = child_processes(process.pid)
                self.assertEqual(len(checks), 1, checks)
                self.assert_still_runs(process, window)
                before = self.screenshot("before.png")
                self.assertTrue(
                    wait_until(lambda: self.differing_pixels(self.screenshot("now.png"), before),
                               step=0.2), "the picture stands still")
                self.x("xdotool", "key", "b")
                self.x("xdotool", "click", "1")
                self.assert_still_runs(process, window)
                self.assertEqual(len(self.loads()), loads + 1, "a second check started")
                self.assertEqual(child_processes(process.pid), checks)
                process.send_signal(signal_number)
                self.assert_ends_with(process, 0)
                self.assertTrue(wait_until(lambda: has_ended(checks[0])),
                                "the check's process outlives the saver")

    def test_only_the_value_the_check_returns_counts(self):
        # The call returns 0 each time (or fails to answer); what the library's children, the
        # programs it starts and its stray writes put on the way never turns that into a yes.
        self.write_registry("dword:00000001")
        process, window, _, _ = self.start_saver()
        for what in ("fork-grant", "late-fork-grant", "exec-writes", "stray-write",
                     "close-sockets", "garbage-grant"):
            with self.subTest(what):
                self.answer(what)
                calls = len(self.calls())
                self.x("xdotool", "key", "a")
                self.assertTrue(wait_until(lambda: len(self.calls()) > calls), "no check ran")
                self.wait_for_check_to_end(process, window)
                self.assertEqual(self.cursor(), "blank")
        # A program the library starts gets nothing of the way the check answers.
        self.assertIn("exec-writes sockets=0", self.calls())
        self.answer(1)
        self.x("xdotool", "key", "a")
        self.assert_ends_with(process, 0)

    def test_no_check_unless_the_flag_is_1(self):
        cases = {"flag 0": "dword:00000000", "flag 2": "dword:00000002", "no registry file": None}
        for name, flag in cases.items():
            with self.subTest(name):
                if flag is not None:
                    self.write_registry(flag)
                process, _, _, _ = self.start_saver()
                self.x("xdotool", "key", "a")
                self.assert_ends_with(process, 0)
                self.assertEqual(self.calls(), [])

    def test_a_flag_stored_as_text_shows_the_error_at_every_attempt(self):
        self.write_registry('"1"')
        process, window, _, _ = self.start_saver()
        for attempt in ("xdotool key a", "xdotool click 1"):
            with self.subTest(attempt):
                self.x(*attempt.split())
                self.wait_for_window("Marulex")
                self.x("xdotool", "key", "Return")
                self.assertTrue(wait_until(lambda: not self.find_windows("Marulex")))
                self.assert_still_runs(process, window)
        self.assertEqual(self.calls(), [])


class PasswordChange(MarulexTest):

    def setUp(self):
        super().setUp()
        self.install_password_services()

    def change(self, *arguments):
        self.assertEqual(self.run_program("/a", *arguments), 0)
        calls = self.calls()
        self.assertEqual(len(calls), 1, calls)
        os.remove(self.calls_file)
        return calls[0]

    def test_the_parent_is_the_given_window_or_the_active_one(self):
        _, host = self.host_window()
        self.assertEqual(self.change("123"), "PwdChangePasswordA SCRSAVE 123 0 0")
        self.assertEqual(self.change("abc"), "PwdChangePasswordA SCRSAVE 0 0 0")
        # No window manager: the window with the keyboard focus.
        self.assertEqual(self.change(), "PwdChangePasswordA SCRSAVE 0 0 0")
        self.x("xdotool", "windowfocus", str(host))
        self.assertEqual(self.change(), f"PwdChangePasswordA SCRSAVE {host} 0 0")
        self.assertEqual(self.change("1", "2"), f"PwdChangePasswordA SCRSAVE {host} 0 0")
        # A window manager's word for the active window comes first.
        self.x(TEST_HOST, "activate", "4242")
        self.assertEqual(self.change(), "PwdChangePasswordA SCRSAVE 4242 0 0")

    def test_without_the_library_nothing_happens(self):
        os.remove(os.path.join(self.folder, "MPR.DLL"))
        self.assertEqual(self.run_program("/a"), 0)
        self.assertEqual(self.calls(), [])


if __name__ == "__main__":
    unittest.main()
