#!/usr/bin/env bash
# A private MariaDB server for tests, benchmarks and the demo.
#
#   scripts/mariadb-sandbox.sh start   initialise a fresh data folder, start mariadbd on 127.0.0.1
#   scripts/mariadb-sandbox.sh start --tls-dir DIR
#                                      the same, with TLS: DIR holds ca.pem (the certificate
#                                      authority), server-cert.pem and server-key.pem (PEM files,
#                                      e.g. made with openssl by a test)
#   scripts/mariadb-sandbox.sh start --max-allowed-packet SIZE
#                                      the server's max_allowed_packet (default 256M), for a
#                                      test that needs a small one without changing the shared
#                                      server under the tests beside it
#   scripts/mariadb-sandbox.sh env     print the export lines that point a client at it
#   scripts/mariadb-sandbox.sh stop    stop it by its PID and remove its folder
#
# The server lives entirely in a temporary folder (data, socket, pid, log) and listens on a free
# TCP port on 127.0.0.1 only. It never touches the system service or /var/lib/mysql. The state
# file (DUMPVAKT_SANDBOX_STATE, default /tmp/dumpvakt-sandbox-$UID.env) records where it is.
set -euo pipefail

STATE=${DUMPVAKT_SANDBOX_STATE:-/tmp/dumpvakt-sandbox-$(id -u).env}
TEST_USER=${DUMPVAKT_SANDBOX_USER:-dumpvakt}
TEST_PASSWORD=${DUMPVAKT_SANDBOX_PASSWORD:-sandbox-pw-$(id -u)}

find_binary() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return 0; fi
    if [ -x "/usr/sbin/$name" ]; then echo "/usr/sbin/$name"; return 0; fi
  done
  echo "mariadb-sandbox: none of $* found; run scripts/install-deps.sh" >&2
  exit 1
}

free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$(( 20000 + RANDOM % 20000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return 0; fi
  done
  echo "mariadb-sandbox: no free port found" >&2
  exit 1
}

is_running() {
  [ -f "$STATE" ] || return 1
  # shellcheck disable=SC1090
  . "$STATE"
  [ -n "${SANDBOX_PID:-}" ] && kill -0 "$SANDBOX_PID" 2>/dev/null
}

cmd_start() {
  local tls_dir="" tls_opt=() packet=256M
  while [ $# -gt 0 ]; do
    case "$1" in
      --max-allowed-packet) packet=${2:?"--max-allowed-packet needs a size"}; shift 2 ;;
      --max-allowed-packet=*) packet=${1#--max-allowed-packet=}; shift ;;
      --tls-dir) tls_dir=${2:?"--tls-dir needs a folder"}; shift 2 ;;
      --tls-dir=*) tls_dir=${1#--tls-dir=}; shift ;;
      *) echo "mariadb-sandbox: unknown option $1" >&2; exit 2 ;;
    esac
  done
  if [ -n "$tls_dir" ]; then
    tls_dir=$(cd "$tls_dir" && pwd)
    local f
    for f in ca.pem server-cert.pem server-key.pem; do
      [ -r "$tls_dir/$f" ] || { echo "mariadb-sandbox: $tls_dir/$f is missing" >&2; exit 1; }
    done
    tls_opt=(--ssl-ca="$tls_dir/ca.pem" --ssl-cert="$tls_dir/server-cert.pem" --ssl-key="$tls_dir/server-key.pem")
  fi
  if is_running; then
    echo "mariadb-sandbox: already running on 127.0.0.1:$DUMPVAKT_DB_PORT (pid $SANDBOX_PID)" >&2
    return 0
  fi
  local mariadbd install_db client dir port user_opt=()
  mariadbd=$(find_binary mariadbd mysqld)
  install_db=$(find_binary mariadb-install-db mysql_install_db)
  client=$(find_binary mariadb mysql)
  dir=$(mktemp -d "${TMPDIR:-/tmp}/dumpvakt-sandbox.XXXXXX")
  port=$(free_port)
  if [ "$(id -u)" -eq 0 ]; then user_opt=(--user=root); fi
  # A temporary folder of the server's own: sandboxes started side by side (tests run in parallel)
  # must never share or clear each other's temporary tables.
  mkdir -p "$dir/tmp"

  "$install_db" --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" "${user_opt[@]}" \
    --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 || {
      cat "$dir/install.log" >&2; echo "mariadb-sandbox: mariadb-install-db failed" >&2; exit 1; }

  "$mariadbd" --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" "${user_opt[@]}" \
    --bind-address=127.0.0.1 --port="$port" --socket="$dir/mysqld.sock" \
    --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" \
    --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --innodb-buffer-pool-size=256M --innodb-log-file-size=128M --innodb-flush-log-at-trx-commit=2 \
    --max-allowed-packet="$packet" --log-bin-trust-function-creators=1 "${tls_opt[@]}" \
    </dev/null >/dev/null 2>&1 &
  local pid=$!

  local ok=0
  for _ in $(seq 1 120); do
    if "$client" --no-defaults --socket="$dir/mysqld.sock" -uroot -e 'SELECT 1' >/dev/null 2>&1; then ok=1; break; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.5
  done
  if [ "$ok" != 1 ]; then
    cat "$dir/error.log" >&2 || true
    kill "$pid" 2>/dev/null || true
    echo "mariadb-sandbox: server did not answer" >&2
    exit 1
  fi

  "$client" --no-defaults --socket="$dir/mysqld.sock" -uroot <<SQL
