#!/usr/bin/env python3
"""The full-screen saver's frame pacing while a password check hangs.

The saver runs on an Xvfb of its own through xtrace, which stamps every request on its way to
the X server: each shared-memory put is one frame as the server receives it. The pace is taken
for SECONDS while the saver plays, then for SECONDS while the test build of PASSWORD.CPL hangs in
VerifyScreenSavePwd (with --load-hang: in its start-up); then the saver gets SIGTERM, and the time
until it has ended (and its check's process with it) is given too.

usage: bench/password_check_pacing.py [BUILD_DIR] [--program MARULEX] [--seconds S]
                                      [--size WxH] [--balls N] [--load-hang]

BUILD_DIR (default build/) gives the program and the test libraries; --program runs another
build of marulex (an older one, say) with them.
"""

import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
# The end-to-end tests' Xvfb; their module wants to know the test programs.
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "linux"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
for name in ("MARULEX_BIN", "MARULEX_RENDER", "MARULEX_TEST_HOST", "MARULEX_TEST_LIBRARIES",
             "MARULEX_HACK", "MARULEX_TEST_FIND_FRAME"):
    os.environ.setdefault(name, "")

# How long anything the bench waits for may take before it gives up.
PATIENCE = 60.0


def wait_for(condition, timeout=PATIENCE):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError("gave up waiting")
        time.sleep(0.02)


def free_display():
    for _ in range(100):
        number = random.randrange(2000, 30000)
        if not any(os.path.exists(path) for path in
                   (f"/tmp/.X{number}-lock", f"/tmp/.X11-unix/X{number}")):
            return number
    raise RuntimeError("no free display number")


def frame_times(trace):
    """The monotonic times, in seconds, at which the server was sent a shared-memory put."""
    times = []
    with open(trace, errors="replace") as lines:
        for line in lines:
            if "MIT-SHM-Request(" in line and "): PutImage " in line:
                times.append(float(line.split(" ", 1)[0]))
    return times


def summary(name, times, start, end):
    inside = [t for t in times if start <= t <= end]
    seconds = end - start
    if len(inside) < 2:
        print(f"{name}: {len(inside)} frames in {seconds:.1f} s")
        return
    gaps = [(b - a) * 1000 for a, b in zip(inside, inside[1:])]
    gaps.sort()
    p95 = gaps[min(len(gaps) - 1, int(len(gaps) * 0.95))]
    print(f"{name}: {len(inside)} frames in {seconds:.1f} s ({len(inside) / seconds:.1f} per s); "
          f"interval median {statistics.median(gaps):.1f} ms, 95th percentile {p95:.1f} ms, "
          f"max {gaps[-1]:.1f} ms")


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                if int(stat.read().rpartition(")")[2].split()[1]) == pid:
                    found.append(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--program")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--balls", type=int, default=180)
    parser.add_argument("--load-hang", action="store_true")
    options = parser.parse_args()
    program = os.path.abspath(options.program or os.path.join(options.build, "marulex"))
    library = os.path.join(options.build, "tests", "e2e", "linux", "libraries", "PASSWORD.CPL")
    for needed in (program, library):
        if not os.path.exists(needed):
            sys.exit(f"No {needed}: build it first (scripts/build).")
    subprocess.run(["bash", "-c", ". scripts/packages.sh && marulex_need xvfb xdotool xtrace"],
                   cwd=ROOT, check=True)

    from marulex_e2e import Xvfb
    width, height = (int(n) for n in options.size.split("x"))
    server = Xvfb(width, height)
    folder = tempfile.mkdtemp(prefix="marulex-bench-")
    processes = []
    try:
        shutil.copy2(program, os.path.join(folder, "marulex"))
        shutil.copy2(library, folder)
        os.mkdir(os.path.join(folder, "runtime"), 0o700)
        with open(os.path.join(folder, "Marulex.ini"), "wb") as settings:
            settings.write(bytes([ord("2"), options.balls >> 8 & 0xFF, options.balls & 0xFF]))
        registry = os.path.join(folder, "registry.reg")
        with open(registry, "w") as file:
            file.write("REGEDIT4\n\n[HKEY_USERS\\.Default\\Control Panel\\Desktop]\n"
                       "\"ScreenSaveUsePassword\"=dword:00000001\n")
        answer = os.path.join(folder, "answer.txt")
        with open(answer, "w") as file:
            file.write("load-hang\n" if options.load_hang else "hang\n")
        loads = os.path.join(folder, "loads.txt")

        # xtrace takes the saver's connections on a display of its own and passes them on.
        fake = free_display()
        trace = os.path.join(folder, "trace.txt")
        tracer = subprocess.Popen(
            ["xtrace", "-n", "-k", "--monotonic-timestamps", "-d", server.display, "-D",
             f":{fake}", "-o", trace], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(tracer)
        wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{fake}"))

        env = dict(os.environ, DISPLAY=f":{fake}", XDG_RUNTIME_DIR=os.path.join(folder, "runtime"),
                   MARULEX_REGISTRY_FILE=registry, MARULEX_TEST_ANSWER=answer,
                   MARULEX_TEST_LOADS=loads)
        saver = subprocess.Popen([os.path.join(folder, "marulex"), "/s"], env=env, cwd=folder,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(saver)
        on_server = dict(os.environ, DISPLAY=server.display)
        wait_for(lambda: subprocess.run(["xdotool", "search", "--name", "^MainForm$"],
                                        env=on_server, capture_output=True).stdout.strip())
        time.sleep(2)  # past the start

        playing = time.monotonic()
        time.sleep(options.seconds)
        played = time.monotonic()
        subprocess.run(["xdotool", "key", "a"], env=on_server, check=True)
        wait_for(lambda: os.path.exists(loads))
        checking = time.monotonic()
        time.sleep(options.seconds)
        checked = time.monotonic()
        checks = children_of(saver.pid)
        saver.send_signal(signal.SIGTERM)
        try:
            status = saver.wait(PATIENCE / 6)
            ended = f"ended {(time.monotonic() - checked) * 1000:.1f} ms after SIGTERM, " \
                    f"status {status}"
        except subprocess.TimeoutExpired:
            ended = f"still runs {PATIENCE / 6:.0f} s after SIGTERM"
        time.sleep(0.5)
        left = [pid for pid in checks if os.path.exists(f"/proc/{pid}") and
                open(f"/proc/{pid}/stat").read().rpartition(")")[2].split()[0] != "Z"]

        times = frame_times(trace)
        where = "start-up" if options.load_hang else "call"
        print(f"{os.path.basename(program)} at {options.size}, bound balls, {options.balls} balls "
              f"(a tick is 24 ms)")
        summary("playing", times, playing, played)
        summary(f"check hanging in its {where}", times, checking, checked)
        print(f"SIGTERM: {ended}; check's process "
              f"{'still there' if left else 'gone'}")
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.kill()
                process.wait()
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
