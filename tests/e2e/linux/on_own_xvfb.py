"""Runs the command given as arguments on an Xvfb of its own and exits with its status."""

import os
import subprocess
import sys

from marulex_e2e import Xvfb

server = Xvfb()
try:
    status = subprocess.run(sys.argv[1:], env=dict(os.environ, DISPLAY=server.display)).returncode
finally:
    server.stop()
sys.exit(status)
