#!/usr/bin/env bash
# Restore side by side: `dumpvakt-cli restore` against the peer `mariadb D < file`, in one run,
# on our dump writer's file and on mariadb-dump's file of the dump writer benchmark's table
# (bench_dump.big, about 500 MB of dump at 2 million rows). Wall time by hyperfine (every run into
# a freshly created database), peak RSS by /usr/bin/time around every run.
#
#   BUILD_DIR  build folder with dumpvakt-cli and dv_stream_floor (default: build)
#   ROWS       rows in the table (default 2000000)
#   RUNS       timed runs of each program on each file (default 3)
#
# The table is made by bench/dump_writer/run.sh (one run of it) when the sandbox does not hold it
# yet. The sandbox server of DUMPVAKT_SANDBOX_STATE is used when one is running; otherwise one is
# started here and stopped at the end.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=bench/bench_tools.sh
. "$root/bench/bench_tools.sh"
rows=${ROWS:-2000000}
runs=${RUNS:-3}
need_built "$cli"

# shellcheck source=bench/sandbox_session.sh
. "$root/bench/sandbox_session.sh" dumpvakt-restore-bench
connection=(--host "$DUMPVAKT_DB_HOST" --port "$DUMPVAKT_DB_PORT" --user "$DUMPVAKT_DB_USER")

if [ "$(sql -e 'SELECT COUNT(*) FROM bench_dump.big' 2>/dev/null || echo 0)" != "$rows" ]; then
  echo "restore_bench: making bench_dump.big ($rows rows) with bench/dump_writer/run.sh" >&2
  BUILD_DIR="$build" ROWS="$rows" RUNS=1 bash "$root/bench/dump_writer/run.sh" >/dev/null
fi
checksum() { sql -e "CHECKSUM TABLE $1.big" | cut -f2; }
want=$(checksum bench_dump)

mkdir -p "$work/ours" "$work/peer"
"$cli" backup "${connection[@]}" --database bench_dump --table big --dir "$work/ours" 2>/dev/null
mariadb-dump --defaults-file="$cnf" bench_dump big >"$work/peer/big.sql"

recreate="mariadb --defaults-file='$cnf' -e 'DROP DATABASE IF EXISTS dv_bench_restore; CREATE DATABASE dv_bench_restore'"
summary=()
for kind in ours peer; do
  file="$work/$kind/big.sql"
  echo "restore_bench: $kind file $(stat -c %s "$file") bytes, $(grep -c '^INSERT' "$file") INSERT statements" >&2
  # Once before timing: our restore must give the table back whole.
  eval "$recreate"
  "$cli" restore "${connection[@]}" --database dv_bench_restore "$file" 2>/dev/null
  got=$(checksum dv_bench_restore)
  [ "$got" = "$want" ] || { echo "restore_bench: checksum $got after our restore of the $kind file, want $want" >&2; exit 1; }

  hyperfine --runs "$runs" --prepare "$recreate" --export-json "$work/$kind.json" \
    -n "dumpvakt-cli restore ($kind file)" \
    "/usr/bin/time -f %M -a -o '$work/rss-ours-$kind' '$cli' restore --host '$DUMPVAKT_DB_HOST' --port '$DUMPVAKT_DB_PORT' --user '$DUMPVAKT_DB_USER' --database dv_bench_restore '$file' 2>/dev/null" \
    -n "mariadb D < file ($kind file)" \
    "/usr/bin/time -f %M -a -o '$work/rss-peer-$kind' mariadb --defaults-file='$cnf' dv_bench_restore < '$file'"
  means=$(python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results']; print(' '.join('%.2f' % x['mean'] for x in r))" "$work/$kind.json")
  read -r ours_s peer_s <<<"$means"
  summary+=("$(printf '%s file: dumpvakt-cli %s s, mariadb %s s, ratio %s; peak RSS dumpvakt-cli %s KB, mariadb %s KB' \
    "$kind" "$ours_s" "$peer_s" "$(awk -v o="$ours_s" -v p="$peer_s" 'BEGIN { printf "%.2f", o / p }')" \
    "$(sort -n "$work/rss-ours-$kind" | tail -1)" "$(sort -n "$work/rss-peer-$kind" | tail -1)")")
done
sql -e "DROP DATABASE IF EXISTS dv_bench_restore"
echo "table bench_dump.big: $rows rows; $runs timed runs of each program on each file (mean wall time)"
printf '%s\n' "${summary[@]}"
