#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and the demo need.
# Idempotent: runs apt-get only for packages that are missing, and `apt-get update` only then.
# Installing mariadb-server must never start the system's own database service, so a
# policy-rc.d that denies service starts is in place for the duration of the install.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libmariadb-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  mariadb-server mariadb-client
  hyperfine time
  fonts-dejavu-core
  poppler-utils
  libcurl4-openssl-dev ca-certificates
  libssl-dev
  python3-aiosmtpd openssl
  qt6-translations-l10n
  qt6-charts-dev           # the history window's chart
  libzstd-dev zstd
  mydumper
  dpkg-dev file binutils   # cpack -G DEB: dpkg-shlibdeps, file, strip
  faketime
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]}" >&2
policy=/usr/sbin/policy-rc.d
made_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  made_policy=1
fi
cleanup() { if [ "$made_policy" = 1 ]; then $SUDO rm -f "$policy"; fi; }
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
