#!/usr/bin/env bash
# Installs everything Plumora needs to build, run and test on Debian 12.
# Safe to run again: apt skips what is already there.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev qt6-webengine-dev-tools
  libqt6svg6 libqt6webenginecore6-bin qt6-qpa-plugins
  libqscintilla2-qt6-dev
  patch
  libicu-dev
  libfontconfig-dev
  # The desktop session's manager (XSMP): the program's client and the
  # end-to-end cases' test manager.
  libsm-dev libice-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev libglx-dev libegl-dev libxkbcommon-dev libxcb1-dev
  fonts-arphic-uming
  xvfb xdotool xclip x11-utils x11-apps openbox trayer imagemagick
  poppler-utils
  python3
  qt6-translations-l10n
  desktop-file-utils appstream dpkg-dev man-db lintian
  dbus at-spi2-core python3-pyatspi
  # A user of its own, with the home folder the password database gives it,
  # for the end-to-end case run without HOME as an ordinary user.
  libnss-wrapper
  # The sanitizer and fuzzing build (scripts/fuzz.sh, scripts/test.sh):
  # clang, its libFuzzer and sanitizer run-times, and llvm-symbolizer for
  # readable reports.
  clang-14 libclang-rt-14-dev llvm-14
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
