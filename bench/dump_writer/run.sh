#!/usr/bin/env bash
# Side-by-side benchmark of the dump writer on one large table in the sandbox server:
#   ours    dumpvakt-cli backup --table big
#   peer    mariadb-dump --complete-insert bench_dump big
#   floor   dv_stream_floor: the same SELECT streamed with mysql_use_result, rows discarded
# Each is run RUNS times (interleaved); the median wall time and the largest peak RSS, both from
# /usr/bin/time -v, are reported with the ratios.
#
#   BUILD_DIR  build folder with dumpvakt-cli and dv_stream_floor (default: build)
#   ROWS       rows in the table (default 2000000, about 500 MB of dump)
#   RUNS       runs of each program (default 3)
#   BASELINE   an older dumpvakt-cli to run beside ours on the same table (optional), to measure
#              a change before and after in one run
# The sandbox server is started when none is running (and stopped again at the end); the table is
# built once per sandbox and kept for later runs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=bench/bench_tools.sh
. "$root/bench/bench_tools.sh"
rows=${ROWS:-2000000}
runs=${RUNS:-3}
floor="$build/bench/dump_writer/dv_stream_floor"
need_built "$cli" "$floor"

# shellcheck source=bench/sandbox_session.sh
. "$root/bench/sandbox_session.sh" dumpvakt-bench
# shellcheck source=bench/big_table.sh
. "$root/bench/big_table.sh"

have=$(sql -e "SELECT COUNT(*) FROM bench_dump.big" 2>/dev/null || echo 0)
if [ "$have" != "$rows" ]; then
  echo "building bench_dump.big with $rows rows ..." >&2
  make_big_table bench_dump "$rows"
  sql -e "ANALYZE TABLE bench_dump.big" >/dev/null
fi
select_text='SELECT `id`, `i`, `d`, `short_text`, `long_text`, `created`, `small_blob` FROM big'

# measure NAME COMMAND...: appends "wall_seconds max_rss_kb" to $work/NAME.times
measure() {
  local name=$1; shift
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || {
    cat "$work/stderr.txt" >&2; echo "run.sh: $name failed" >&2; exit 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; w = s }
              /Maximum resident set size/ { r = $2 }
              END { print w, r }' "$work/time.txt" >>"$work/$name.times"
}

for ((run = 1; run <= runs; run++)); do
  rm -rf "$work/out"; mkdir -p "$work/out"
  measure ours "$cli" backup --host "$DUMPVAKT_DB_HOST" --port "$DUMPVAKT_DB_PORT" --user "$DUMPVAKT_DB_USER" \
    --database bench_dump --table big --dir "$work/out"
  ours_bytes=$(stat -c %s "$work/out/big.sql")
  rm -rf "$work/out"
  if [ -n "${BASELINE:-}" ]; then
    mkdir -p "$work/out"
    measure baseline "$BASELINE" backup --host "$DUMPVAKT_DB_HOST" --port "$DUMPVAKT_DB_PORT" --user "$DUMPVAKT_DB_USER" \
      --database bench_dump --table big --dir "$work/out"
    rm -rf "$work/out"
  fi
  measure peer sh -c "mariadb-dump --defaults-file='$cnf' --complete-insert bench_dump big > '$work/peer.sql'"
  peer_bytes=$(stat -c %s "$work/peer.sql")
  rm -f "$work/peer.sql"
  measure floor "$floor" "$DUMPVAKT_DB_HOST" "$DUMPVAKT_DB_PORT" "$DUMPVAKT_DB_USER" bench_dump "$select_text"
done

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
maxrss() { awk '{ if ($2 > m) m = $2 } END { print m }'; }
ours=$(cut -d' ' -f1 "$work/ours.times" | median)
peer=$(cut -d' ' -f1 "$work/peer.times" | median)
floor_s=$(cut -d' ' -f1 "$work/floor.times" | median)
echo "table bench_dump.big: $rows rows; dump file: ours $ours_bytes bytes, mariadb-dump $peer_bytes bytes"
echo "runs: $runs each; wall times (s) ours: $(cut -d' ' -f1 "$work/ours.times" | tr '\n' ' ')" \
     "mariadb-dump: $(cut -d' ' -f1 "$work/peer.times" | tr '\n' ' ')floor: $(cut -d' ' -f1 "$work/floor.times" | tr '\n' ' ')"
printf 'median wall: ours %.2f s, mariadb-dump %.2f s, floor %.2f s\n' "$ours" "$peer" "$floor_s"
awk -v o="$ours" -v p="$peer" -v f="$floor_s" 'BEGIN { printf "ratio ours/mariadb-dump %.2f, ours/floor %.2f\n", o / p, o / f }'
printf 'peak RSS: ours %s KB, mariadb-dump %s KB, floor %s KB\n' \
  "$(maxrss <"$work/ours.times")" "$(maxrss <"$work/peer.times")" "$(maxrss <"$work/floor.times")"
if [ -n "${BASELINE:-}" ]; then
  base=$(cut -d' ' -f1 "$work/baseline.times" | median)
  echo "baseline ($BASELINE) wall times (s): $(cut -d' ' -f1 "$work/baseline.times" | tr '\n' ' ')"
  awk -v o="$ours" -v b="$base" -v f="$floor_s" \
    'BEGIN { printf "median wall: baseline %.2f s; ours/baseline %.2f, baseline/floor %.2f\n", b, o / b, b / f }'
fi
