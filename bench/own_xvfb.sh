# Sourced by the benchmarks. make_work_folder sets WORK to a new temporary folder, which goes at
# the script's exit together with the X server that start_own_xvfb started, if any.
# start_own_xvfb FOLDER starts an Xvfb at 1920 x 1080 of 24-bit colour on a free display, without
# server resets between clients, and sets XVFB_PID and DISPLAY. FOLDER holds the display number
# as Xvfb reports it.
make_work_folder() {
  WORK=$(mktemp -d)
  XVFB_PID=""
  trap remove_work_folder EXIT
}
remove_work_folder() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}

start_own_xvfb() {
  local folder=$1 number
  XVFB_PID=""
  for number in $(seq 150 250); do
    [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp -noreset -displayfd 3 \
      3>"$folder/display" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
    if [ -s "$folder/display" ]; then
      export DISPLAY=":$number"
      return 0
    fi
    XVFB_PID=""
  done
  echo "no Xvfb could be started" >&2
  return 1
}
