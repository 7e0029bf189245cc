#!/usr/bin/env bash
# Restore over several connections, side by side in one run: `dumpvakt-cli restore --jobs 1` and
# `--jobs 2` on the files `dumpvakt-cli backup` writes, against the peer `myloader -t 1` and
# `-t 2` on the files `mydumper -t 2` writes, all of the database bench_parallel (one 2,000,000-row
# table and ten small ones, bench/parallel/fixture.sh). Every run goes into a freshly created
# database, on a server that has written out the dirty pages the run before left (settle); wall
# time and peak RSS by /usr/bin/time around every run. Before timing, each of ours is run once and every table checked by CHECKSUM TABLE. The
# programs take turns round by round (a loop rather than hyperfine, which runs all runs of one
# program before the next): the machine's other work then weighs on all of them alike.
#
#   BUILD_DIR  build folder with dumpvakt-cli (default: build)
#   ROWS       rows in the large table (default 2000000)
#   RUNS       rounds, each timing every program once (default 3)
#
# The sandbox server of DUMPVAKT_SANDBOX_STATE is used when one is running; otherwise one is
# started here and stopped at the end.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=bench/bench_tools.sh
. "$root/bench/bench_tools.sh"
runs=${RUNS:-3}
need_built "$cli"
need_peer mydumper mydumper myloader

# shellcheck source=bench/sandbox_session.sh
. "$root/bench/sandbox_session.sh" dumpvakt-parallel-restore
# shellcheck source=bench/parallel/fixture.sh
. "$root/bench/parallel/fixture.sh"

tables=$(sql -e "SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'bench_parallel'")
checksums() {  # every table's CHECKSUM TABLE in database $1, one line
  sql "$1" -e "CHECKSUM TABLE ${tables//,/, }" | cut -f2 | tr '\n' ' '
}
want=$(checksums bench_parallel)

"$cli" backup --host "$DUMPVAKT_DB_HOST" --port "$DUMPVAKT_DB_PORT" --user "$DUMPVAKT_DB_USER" \
  --database bench_parallel --dir "$work/ours" 2>/dev/null
mydumper --defaults-file="$cnf" -B bench_parallel -t 2 -o "$work/peer" 2>/dev/null
echo "parallel restore: ours $(du -sm "$work/ours" | cut -f1) MB in $(ls "$work/ours"/*.sql | wc -l) files;" \
  "mydumper's $(du -sm "$work/peer" | cut -f1) MB in $(ls "$work/peer"/*.sql | wc -l) files" >&2

target=dv_bench_prestore
recreate="mariadb --defaults-file='$cnf' -e 'DROP DATABASE IF EXISTS $target; CREATE DATABASE $target'"
ours() {  # the command line of our restore with --jobs $1
  echo "'$cli' restore --host '$DUMPVAKT_DB_HOST' --port '$DUMPVAKT_DB_PORT' --user '$DUMPVAKT_DB_USER'" \
    "--database $target --jobs $1 '$work/ours'/*.sql"
}
peer() {  # the command line of myloader with -t $1
  echo "myloader --defaults-file='$cnf' -d '$work/peer' -B $target -o -t $1"
}
for jobs in 1 2; do
  eval "$recreate"
  eval "$(ours $jobs) 2>/dev/null"
  got=$(checksums $target)
  [ "$got" = "$want" ] || { echo "parallel restore: --jobs $jobs gave checksums $got, want $want" >&2; exit 1; }
done

names=("dumpvakt-cli restore --jobs 1" "dumpvakt-cli restore --jobs 2" "myloader -t 1" "myloader -t 2")
commands=("$(ours 1)" "$(ours 2)" "$(peer 1)" "$(peer 2)")
# Rounds: each round runs every program once, in turn, so that a change in the server's speed
# (other work on the machine) falls on all of them alike rather than on whichever ran last.
for ((round = 1; round <= runs; round++)); do
  for i in 0 1 2 3; do
    eval "$recreate"
    settle
    /usr/bin/time -f '%e %M' -a -o "$work/time-$i" sh -c "${commands[$i]} >/dev/null 2>&1"
    echo "round $round: ${names[$i]}: $(tail -1 "$work/time-$i" | cut -d' ' -f1) s" >&2
  done
done
sql -e "DROP DATABASE IF EXISTS $target"

echo "bench_parallel: $(sql -e 'SELECT COUNT(*) FROM bench_parallel.big') rows in big + ten small tables;" \
  "$runs rounds (mean wall with the spread of the rounds, peak RSS)"
means=()
for i in 0 1 2 3; do
  read -r mean spread rss < <(awk '{ t += $1; tt += $1 * $1; if ($2 > m) m = $2; n++ }
    END { s = n > 1 ? sqrt((tt - t * t / n) / (n - 1)) : 0; printf "%.2f %.2f %d\n", t / n, s, m }' "$work/time-$i")
  means+=("$mean")
  printf '%-32s %8s s +- %5s  %6s KB\n' "${names[$i]}" "$mean" "$spread" "$rss"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "--jobs 1 / myloader -t 1: $(ratio "${means[0]}" "${means[2]}") (target at most 1.00)"
echo "--jobs 2 / myloader -t 2: $(ratio "${means[1]}" "${means[3]}") (target at most 1.00)"
