# shellcheck shell=bash disable=SC2034,SC2154
# Sourced first by every benchmark script, with `root` (the repository) set: resolves the build
# folder (BUILD_DIR, default build, taken from the repository when relative) into `build`, names
# our command-line program `cli`, and ends the script with what to do when a tool is missing:
#   need_built PROGRAM...  each PROGRAM must have been built in the build folder
#   need_command NAME...   each NAME must be on PATH (scripts/install-deps.sh installs them)
#   need_peer PACKAGE NAME...  each NAME must be on PATH; when one is not, the Debian package
#                          PACKAGE is installed with apt-get (as root, or through sudo), saying so
build=${BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cli="$build/src/app/dumpvakt-cli"
need_built() {
  local program
  for program in "$@"; do
    [ -x "$program" ] || { echo "$(basename "$0"): $program is missing; build first (cmake --build $build -j2)" >&2; exit 1; }
  done
}
need_command() {
  local name
  for name in "$@"; do
    command -v "$name" >/dev/null || { echo "$(basename "$0"): $name is missing (scripts/install-deps.sh)" >&2; exit 1; }
  done
}
need_peer() {
  local package=$1 name missing=0; shift
  for name in "$@"; do command -v "$name" >/dev/null || missing=1; done
  [ "$missing" = 0 ] && return 0
  echo "$(basename "$0"): $* missing: installing the Debian package $package (apt-get install $package)" >&2
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y "$package" >&2
  elif command -v sudo >/dev/null; then
    sudo apt-get install -y "$package" >&2
  fi
  need_command "$@"
}