CREATE USER '$TEST_USER'@'%' IDENTIFIED BY '$TEST_PASSWORD';
GRANT ALL PRIVILEGES ON *.* TO '$TEST_USER'@'%' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL

  cat >"$STATE" <<ENV
SANDBOX_PID=$pid
SANDBOX_DIR=$dir
DUMPVAKT_DB_HOST=127.0.0.1
DUMPVAKT_DB_PORT=$port
DUMPVAKT_DB_USER=$TEST_USER
DUMPVAKT_DB_PASSWORD=$TEST_PASSWORD
DUMPVAKT_DB_SOCKET=$dir/mysqld.sock
ENV
  chmod 600 "$STATE"
  echo "mariadb-sandbox: running on 127.0.0.1:$port (pid $pid, folder $dir)" >&2
}

cmd_env() {
  if ! is_running; then echo "mariadb-sandbox: not running" >&2; exit 1; fi
  local k
  for k in DUMPVAKT_DB_HOST DUMPVAKT_DB_PORT DUMPVAKT_DB_USER DUMPVAKT_DB_PASSWORD DUMPVAKT_DB_SOCKET; do
    printf 'export %s=%q\n' "$k" "${!k}"
  done
}

cmd_stop() {
  [ -f "$STATE" ] || { echo "mariadb-sandbox: not running" >&2; return 0; }
  # shellcheck disable=SC1090
  . "$STATE"
  if [ -n "${SANDBOX_PID:-}" ] && kill -0 "$SANDBOX_PID" 2>/dev/null; then
    kill "$SANDBOX_PID"
    for _ in $(seq 1 60); do kill -0 "$SANDBOX_PID" 2>/dev/null || break; sleep 0.5; done
    kill -9 "$SANDBOX_PID" 2>/dev/null || true
  fi
  case "${SANDBOX_DIR:-}" in
    */dumpvakt-sandbox.*) rm -rf "$SANDBOX_DIR" ;;
  esac
  rm -f "$STATE"
  echo "mariadb-sandbox: stopped" >&2
}

case "${1:-}" in
  start) shift; cmd_start "$@" ;;
  stop) cmd_stop ;;
  env) cmd_env ;;
  *) echo "usage: $0 start [--tls-dir DIR]|stop|env" >&2; exit 2 ;;
esac
