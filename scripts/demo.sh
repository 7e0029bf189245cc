#!/usr/bin/env bash
# The program's main job on a local demo server: the unattended backup of a small suite database.
#
#   scripts/demo.sh         installs what is missing, builds, starts a private MariaDB server,
#                           creates the demo database, writes a settings folder with a saved
#                           server logon (autologon on), runs `dumpvakt auto`, prints the backup
#                           folder, the run log and where everything is, and stops the server.
#   scripts/demo.sh --gui   the same, but opens the backup window instead (needs a display);
#                           the server stops when the window closes.
#
# Run it again: the table scripts are written again, and the document export writes nothing,
# because every document file is already there with its creation date.
#
#   BUILD_DIR  build folder (default: build)
#   DEMO_DIR   the demo's settings, backups and logs (default: $BUILD_DIR/demo)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
gui=0
case "${1:-}" in
  "") ;;
  --gui) gui=1 ;;
  *) echo "usage: $0 [--gui]" >&2; exit 2 ;;
esac
if [ "$gui" = 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: --gui needs a display (DISPLAY or WAYLAND_DISPLAY); without one run scripts/demo.sh" >&2
  exit 2
fi
build=${BUILD_DIR:-build}
demo=${DEMO_DIR:-$root/$build/demo}
database=fjordkontor_demo
admin_email=kari.admin@fjordkontor-demo.no

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target dumpvakt
program="$root/$build/src/app/dumpvakt"

mkdir -p "$demo"
export DUMPVAKT_SANDBOX_STATE="$demo/sandbox.env"
stop_server() { bash "$root/scripts/mariadb-sandbox.sh" stop >/dev/null 2>&1 || true; }
trap stop_server EXIT
bash scripts/mariadb-sandbox.sh start
eval "$(bash scripts/mariadb-sandbox.sh env)"
client() {
  MYSQL_PWD="$DUMPVAKT_DB_PASSWORD" mariadb --no-defaults -h "$DUMPVAKT_DB_HOST" -P "$DUMPVAKT_DB_PORT" \
    -u "$DUMPVAKT_DB_USER" "$@"
}

echo "== Creating the demo database $database"
client -e "DROP DATABASE IF EXISTS $database; CREATE DATABASE $database CHARACTER SET utf8mb4"
client --init-command="SET @logon_user='$DUMPVAKT_DB_USER', @admin_email='$admin_email'" "$database" \
  < scripts/demo-suite-database.sql
client -N -e "SELECT CONCAT(table_name, ': ', table_rows, ' rows') FROM information_schema.tables
              WHERE table_schema='$database' ORDER BY table_name" | sed 's/^/   /'

# The settings folder: the shared logon file with the saved server logon, and the per-user file
# that this logon makes current, with the backup settings and the administrator address.
appdata="$demo/appdata"
etc="$appdata/Vindhaug/etc"
backup="$demo/backup/"
mkdir -p "$etc" "$backup" "$demo/home" "$demo/work"
rm -f "$etc"/*.ini "$etc"/*.INI
server="$DUMPVAKT_DB_HOST:$DUMPVAKT_DB_PORT"
user_file="${server}_${database}_${DUMPVAKT_DB_USER}.ini"
# Passwords are kept scrambled as the logon window keeps them (a stored text without the markers
# would be taken as it is).
password=$(python3 - "$DUMPVAKT_DB_PASSWORD" <<'PY' 2>/dev/null || printf '%s' "$DUMPVAKT_DB_PASSWORD"
import sys
ring = [chr(c) for c in range(0x20, 0x7F) if chr(c) not in "'\"\\"]
out = []
for i, ch in enumerate(sys.argv[1]):
    out.append(ring[(ring.index(ch) + (7 * (i % 92) + 11)) % 92] if ch in ring else ch)
print("{" + "".join(out) + "}", end="")
PY
)
printf '[STANDARD]\r\nUseLogonIniFile=1\r\nLogonInifile=%s\r\nLogonMethod=1\r\nautologon=1\r\nLogToFile=1\r\n[FIRMA_SQL]\r\nServername=%s\r\nDatabase=%s\r\nUserName=%s\r\nPassword=%s\r\n' \
  "$user_file" "$server" "$database" "$DUMPVAKT_DB_USER" "$password" > "$etc/vindhaug.ini"
printf '[STANDARD]\r\nautologon=1\r\nLogToFile=1\r\nAdministratorEmails=%s\r\nSQLBackupStartFolder=%s\r\nSQL_AutoCreateFolders=1\r\n' \
  "$admin_email" "$backup" > "$etc/$user_file"

run_env=(APPDATA="$appdata" HOME="$demo/home" USERPROFILE="$demo/home")
if [ "$gui" = 1 ]; then
  echo "== Opening the backup window (close it to end the demo)"
  (cd "$demo/work" && env "${run_env[@]}" "$program") || true
  exit 0
fi

echo "== dumpvakt auto"
status=0
(cd "$demo/work" && env -u DISPLAY -u WAYLAND_DISPLAY "${run_env[@]}" QT_QPA_PLATFORM=offscreen "$program" auto) || status=$?
case $status in
  0) meaning="every ticked table and every document written" ;;
  1) meaning="the program ended before the backup ran" ;;
  2) meaning="the backup ran, but a table or a document failed" ;;
  *) meaning="unexpected" ;;
esac
echo "   exit status $status: $meaning"

folder="$backup$database"
run_log="$folder/${database}_$(date +%d.%m.%Y)_qSQL-log.txt"
echo
echo "== The backup folder $folder"
echo "   Backup_SQL/ (one script per table):"
find "$folder/Backup_SQL" -type f -printf '     %f  %s bytes\n' 2>/dev/null | sort
documents=$(find "$folder/Backup_BLOB" -type f 2>/dev/null | wc -l)
echo "   Backup_BLOB/ ($documents documents, dated with their creation date; the first ten):"
find "$folder/Backup_BLOB" -type f -printf '     %TY-%Tm-%Td %TH:%TM  %f\n' 2>/dev/null | sort -k3 -n | sed -n 1,10p
echo "   Historikk/ (each run's scripts and manifest, kept as hard links; SQL_KeepGenerations, default 7):"
find "$folder/Historikk" -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '     %f\n' 2>/dev/null | sort
echo
echo "== The run log $run_log"
if [ -f "$run_log" ]; then
  written=$(grep -c -e 'Lagrar ny fil: ' -e 'Oppdaterar fila ' "$run_log" || true)
  grep -v -e 'Lagrar ny fil: ' "$run_log" | sed 's/^/   /'
  echo "   ($written document files written by this run; a run with nothing new writes none)"
fi
echo
echo "== Where everything is"
echo "   settings      $etc/ (vindhaug.ini, $user_file)"
echo "   program log   $appdata/Vindhaug/log/dumpvakt.log"
echo "   backups       $backup"
echo "   run it again to see the incremental document export: scripts/demo.sh"
exit "$status"
