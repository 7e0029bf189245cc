#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts a private MariaDB server, runs every
# test against it and stops the server again, also when tests fail. Exits with ctest's status.
#
#   BUILD_DIR   build folder (default: build)
#   CTEST_ARGS  extra arguments for ctest (for example "-R Settings")
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${BUILD_DIR:-build}

bash scripts/install-deps.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j2

export DUMPVAKT_SANDBOX_STATE="$root/$build/sandbox.env"
stop_server() { bash "$root/scripts/mariadb-sandbox.sh" stop || true; }
trap stop_server EXIT
bash scripts/mariadb-sandbox.sh start
eval "$(bash scripts/mariadb-sandbox.sh env)"
export DUMPVAKT_REQUIRE_SERVER=1
export QT_QPA_PLATFORM=offscreen

status=0
# shellcheck disable=SC2086
ctest --test-dir "$build" --output-on-failure --timeout 600 -j2 ${CTEST_ARGS:-} || status=$?
exit $status
