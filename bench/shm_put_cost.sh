#!/usr/bin/env bash
# What a put from shared memory costs the X server, over box counts, widths and heights, and the
# fit that splits it into a request, a box, a row and a pixel: build/bench/shm_put_cost on an
# Xvfb of its own at 1920 x 1080.
#
#   bench/shm_put_cost.sh [--warm] [--puts N]
#
# SHM_PUT_COST picks the program, default build/bench/shm_put_cost.
set -euo pipefail
cd "$(dirname "$0")/.."
PROGRAM=${SHM_PUT_COST:-build/bench/shm_put_cost}
. scripts/packages.sh
. bench/own_xvfb.sh
marulex_need xvfb
[ -x "$PROGRAM" ] || { echo "No $PROGRAM: build it first (scripts/build)." >&2; exit 1; }

make_work_folder
start_own_xvfb "$WORK"
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
"$PROGRAM" "$XVFB_PID" "$@"
