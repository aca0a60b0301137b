"""The full-screen saver (/s) under Wine on two monitors: 1280 x 720 left of the primary one,
1920 x 1080, so that the virtual screen begins left of the primary monitor's origin."""

import time
import unittest

from wine_session import WineSession, assert_exit

session = None

# Bound balls with no balls: a field of keys in which nothing moves, so any frame is the first.
STILL_SCENE = bytes([ord("2"), 0x00, 0x00])
X_SCREEN = (3200, 1080)
MONITORS = [("left", "1280/338x720/190+0+0", "none"),
            # The primary one takes the X screen's output, whose own monitor then goes.
            ("*right", "1920/508x1080/286+1280+0", "screen")]


def setUpModule():
    global session
    session = WineSession(X_SCREEN, MONITORS)


def tearDownModule():
    session.close()


class EveryMonitor(unittest.TestCase):
    def setUp(self):
        (session.folder / "Marulex.ini").write_bytes(STILL_SCENE)

    def test_wine_reports_both_monitors_with_the_primary_one_at_the_origin(self):
        self.assertEqual(sorted(session.tool("screens")),
                         ["monitor -1280 0 1280 720", "monitor 0 0 1920 1080 primary",
                          "virtual -1280 0 3200 1080"])

    def test_covers_both_monitors_and_input_from_where_the_pointer_rests_ends_it(self):
        inputs = {
            "move right by one pixel": ["mousemove_relative", "--", "1", "0"],
            "move up by one pixel": ["mousemove_relative", "--", "0", "-1"],
            "a key": ["key", "shift"],
        }
        for what, action in inputs.items():
            with self.subTest(what):
                # On the left monitor, where screen positions are negative: the window appears
                # under the pointer, and that move is not one.
                session.xdotool("mousemove", "300", "300")
                first = int(time.time())
                process = session.start("/s")
                self.addCleanup(session.stop, process)
                session.wait_mapped("MainForm")
                last = int(time.time())
                window = session.find_window("MainForm")
                self.assertEqual(session.tool("rect", window), ["-1280 0 3200 1080"])
                self.assertEqual(session.tool("client", window), ["3200 1080"])
                session.assert_shows_scene(self, session.folder / "Marulex.ini",
                                           range(first, last + 1))
                self.assertIsNone(process.poll(), "the saver ended by itself")
                session.xdotool(*action)
                assert_exit(self, process, 0)


if __name__ == "__main__":
    unittest.main()
