#!/usr/bin/env bash
# Side-by-side benchmark of the dump over several connections, in one run on the parallel fixture
# (bench/parallel/fixture.sh: one 2,000,000-row table and ten small tables):
#   ours -j1     dumpvakt-cli backup --jobs 1
#   ours -j2     dumpvakt-cli backup --jobs 2
#   mydumper -t1 mydumper --threads 1 --complete-insert
#   mydumper -t2 mydumper --threads 2 --complete-insert
# Each writes the whole database into a fresh temporary folder; each is run RUNS times
# (interleaved); the median wall time and the largest peak RSS, both from /usr/bin/time -v, are
# reported with the ratios. The password reaches dumpvakt-cli through DUMPVAKT_PASSWORD and
# mydumper through an option file, never through the command line.
#
#   BUILD_DIR  build folder with dumpvakt-cli (default: build)
#   ROWS       rows in the large table (default 2000000)
#   RUNS       runs of each program (default 3)
# The sandbox server is started when none is running (and stopped again at the end); the fixture
# is built once per sandbox and kept for later runs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=bench/bench_tools.sh
. "$root/bench/bench_tools.sh"
runs=${RUNS:-3}
need_built "$cli"
need_peer mydumper mydumper

# shellcheck source=bench/sandbox_session.sh
. "$root/bench/sandbox_session.sh" dumpvakt-bench-parallel
# shellcheck source=bench/parallel/fixture.sh
. "$root/bench/parallel/fixture.sh"

# mydumper reads the [mydumper] group of its option file.
mycnf="$work/mydumper.cnf"
printf '[mydumper]\nhost=%s\nport=%s\nuser=%s\npassword=%s\n' \
  "$DUMPVAKT_DB_HOST" "$DUMPVAKT_DB_PORT" "$DUMPVAKT_DB_USER" "$DUMPVAKT_DB_PASSWORD" >"$mycnf"
chmod 600 "$mycnf"

# measure NAME COMMAND...: appends "wall_seconds max_rss_kb" to $work/NAME.times
measure() {
  local name=$1; shift
  rm -rf "$work/out"; mkdir -p "$work/out"
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || {
    cat "$work/stderr.txt" >&2; echo "dump.sh: $name failed" >&2; exit 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; w = s }
              /Maximum resident set size/ { r = $2 }
              END { print w, r }' "$work/time.txt" >>"$work/$name.times"
  du -sb "$work/out" | cut -f1 >"$work/$name.bytes"
  rm -rf "$work/out"
}

ours=("$cli" backup --host "$DUMPVAKT_DB_HOST" --port "$DUMPVAKT_DB_PORT" --user "$DUMPVAKT_DB_USER"
      --database bench_parallel --dir "$work/out")

for ((run = 1; run <= runs; run++)); do
  measure ours_j1 "${ours[@]}" --jobs 1
  measure ours_j2 "${ours[@]}" --jobs 2
  measure mydumper_t1 mydumper --defaults-file "$mycnf" --database bench_parallel --outputdir "$work/out" \
    --threads 1 --complete-insert
  measure mydumper_t2 mydumper --defaults-file "$mycnf" --database bench_parallel --outputdir "$work/out" \
    --threads 2 --complete-insert
done

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
maxrss() { awk '{ if ($2 > m) m = $2 } END { print m }'; }
echo "database bench_parallel: big $parallel_rows rows + ten small tables; runs: $runs each"
for name in ours_j1 ours_j2 mydumper_t1 mydumper_t2; do
  printf '%-12s wall (s): %s median %.2f; peak RSS %s KB; files %s bytes\n' "$name" \
    "$(cut -d' ' -f1 "$work/$name.times" | tr '\n' ' ')" "$(cut -d' ' -f1 "$work/$name.times" | median)" \
    "$(maxrss <"$work/$name.times")" "$(cat "$work/$name.bytes")"
done
j1=$(cut -d' ' -f1 "$work/ours_j1.times" | median)
j2=$(cut -d' ' -f1 "$work/ours_j2.times" | median)
t1=$(cut -d' ' -f1 "$work/mydumper_t1.times" | median)
t2=$(cut -d' ' -f1 "$work/mydumper_t2.times" | median)
awk -v j1="$j1" -v j2="$j2" -v t1="$t1" -v t2="$t2" 'BEGIN {
  printf "ratio ours -j2 / mydumper -t2 %.2f (target at most 0.90); ours -j1 / mydumper -t1 %.2f; ours -j2 / ours -j1 %.2f\n",
    j2 / t2, j1 / t1, j2 / j1 }'
