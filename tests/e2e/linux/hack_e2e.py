"""Shared pieces of the tests of marulex-hack: the program copied into the test's folder, and
the check that a screen shows one of its frames, exactly as marulex-render draws it."""

import os
import shutil
import subprocess
import time

from marulex_e2e import PATIENCE, RENDER, MarulexTest, wait_until

HACK = os.environ["MARULEX_HACK"]
FIND_FRAME = os.environ["MARULEX_TEST_FIND_FRAME"]
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SCENES = {"random": 1, "bound-balls": 2, "corinth": 3, "turn-balls": 4}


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
        equal to marulex-render's frame for that size, scene, count, seed and tick. Returns the
        seed."""
        display = display or self.xvfb.display
        found = wait_until(lambda: self.find_frame(display, crop, mode, balls, first_seed),
                           step=0.2)
        self.assertIsNotNone(found, f"{display} shows no frame of the scene in {crop}")
        seed, tick, shot = found
        frame = os.path.join(self.folder, "hack-frame.ppm")
        subprocess.run([RENDER, "--size", f"{crop[2]}x{crop[3]}", "--mode", str(mode),
                        "--balls", str(balls), "--seed", str(seed), "--ticks", str(tick),
                        "-o", frame], check=True, timeout=PATIENCE)
        self.assertEqual(self.differing_pixels(shot, frame), 0)
        return seed
