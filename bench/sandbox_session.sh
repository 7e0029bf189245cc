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
