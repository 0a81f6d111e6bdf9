#!/usr/bin/env bash
# Installs the Debian packages Orvindale needs to build, run and test.
# Idempotent: installs only what is missing.
set -euo pipefail
pkgs=(
  cmake ninja-build g++ clang clang-format pkg-config python3 git
  libsdl2-dev librtmidi-dev libfluidsynth-dev fluid-soundfont-gm zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  netpbm xvfb xauth xdotool x11-utils imagemagick rt-tests
  desktop-file-utils shared-mime-info libxml2-utils groff-base
  jackd2
  midicsv smf-utils abcmidi
  libcairo2-dev poppler-utils
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
