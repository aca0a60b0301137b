# Sourced by the scripts: installs the Debian packages that are missing, quietly.
marulex_need() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  if [ -z "${MARULEX_APT_UPDATED:-}" ]; then
    $sudo apt-get update -qq
    export MARULEX_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Building the Linux program, the tools (PNG and animated WebP files) and the Windows program.
MARULEX_BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config libpng-dev libwebp-dev
  qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev libacl1-dev mingw-w64)
# Unit tests (zlib to take a PNG apart by hand) and benchmarks.
MARULEX_TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev valgrind libxcb-xfixes0-dev
  zlib1g-dev)
# End-to-end tests of the Linux programs (the real XScreenSaver daemon for marulex-hack, man for
# its manual pages, xrandr for a screen of two monitors and openbox as a window manager).
MARULEX_LINUX_E2E_PACKAGES=(xvfb xauth xdotool x11-utils x11-apps imagemagick python3 xscreensaver
  man-db x11-xserver-utils openbox)
# End-to-end tests of the Windows program: xrandr for a screen of two monitors; the fonts are for
# the setup dialog's OK button: Droid Sans Fallback (which Ghostscript recommends) is what Wine
# hands out for a Japanese face it lacks, and has no Latin letters; IPA P Gothic can stand in for
# the Japanese face itself.
MARULEX_WINE_PACKAGES=(wine wine64 xvfb xdotool imagemagick python3 x11-xserver-utils
  fonts-droid-fallback fonts-ipafont-gothic)
# Fuzzing.
MARULEX_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
