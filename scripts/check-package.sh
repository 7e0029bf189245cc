#!/usr/bin/env bash
# Builds the Debian package from a build folder and tries it without touching the system: unpacks
# it into a throw-away root with dpkg -x and runs dumpvakt-cli --help from there, and checks the
# manual page, the units (starting /usr/bin/dumpvakt) and the dependencies. When run as root with
# DUMPVAKT_APT_INSTALL=1 (a throw-away CI machine), also installs it with apt-get and runs
# "dumpvakt-cli --help" and "man dumpvakt-cli" from the installed package, then removes it.
#
#   scripts/check-package.sh BUILD_DIR
set -euo pipefail

build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dumpvakt-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2; echo "check-package: cpack failed" >&2; exit 1; }
deb=$(ls "$work"/out/dumpvakt_*.deb)
fail() { echo "check-package: $*" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libmariadb3 libqt6widgets6 libqt6charts6 qt6-translations-l10n; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/dumpvakt usr/bin/dumpvakt-cli usr/share/man/man1/dumpvakt-cli.1.gz \
            usr/lib/systemd/system/dumpvakt-auto.service usr/lib/systemd/system/dumpvakt-auto.timer; do
  [ -e "$root/$file" ] || fail "the package lacks /$file"
done
grep -qx 'ExecStart=/usr/bin/dumpvakt auto' "$root/usr/lib/systemd/system/dumpvakt-auto.service" ||
  fail "the unit does not start /usr/bin/dumpvakt"
# Whole outputs first: grep -q would end the pipe early and pipefail would count that as failing.
help=$("$root/usr/bin/dumpvakt-cli" --help) || fail "dumpvakt-cli --help from the package failed"
[[ "$help" == "Usage: dumpvakt-cli"* ]] || fail "dumpvakt-cli --help from the package says: $help"
help=$("$root/usr/bin/dumpvakt-cli" backup --help) || fail "dumpvakt-cli backup --help from the package failed"
[[ "$help" == *--socket* ]] || fail "dumpvakt-cli backup --help lacks --socket"
page=$(zcat "$root/usr/share/man/man1/dumpvakt-cli.1.gz")
[[ "$page" == *$'\n.SH BACKUP\n'* ]] || fail "the manual page lacks its BACKUP section"

if [ "${DUMPVAKT_APT_INSTALL:-0}" = 1 ] && [ "$(id -u)" = 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2; fail "apt-get install of the package failed"; }
  /usr/bin/dumpvakt-cli --help >/dev/null || fail "the installed dumpvakt-cli --help failed"
  if command -v man >/dev/null; then man -P cat dumpvakt-cli >/dev/null 2>&1 || fail "man dumpvakt-cli failed"; fi
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -q dumpvakt >/dev/null 2>&1 || true
fi
echo "check-package: $(basename "$deb") is fine"
