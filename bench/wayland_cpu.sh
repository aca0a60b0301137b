#!/usr/bin/env bash
# CPU of marulex-wayland plus its compositor (a headless sway with one 1920 x 1080 output) for each
# scene with 180 balls, beside marulex-hack -root plus Xvfb at the same size, in the same run.
#
#   bench/wayland_cpu.sh [SECONDS]
#
# SECONDS a run, default 30; WARMUP seconds before each are not counted, default 2. MARULEX_BUILD
# names the build folder, default build. sway does not run as root: run as root, sway and the
# program run as the ordinary user marulex-wayland-test, made when missing, as in the end-to-end
# test. CPU is (user + system) time over wall time in % of one core, from /proc, as in
# saver_cpu.sh; sway renders with pixman, on the processor, as Xvfb does.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_RUN=${1:-30}
WARMUP=${WARMUP:-2}
BUILD=${MARULEX_BUILD:-build}
USER_NAME=marulex-wayland-test
WIDTH=1920
HEIGHT=1080

. scripts/packages.sh
marulex_need sway xvfb
for program in "$BUILD/marulex-wayland" "$BUILD/marulex-hack"; do
  if [ ! -x "$program" ]; then
    echo "No $program: build it first (scripts/build)." >&2
    exit 1
  fi
done

WORK=$(mktemp -d)
SWAY_PID=""
XVFB_PID=""
cleanup() {
  for pid in $SWAY_PID $XVFB_PID; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
chmod 755 "$WORK"
cp "$BUILD/marulex-wayland" "$BUILD/marulex-hack" "$WORK/"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  id "$USER_NAME" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$USER_NAME"
  as_user=(setpriv "--reuid=$USER_NAME" "--regid=$USER_NAME" --clear-groups)
fi
mkdir -m 700 "$WORK/runtime"
echo "output HEADLESS-1 mode ${WIDTH}x$HEIGHT scale 1" >"$WORK/sway.config"
[ "$(id -u)" -eq 0 ] && chown "$USER_NAME:" "$WORK/runtime"
wayland_env=(env -i HOME="$WORK" XDG_RUNTIME_DIR="$WORK/runtime" PATH=/usr/bin:/bin)
"${as_user[@]}" "${wayland_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 sway -c "$WORK/sway.config" >"$WORK/sway.log" 2>&1 &
SWAY_PID=$!
socket=""
for _ in $(seq 100); do
  socket=$(cd "$WORK/runtime" && ls -d wayland-[0-9]* 2>/dev/null | grep -v lock | head -1) || true
  [ -n "$socket" ] && break
  sleep 0.1
done
[ -n "$socket" ] || { echo "sway did not start; see its log:" >&2; cat "$WORK/sway.log" >&2; exit 1; }

for number in $(seq 150 250); do
  [ -e "/tmp/.X$number-lock" ] && continue
  Xvfb ":$number" -screen 0 "${WIDTH}x${HEIGHT}x24" -nolisten tcp -noreset -displayfd 3 \
    3>"$WORK/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  if [ -s "$WORK/display" ]; then
    DISPLAY_NAME=":$number"
    break
  fi
  XVFB_PID=""
done
[ -n "$XVFB_PID" ] || { echo "no Xvfb could be started" >&2; exit 1; }

TICKS=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME SERVER_PID COMMAND...: runs COMMAND, prints one table row.
measure() {
  local name=$1 server=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$WARMUP"
  if ! kill -0 "$pid" 2>/dev/null; then
    printf '%-26s did not run\n' "$name"
    return
  fi
  local t0 p0 s0 t1 p1 s1
  t0=$(date +%s.%N) p0=$(cpu_ticks "$pid") s0=$(cpu_ticks "$server")
  sleep "$SECONDS_PER_RUN"
  t1=$(date +%s.%N) p1=$(cpu_ticks "$pid") s1=$(cpu_ticks "$server")
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  awk -v n="$name" -v p0="$p0" -v p1="$p1" -v s0="$s0" -v s1="$s1" -v t0="$t0" -v t1="$t1" \
    -v hz="$TICKS" 'BEGIN {
      wall = t1 - t0
      program = 100 * (p1 - p0) / hz / wall
      server = 100 * (s1 - s0) / hz / wall
      printf "%-26s %10.1f %10.1f %10.1f\n", n, program, server, program + server
    }'
}

echo "${WIDTH}x$HEIGHT, 180 balls, $SECONDS_PER_RUN s a run after $WARMUP s;" \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-26s %10s %10s %10s\n' "program, scene" "program %" "server %" "sum %"
for scene in bound-balls corinth turn-balls; do
  measure "marulex-wayland $scene" "$SWAY_PID" "${as_user[@]}" "${wayland_env[@]}" \
    WAYLAND_DISPLAY="$socket" "$WORK/marulex-wayland" -scene "$scene" -balls 180
  measure "marulex-hack $scene" "$XVFB_PID" env DISPLAY="$DISPLAY_NAME" \
    "$WORK/marulex-hack" -root -scene "$scene" -balls 180
done
