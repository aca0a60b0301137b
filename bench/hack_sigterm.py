#!/usr/bin/env python3
"""How long marulex-hack takes from SIGTERM to its end.

1. Run directly with -root on an Xvfb of SIZE, RUNS times, SETTLE seconds after its start: the
   time from sending SIGTERM until the process has ended (as its parent sees it). With --tcp the
   hack reaches the server over TCP (DISPLAY=localhost:N), as it would a server on another
   machine: no shared memory, every frame in image requests. A copy still running GIVE_UP
   seconds after the signal is killed and counted as that long.
2. As the real XScreenSaver daemon runs it, cycling every 3 s on an Xvfb with two screens for
   DAEMON_SECONDS: strace follows the daemon's display process and gives the time from its
   kill(pid, SIGTERM) until that copy is gone. strace slows the copies a little; the numbers
   are an upper bound. Needs root (the daemon runs as the test user) and strace; --no-daemon
   leaves it out.

usage: bench/hack_sigterm.py [BUILD_DIR] [--runs N] [--size WxH] [--balls N] [--scene S] [--tcp]
                             [--settle S] [--give-up S] [--daemon-seconds S] [--no-daemon]

For example, a huge root over TCP: bench/hack_sigterm.py --size 16384x16384 --balls 9999
--scene bound-balls --tcp --runs 10 --settle 5 --no-daemon
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The end-to-end tests' Xvfb and test user; their modules want to know the test programs.
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e", "linux"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
for name in ("MARULEX_BIN", "MARULEX_RENDER", "MARULEX_TEST_HOST", "MARULEX_TEST_LIBRARIES",
             "MARULEX_HACK", "MARULEX_TEST_FIND_FRAME"):
    os.environ.setdefault(name, "")


def summary(name, milliseconds):
    if not milliseconds:
        print(f"{name}: no measurements")
        return
    print(f"{name}: {len(milliseconds)} ends, SIGTERM to exit min {min(milliseconds):.1f} ms, "
          f"median {statistics.median(milliseconds):.1f} ms, max {max(milliseconds):.1f} ms")
    print("  each: " + ", ".join(f"{ms:.1f}" for ms in milliseconds))


def direct(hack, display, options):
    times = []
    arguments = [hack, "-root", "-scene", options.scene]
    if options.balls is not None:
        arguments += ["-balls", str(options.balls)]
    for _ in range(options.runs):
        process = subprocess.Popen(arguments, env=dict(os.environ, DISPLAY=display))
        time.sleep(options.settle)
        start = time.monotonic()
        process.send_signal(signal.SIGTERM)
        try:
            status = process.wait(options.give_up)
            assert status == -signal.SIGTERM, status
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        times.append((time.monotonic() - start) * 1000)
    return times


def seconds_of(stamp):
    hours, minutes, seconds = stamp.split(":")
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


def under_daemon(hack, display, seconds, folder):
    import test_xscreensaver  # the user the end-to-end test runs the daemon as

    uid, gid = test_xscreensaver.test_user()
    os.chmod(folder, 0o755)
    program = os.path.join(folder, "marulex-hack")
    shutil.copy2(hack, program)
    home = os.path.join(folder, "home")
    os.makedirs(os.path.join(home, "runtime"), 0o700)
    with open(os.path.join(home, ".xscreensaver"), "w") as settings:
        settings.write("mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\n"
                       "splash: False\ntimeout: 1:00:00\ncycle: 0:00:03\n"
                       f"programs: {program} -root \\n\n")
    for path in (home, os.path.join(home, "runtime"), os.path.join(home, ".xscreensaver")):
        os.chown(path, uid, gid)
    as_user = ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", "env", "-i",
               f"HOME={home}", f"XDG_RUNTIME_DIR={home}/runtime", f"DISPLAY={display}",
               "PATH=/usr/bin:/bin"]
    daemon = subprocess.Popen(as_user + ["xscreensaver", "--no-splash"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    trace = os.path.join(folder, "strace.txt")
    try:
        while subprocess.run(as_user + ["xscreensaver-command", "-version"],
                             capture_output=True).returncode != 0:
            time.sleep(0.1)
        subprocess.run(as_user + ["xscreensaver-command", "-activate"], capture_output=True)
        gfx = None
        while gfx is None:
            for entry in os.listdir("/proc"):
                try:
                    if entry.isdigit() and os.readlink(f"/proc/{entry}/exe").endswith(
                            "/xscreensaver-gfx"):
                        gfx = int(entry)
                except OSError:
                    pass
            time.sleep(0.05)
        strace = subprocess.Popen(["strace", "-f", "-tt", "-e", "trace=kill", "-o", trace,
                                   "-p", str(gfx)], stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        subprocess.run(as_user + ["xscreensaver-command", "-deactivate"], capture_output=True)
        time.sleep(1)
        strace.terminate()
        strace.wait()
    finally:
        subprocess.run(as_user + ["xscreensaver-command", "-exit"], capture_output=True)
        daemon.wait()

    sent = {}
    times = []
    with open(trace) as lines:
        for line in lines:
            kill = re.match(r"\d+ +([\d:.]+) kill\((\d+), SIGTERM\) = 0", line)
            if kill:
                sent[int(kill.group(2))] = seconds_of(kill.group(1))
            gone = re.match(r"(\d+) +([\d:.]+) \+\+\+ killed by SIGTERM", line)
            if gone and int(gone.group(1)) in sent:
                times.append((seconds_of(gone.group(2)) - sent[int(gone.group(1))]) * 1000)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--size", default="640x480")
    parser.add_argument("--balls", type=int)
    parser.add_argument("--scene", default="random")
    parser.add_argument("--tcp", action="store_true")
    parser.add_argument("--settle", type=float, default=0.5)
    parser.add_argument("--give-up", type=float, default=600)
    parser.add_argument("--daemon-seconds", type=int, default=30)
    parser.add_argument("--no-daemon", action="store_true")
    options = parser.parse_args()
    hack = os.path.abspath(os.path.join(options.build, "marulex-hack"))
    width, height = (int(side) for side in options.size.split("x"))

    from marulex_e2e import Xvfb
    server = Xvfb(width, height, 1 if options.no_daemon else 2, tcp=options.tcp)
    folder = tempfile.mkdtemp(prefix="marulex-bench-")
    try:
        print(f"{options.size}, scene {options.scene}, balls {options.balls or 'default'}, "
              f"{'TCP' if options.tcp else 'local'}, SIGTERM {options.settle} s after the start; "
              f"load {os.getloadavg()[0]:.2f}")
        display = server.tcp_display if options.tcp else server.display
        summary("direct", direct(hack, display, options))
        if options.no_daemon:
            pass
        elif os.getuid() == 0 and shutil.which("strace") and shutil.which("xscreensaver"):
            summary("under the daemon", under_daemon(hack, server.display,
                                                     options.daemon_seconds, folder))
        else:
            print("under the daemon: needs root, strace and xscreensaver")
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
