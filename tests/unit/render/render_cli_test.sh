#!/usr/bin/env bash
# marulex-render as a user runs it: frames and animations written, both compositions equal,
# settings files read, bad arguments refused with one line on stderr, memory and disk running out
# said in one line, the project's version (the second argument).
set -u
render=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The piecewise and whole compositions give the same frame.
for mode in 1 2 3 4 9; do
  "$render" --size 301x203 --mode $mode --balls 500 --seed 77 --ticks 250 -o "$scratch/a.ppm" &&
    "$render" --size 301x203 --mode $mode --balls 500 --seed 77 --ticks 250 --full -o "$scratch/b.ppm" ||
    fail "mode $mode did not render"
  cmp -s "$scratch/a.ppm" "$scratch/b.ppm" || fail "mode $mode: compositions differ"
done
head -c 15 "$scratch/a.ppm" | grep -q '^P6' || fail "not a binary PPM"

# A missing settings file gives the defaults; a file gives its values.
"$render" --size 200x150 --settings "$scratch/none.ini" --seed 5 --ticks 20 -o "$scratch/c.ppm"
"$render" --size 200x150 --mode 1 --balls 180 --seed 5 --ticks 20 -o "$scratch/d.ppm"
cmp -s "$scratch/c.ppm" "$scratch/d.ppm" || fail "a missing settings file is not the defaults"
printf '3\x00\x0d\x0a' >"$scratch/Marulex.ini"  # corinth, count 10 in its stored form
"$render" --size 200x150 --settings "$scratch/Marulex.ini" --seed 5 --ticks 20 -o "$scratch/e.ppm"
"$render" --size 200x150 --mode 3 --balls 10 --seed 5 --ticks 20 -o "$scratch/f.ppm"
cmp -s "$scratch/e.ppm" "$scratch/f.ppm" || fail "the settings file was not read"

"$render" --atlas -o "$scratch/atlas.png" && [ -s "$scratch/atlas.png" ] || fail "no atlas"

# What plays: seed 1's first draw is 346, so its colour set is 1; a mode outside 1 to 4 plays none.
said=$("$render" --size 480x320 --mode 3 --balls 180 --seed 1 --ticks 0 --describe)
[ "$said" = "scene corinth, colour set 1" ] || fail "described as '$said'"
said=$("$render" --size 0x0 --mode 9 --balls 180 --seed 1 --ticks 5 --describe)
[ "$said" = "scene none, colour set -1" ] || fail "described as '$said'"

said=$("$render" --version) || fail "--version failed"
[ "$said" = "marulex-render $version" ] || fail "--version said '$said'"

for arguments in "" "--version --atlas -o $scratch/z.ppm" "--size 0x5 --mode 1 --balls 1 --seed 1 --ticks 1 -o $scratch/z.ppm" \
  "--size 9x9 --mode 1 --balls 1 --seed 1 --ticks 1 -o $scratch/missing/z.ppm" \
  "--size 9x9 --mode one --balls 1 --seed 1 --ticks 1 -o $scratch/z.ppm" \
  "--size 9x9 --mode 2 --balls 1 --seed 1 --ticks 1 --frames 0 -o $scratch/z.webp" \
  "--size 9x9 --mode 2 --balls 1 --seed 1 --ticks 1 --frames -2 -o $scratch/z.webp" \
  "--size 9x9 --mode 2 --balls 1 --seed 1 --ticks 1 --frames 89478486 -o $scratch/z.webp" \
  "--size 9x9 --mode 2 --balls 1 --seed 1 --ticks 1 --frames 3 -o $scratch/missing/z.webp"; do
  # shellcheck disable=SC2086
  "$render" $arguments >/dev/null 2>"$scratch/err"
  status=$?
  { [ $status -ne 0 ] && [ $status -lt 128 ]; } || fail "'$arguments' gave status $status"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "'$arguments' did not say one line"
done

# Out of memory: one line that says so, and status 1. Two 8192 x 8192 surfaces cannot fit in
# 300 MB of address space. A sanitizer reserves far more address space than that for itself, and
# with one the case is left out.
if ldd "$render" | grep -q -e libasan -e libtsan; then
  echo "skipped: out of memory, under a sanitizer"
else
  (ulimit -v 300000 && "$render" --size 8192x8192 --mode 2 --balls 9999 --seed 1 --ticks 1 \
    -o "$scratch/big.ppm") >/dev/null 2>"$scratch/err"
  status=$?
  [ $status -eq 1 ] || fail "out of memory gave status $status"
  [ "$(cat "$scratch/err")" = "marulex-render: not enough memory for a 8192x8192 frame" ] ||
    fail "out of memory said: $(head -c 300 "$scratch/err")"

  # An animation needs the encoder's few frames beside the scene's, never all of its frames at
  # once: 4096 x 4096 fits as a PPM in 300 MB but not as an animation, while 400 frames of
  # 256 x 192 (75 MiB of pixels) fit in 40 MB.
  big="--size 4096x4096 --mode 2 --balls 9999 --seed 1 --ticks 1"
  # shellcheck disable=SC2086
  (ulimit -v 300000 && "$render" $big -o "$scratch/big.ppm") || fail "a 4096x4096 PPM in 300 MB"
  rm -f "$scratch/big.ppm"
  # shellcheck disable=SC2086
  (ulimit -v 300000 && "$render" $big --frames 2 -o "$scratch/big.webp") >/dev/null 2>"$scratch/err"
  status=$?
  [ $status -eq 1 ] || fail "an animation out of memory gave status $status"
  [ "$(cat "$scratch/err")" = "marulex-render: not enough memory for 2 frames of 4096x4096" ] ||
    fail "an animation out of memory said: $(head -c 300 "$scratch/err")"
  (ulimit -v 40000 && "$render" --size 256x192 --mode 2 --balls 10 --seed 1 --ticks 1 \
    --frames 400 -o "$scratch/long.webp") || fail "400 frames of 256x192 in 40 MB"
fi

# A disk that fills up: the file cannot grow beyond 1 KiB. One line, status 1, for each format.
for output in cut.ppm cut.png cut.webp; do
  frames=()
  [ "$output" = cut.webp ] && frames=(--frames 3)
  (ulimit -f 1 && trap '' XFSZ && "$render" --size 400x300 --mode 4 --balls 180 --seed 1 \
    --ticks 1 "${frames[@]}" -o "$scratch/$output") >/dev/null 2>"$scratch/err"
  status=$?
  [ $status -eq 1 ] || fail "$output on a full disk gave status $status"
  [ "$(cat "$scratch/err")" = "marulex-render: cannot write $scratch/$output" ] ||
    fail "$output on a full disk said: $(head -c 300 "$scratch/err")"
done

# A settings file whose open would wait (a FIFO that a writer holds open) counts as no file.
mkfifo "$scratch/fifo.ini"
exec 3<>"$scratch/fifo.ini"
"$render" --size 200x150 --settings "$scratch/fifo.ini" --seed 5 --ticks 20 -o "$scratch/g.ppm" ||
  fail "a FIFO as the settings file"
exec 3>&-
cmp -s "$scratch/g.ppm" "$scratch/d.ppm" || fail "a FIFO as the settings file is not the defaults"

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
