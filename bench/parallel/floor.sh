#!/usr/bin/env bash
# What the server alone can deliver of the parallel fixture's table `big` (bench/parallel/fixture.sh),
# beside our dump and mydumper's in the same rounds. The floors are dv_stream_floor processes that
# read rows with mysql_use_result and drop them:
#   full        one connection, one SELECT of the whole table (what mydumper does)
#   1x164       one connection, 164 key ranges one after the other
#   2x82        two connections, 164 key ranges taken in turn (the ranges of `--jobs 2`)
#   2x8         two connections, 16 key ranges taken in turn
#   halves      two connections, one half of the key span each
#   ours -j2    dumpvakt-cli backup --jobs 2 of the whole database (formats, hashes, flushes)
#   mydumper    mydumper --threads 2 --complete-insert of the whole database
# Each runs RUNS times, round by round; the median wall time of each is printed.
#
#   BUILD_DIR  build folder with dumpvakt-cli and dv_stream_floor (default: build)
#   RUNS       rounds (default 3)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=bench/bench_tools.sh
. "$root/bench/bench_tools.sh"
runs=${RUNS:-3}
floor="$build/bench/dump_writer/dv_stream_floor"
need_built "$cli" "$floor"
need_peer mydumper mydumper

# shellcheck source=bench/sandbox_session.sh
. "$root/bench/sandbox_session.sh" dumpvakt-bench-floor
# shellcheck source=bench/parallel/fixture.sh
. "$root/bench/parallel/fixture.sh"

read -r low high < <(sql bench_parallel -e "SELECT MIN(id), MAX(id) FROM big")
# ranges N PART PARTS: the queries of the key ranges PART, PART+PARTS, ... of N equal ranges
ranges() {
  local n=$1 part=$2 parts=$3 step k from
  step=$(((high - low) / n + 1))
  for ((k = part; k < n; k += parts)); do
    from=$((low + k * step))
    echo "SELECT * FROM big WHERE id BETWEEN $from AND $((from + step - 1)) ORDER BY id"
  done
}
stream() {  # stream QUERY...: one dv_stream_floor connection
  "$floor" "$DUMPVAKT_DB_HOST" "$DUMPVAKT_DB_PORT" "$DUMPVAKT_DB_USER" bench_parallel "$@" >/dev/null
}
in_turn() {  # in_turn N CONNECTIONS: N ranges taken in turn by CONNECTIONS connections at once
  local c
  for ((c = 0; c < $2; c++)); do
    mapfile -t queries < <(ranges "$1" "$c" "$2")
    stream "${queries[@]}" &
  done
  wait
}
run() {  # run NAME COMMAND...: appends the wall time to $work/NAME.times
  local name=$1 start end; shift
  rm -rf "$work/out"; mkdir -p "$work/out"
  start=$(date +%s.%N)
  "$@" || { echo "floor.sh: $name failed" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", e - s }' >>"$work/$name.times"
}

names=(full 1x164 2x82 2x8 halves ours-j2 mydumper-t2)
for ((round = 1; round <= runs; round++)); do
  run full stream "SELECT * FROM big"
  run 1x164 in_turn 164 1
  run 2x82 in_turn 164 2
  run 2x8 in_turn 16 2
  run halves in_turn 2 2
  run ours-j2 "$cli" backup --host "$DUMPVAKT_DB_HOST" --port "$DUMPVAKT_DB_PORT" --user "$DUMPVAKT_DB_USER" \
    --database bench_parallel --dir "$work/out" --jobs 2 >/dev/null 2>&1
  run mydumper-t2 mydumper --defaults-file "$cnf" --database bench_parallel --outputdir "$work/out" \
    --threads 2 --complete-insert
done
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
echo "bench_parallel.big: $parallel_rows rows; $runs rounds (wall seconds, median last)"
for name in "${names[@]}"; do
  printf '%-12s %s median %s\n' "$name" "$(tr '\n' ' ' <"$work/$name.times")" "$(median <"$work/$name.times")"
done
