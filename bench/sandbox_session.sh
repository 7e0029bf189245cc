# Sourced by the benchmark scripts: joins the sandbox server (starting it when none runs, and
# stopping it again at exit only then), makes a work folder removed at exit, and gives the
# clients the password through an option file and the environment, never through argv.
#
# Needs: root (the repository), build (the build folder), a work-folder prefix as $1.
# Sets: work, cnf, DUMPVAKT_DB_* and DUMPVAKT_PASSWORD; defines sql().
export DUMPVAKT_SANDBOX_STATE=${DUMPVAKT_SANDBOX_STATE:-$build/sandbox.env}
sandbox="$root/scripts/mariadb-sandbox.sh"
started=0
if ! bash "$sandbox" env >/dev/null 2>&1; then
  bash "$sandbox" start
  started=1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
cleanup() {
  rm -rf "$work"
  if [ "$started" = 1 ]; then bash "$sandbox" stop || true; fi
}
trap cleanup EXIT
eval "$(bash "$sandbox" env)"

export DUMPVAKT_PASSWORD=$DUMPVAKT_DB_PASSWORD
cnf="$work/client.cnf"
printf '[client]\nhost=%s\nport=%s\nuser=%s\npassword=%s\n' \
  "$DUMPVAKT_DB_HOST" "$DUMPVAKT_DB_PORT" "$DUMPVAKT_DB_USER" "$DUMPVAKT_DB_PASSWORD" >"$cnf"
chmod 600 "$cnf"
sql() { mariadb --defaults-file="$cnf" --batch --skip-column-names "$@"; }
# Lets the server write out its dirty pages before a timed run (at most 90 s), so that no run pays
# for the writes the run before it left behind.
settle() {
  local i dirty pct
  pct=$(sql -e "SELECT @@GLOBAL.innodb_max_dirty_pages_pct")
  sql -e "SET GLOBAL innodb_max_dirty_pages_pct = 0"
  for ((i = 0; i < 90; i++)); do
    dirty=$(sql -e "SHOW GLOBAL STATUS LIKE 'Innodb_buffer_pool_pages_dirty'" | cut -f2)
    [ "$dirty" -lt 200 ] && break
    sleep 1
  done
  sql -e "SET GLOBAL innodb_max_dirty_pages_pct = $pct"
}
