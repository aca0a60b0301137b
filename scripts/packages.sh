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

# Building the Linux program, the tools (PNG and animated WebP files) and the Windows program;
# icoutils takes the desktop's icon from the program's .ico.
MARULEX_BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config libpng-dev libwebp-dev
  qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev libacl1-dev mingw-w64 icoutils libwayland-dev
  libwayland-bin wayland-protocols)
# Unit tests (zlib to take a PNG apart by hand) and benchmarks.
MARULEX_TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev valgrind libxcb-xfixes0-dev
  zlib1g-dev)
# End-to-end tests of the Linux programs (the real XScreenSaver daemon for marulex-hack, sway with
# grim and wtype for marulex-wayland, man for the manual pages, xrandr for a screen of two
# monitors, openbox as a window manager, and desktop-file-validate for the desktop entries).
MARULEX_LINUX_E2E_PACKAGES=(xvfb xauth xdotool x11-utils x11-apps imagemagick python3 xscreensaver
  sway grim wtype man-db x11-xserver-utils openbox desktop-file-utils)
# End-to-end tests of the Windows program: xrandr for a screen of two monitors; the fonts are for
# the setup dialog's OK button: Droid Sans Fallback (which Ghostscript recommends) is what Wine
# hands out for a Japanese face it lacks, and has no Latin letters; IPA P Gothic can stand in for
# the Japanese face itself.
MARULEX_WINE_PACKAGES=(wine wine64 xvfb xdotool imagemagick python3 x11-xserver-utils
  fonts-droid-fallback fonts-ipafont-gothic)
# Making the packages (scripts/package): Debian's build flags and dpkg-shlibdeps, file for CPack's
# search for programs, wixl for the Windows installer.
MARULEX_PACKAGING_PACKAGES=(dpkg-dev file wixl)
# Testing the packages: lintian, msitools for the installer's tables, the real hosts (MATE's
# screen saver on a session bus of its own, XScreenSaver) and Wine's msiexec.
MARULEX_PACKAGE_TEST_PACKAGES=(lintian msitools mate-screensaver dbus dbus-daemon dbus-x11
  libglib2.0-bin dconf-gsettings-backend xscreensaver xvfb xauth xdotool x11-utils imagemagick
  python3 man-db wine wine64)
# Fuzzing.
MARULEX_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
