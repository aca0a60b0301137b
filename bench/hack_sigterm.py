#!/usr/bin/env python3
"""How long marulex-hack takes from SIGTERM to its end.

1. Run directly on an Xvfb, RUNS times: the time from sending SIGTERM until the process has
   ended (as its parent sees it).
2. As the real XScreenSaver daemon runs it, cycling every 3 s on an Xvfb with two screens for
   DAEMON_SECONDS: strace follows the daemon's display process and gives the time from its
   kill(pid, SIGTERM) until that copy is gone. strace slows the copies a little; the numbers
   are an upper bound. Needs root (the daemon runs as the test user) and strace.

usage: bench/hack_sigterm.py [BUILD_DIR] [--runs N] [--daemon-seconds S]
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
for name in ("MARULEX_BIN", "MARULEX_RENDER", "MARULEX_TEST_HOST", "MARULEX_TEST_LIBRARIES",
             "MARULEX_HACK", "MARULEX_TEST_FIND_FRAME"):
    os.environ.setdefault(name, "")


def summary(name, milliseconds):
    if not milliseconds:
        print(f"{name}: no measurements")
        return
    print(f"{name}: {len(milliseconds)} ends, SIGTERM to exit min {min(milliseconds):.1f} ms, "
          f"median {statistics.median(milliseconds):.1f} ms, max {max(milliseconds):.1f} ms")


def direct(hack, display, runs):
    times = []
    for _ in range(runs):
        process = subprocess.Popen([hack, "-root"], env=dict(os.environ, DISPLAY=display))
        time.sleep(0.5)  # a few dozen frames
        start = time.monotonic()
        process.send_signal(signal.SIGTERM)
        status = process.wait()
        times.append((time.monotonic() - start) * 1000)
        assert status == -signal.SIGTERM, status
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
    parser.add_argument("--daemon-seconds", type=int, default=30)
    options = parser.parse_args()
    hack = os.path.abspath(os.path.join(options.build, "marulex-hack"))

    from marulex_e2e import Xvfb
    server = Xvfb(640, 480, 2)
    folder = tempfile.mkdtemp(prefix="marulex-bench-")
    try:
        summary("direct", direct(hack, server.display, options.runs))
        if os.getuid() == 0 and shutil.which("strace") and shutil.which("xscreensaver"):
            summary("under the daemon", under_daemon(hack, server.display,
                                                     options.daemon_seconds, folder))
        else:
            print("under the daemon: needs root, strace and xscreensaver")
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
