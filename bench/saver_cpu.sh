#!/usr/bin/env bash
# CPU and memory of the full-screen saver under Xvfb at 1920 x 1080, for each scene with 180 and
# with 9999 balls, next to two hacks of XScreenSaver run with -root on the same server, before
# the programs and after them (and the mean of the two).
#
#   bench/saver_cpu.sh [SECONDS] [OTHER_PROGRAM]
#
# SECONDS a run, default 30; WARMUP seconds before each are not counted, default 2. BALLS, the
# ball counts to run, default "180 9999". PLAY=both (the default) measures `marulex /s` and then
# marulex-hack with -root; PLAY=saver the one, PLAY=hack the other. MARULEX_BIN and MARULEX_HACK
# pick the programs, default build/marulex and build/marulex-hack. OTHER_PROGRAM, another build
# (an older one, say), runs right after the program for each scene, on the same server: the two
# compare in one run; it is the folder of another build, or with PLAY=saver or PLAY=hack the
# program itself.
#
# Saver and X server CPU are (user + system) time over wall time, in % of one core, from /proc.
# Resident memory is the saver's (or the hack's) VmRSS at the end of its run. The machine's load
# average goes into the figures: it is printed at the start and at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_RUN=${1:-30}
OTHER=${2:-}
WARMUP=${WARMUP:-2}
PLAY=${PLAY:-both}
BALLS=${BALLS:-180 9999}
SAVER=${MARULEX_BIN:-build/marulex}
HACK=${MARULEX_HACK:-build/marulex-hack}
case $PLAY in
  saver) PROGRAMS=("$SAVER") ;;
  hack) PROGRAMS=("$HACK") ;;
  both) PROGRAMS=("$SAVER" "$HACK") ;;
  *) echo "PLAY is saver, hack or both, not $PLAY" >&2; exit 1 ;;
esac
HACKS_DIR=/usr/libexec/xscreensaver

. scripts/packages.sh
. bench/own_xvfb.sh
marulex_need xvfb x11-utils
[ -d "$HACKS_DIR" ] && [ -x "$HACKS_DIR/pacman" ] || marulex_need xscreensaver-data-extra
for program in "${PROGRAMS[@]}" $OTHER; do
  if [ ! -x "$program" ]; then
    echo "No $program: build it first (scripts/build)." >&2
    exit 1
  fi
done

make_work_folder
# Each program in a folder of its own, with its settings file beside it.
mkdir -p "$WORK/this" "$WORK/other"
cp "$SAVER" "$WORK/this/marulex" 2>/dev/null || true
cp "$HACK" "$WORK/this/marulex-hack" 2>/dev/null || true
if [ -d "$OTHER" ]; then
  cp "$OTHER/marulex" "$OTHER/marulex-hack" "$WORK/other/" 2>/dev/null || true
elif [ -n "$OTHER" ]; then
  cp "$OTHER" "$WORK/other/$([ "$PLAY" = hack ] && echo marulex-hack || echo marulex)"
fi
mkdir -m 700 "$WORK/runtime"

# An X server of our own on a free display, kept between runs.
start_own_xvfb "$WORK"
export XDG_RUNTIME_DIR="$WORK/runtime" MARULEX_REGISTRY_FILE="$WORK/none.reg"

# CPU time of all the process's threads so far, in nanoseconds, from the scheduler's own count.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f", t }'; }

# measure NAME BALLS COMMAND...: runs COMMAND, prints one table row.
measure() {
  local name=$1 balls=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$WARMUP"
  if ! kill -0 "$pid" 2>/dev/null; then
    printf '%-24s %6s  did not run\n' "$name" "$balls"
    return
  fi
  local start_time saver_start x_start
  start_time=$(date +%s.%N)
  saver_start=$(cpu_ns "$pid")
  x_start=$(cpu_ns "$XVFB_PID")
  sleep "$SECONDS_PER_RUN"
  local end_time saver_end x_end rss
  end_time=$(date +%s.%N)
  saver_end=$(cpu_ns "$pid")
  x_end=$(cpu_ns "$XVFB_PID")
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  awk -v n="$name" -v b="$balls" -v s0="$saver_start" -v s1="$saver_end" -v x0="$x_start" \
    -v x1="$x_end" -v t0="$start_time" -v t1="$end_time" -v rss="$rss" 'BEGIN {
      wall = t1 - t0
      saver = 100 * (s1 - s0) / 1e9 / wall
      x = 100 * (x1 - x0) / 1e9 / wall
      printf "%-24s %6s %9.2f %9.2f %9.2f %9.1f\n", n, b, saver, x, saver + x, rss / 1024
    }'
}

settings() {  # folder, scene digit, ball count (high byte first)
  printf '%s' "$2" >"$1/Marulex.ini"
  # shellcheck disable=SC2059
  printf "$(printf '\\x%02x\\x%02x' $(($3 >> 8)) $(($3 & 255)))" >>"$1/Marulex.ini"
}

# pacman and maze, with the row of each run kept for their mean.
hacks() {
  for hack in pacman maze; do
    measure "$hack ($1)" - "$HACKS_DIR/$hack" -root | tee -a "$WORK/hacks"
  done
}

echo "Xvfb 1920x1080x24, $SECONDS_PER_RUN s a run after $WARMUP s; load $(cut -d' ' -f1-3 /proc/loadavg)"
[ -n "$OTHER" ] && echo "this: ${PROGRAMS[*]}, other: $OTHER"
printf '%-24s %6s %9s %9s %9s %9s\n' scene balls "saver %" "X %" "sum %" "RSS MiB"
hacks before
for play in ${PLAY/both/saver hack}; do
  for scene in 2:bound-balls 3:corinth 4:turn-balls; do
    for balls in $BALLS; do
      for which in this other; do
        [ "$which" = other ] && [ -z "$OTHER" ] && continue
        label=${scene#*:}
        [ "$play" = hack ] && label="$label hack"
        [ -n "$OTHER" ] && label="$label ($which)"
        if [ "$play" = saver ]; then
          settings "$WORK/$which" "${scene%%:*}" "$balls"
          measure "$label" "$balls" "$WORK/$which/marulex" /s
        else
          measure "$label" "$balls" "$WORK/$which/marulex-hack" -root -scene "${scene#*:}" \
            -balls "$balls"
        fi
      done
    done
  done
done
hacks after
for hack in pacman maze; do
  awk -v h="$hack" '$1 == h { n++; s += $4; x += $5; r += $7 }
    END { if (n) printf "%-24s %6s %9.2f %9.2f %9.2f %9.1f\n", h " (mean)", "-", s / n, x / n,
          (s + x) / n, r / n }' "$WORK/hacks"
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
