#!/usr/bin/env bash
# How much of the one-connection restore's time the dump file's own format sets: the parallel
# fixture's table `big` (bench/parallel/fixture.sh) restored with `dumpvakt-cli restore --jobs 1`
# from three files, beside `myloader -t 1` on mydumper's file of the same table, round by round:
#   ours          our file as written (SET NAMES utf8mb4, INSERT statements of about 16 KB)
#   names-binary  the same file with its SET NAMES line saying binary, as mydumper's files do
#   merged-64     the same file with every 64 INSERT statements joined into one (about 1 MB,
#                 the size of mydumper's statements)
#   both          both changes
#   myloader-t1   myloader -t 1 -o on `mydumper -t 2`'s folder holding only `big`
#   before        (only with BEFORE set) an earlier dumpvakt-cli on our file as written
# Our runner makes both changes itself on the wire for a file of its own format (rows joined into
# statements of up to 1 MiB, the binary client character set where the table's columns allow it),
# so `ours` is to be level with `both`; `before` shows what that gained.
# The two changed files are for measuring only (they carry no manifest, so nothing vouches for
# them). Before each run the server is left to write its dirty pages (at most 60 s), so that no
# run pays for the one before it. Prints each run and the mean of each.
#
#   BUILD_DIR  build folder with dumpvakt-cli (default: build)
#   RUNS       rounds (default 2)
#   BEFORE     path of an earlier dumpvakt-cli to time beside ours (optional)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=bench/bench_tools.sh
. "$root/bench/bench_tools.sh"
runs=${RUNS:-2}
need_built "$cli"
need_peer mydumper mydumper myloader

# shellcheck source=bench/sandbox_session.sh
. "$root/bench/sandbox_session.sh" dumpvakt-bench-restore-format
# shellcheck source=bench/parallel/fixture.sh
. "$root/bench/parallel/fixture.sh"

mkdir -p "$work/ours" "$work/names-binary" "$work/merged-64" "$work/both" "$work/peer"
"$cli" backup --host "$DUMPVAKT_DB_HOST" --port "$DUMPVAKT_DB_PORT" --user "$DUMPVAKT_DB_USER" \
  --database bench_parallel --table big --dir "$work/ours" >/dev/null 2>&1
LC_ALL=C sed '1,40s/SET NAMES utf8mb4/SET NAMES binary/' "$work/ours/big.sql" >"$work/names-binary/big.sql"
prefix=$(LC_ALL=C grep -a -m1 '^INSERT INTO ' "$work/ours/big.sql" | tr -d '\r')
PREFIX=$prefix perl -e '
  my $sep = ";\r\n$ENV{PREFIX}\r\n";
  local $/ = $sep;
  my $n = 0;
  while (my $part = <STDIN>) {
    my $cut = chomp($part);
    print $part;
    next unless $cut;
    # Only a statement that ends in a row is joined to the next (not the LOCK TABLES line).
    print(($part =~ /\)\z/ && ++$n % 64) ? ",\r\n" : $sep);
  }' <"$work/ours/big.sql" >"$work/merged-64/big.sql"
LC_ALL=C sed '1,40s/SET NAMES utf8mb4/SET NAMES binary/' "$work/merged-64/big.sql" >"$work/both/big.sql"
mydumper --defaults-file="$cnf" -B bench_parallel --regex "^bench_parallel\\.big$" -t 2 -o "$work/peer" 2>/dev/null
echo "statements: ours $(LC_ALL=C grep -ac '^INSERT INTO ' "$work/ours/big.sql"), merged-64" \
  "$(LC_ALL=C grep -ac '^INSERT INTO ' "$work/merged-64/big.sql"), mydumper's" \
  "$(LC_ALL=C grep -ac '^INSERT INTO ' "$work/peer/bench_parallel.big.sql")" >&2

target=dv_bench_restore_format
run() {  # run NAME COMMAND...: appends the wall time to $work/NAME.times
  local name=$1 start end; shift
  sql -e "DROP DATABASE IF EXISTS $target; CREATE DATABASE $target"
  settle
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "restore_format.sh: $name failed" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", e - s }' >>"$work/$name.times"
  echo "round $round: $name $(tail -1 "$work/$name.times") s" >&2
}
ours() {  # ours FOLDER [CLI]: our restore of FOLDER/big.sql on one connection
  "${2:-$cli}" restore --host "$DUMPVAKT_DB_HOST" --port "$DUMPVAKT_DB_PORT" --user "$DUMPVAKT_DB_USER" \
    --database "$target" --jobs 1 "$work/$1/big.sql"
}
names=(ours names-binary merged-64 both myloader-t1)
[ -n "${BEFORE:-}" ] && names+=(before)
for ((round = 1; round <= runs; round++)); do
  [ -n "${BEFORE:-}" ] && run before ours ours "$BEFORE"
  run ours ours ours
  run names-binary ours names-binary
  run merged-64 ours merged-64
  run both ours both
  run myloader-t1 myloader --defaults-file="$cnf" -d "$work/peer" -B "$target" -o -t 1
done
sql -e "DROP DATABASE IF EXISTS $target"
echo "bench_parallel.big: $parallel_rows rows; $runs rounds (wall seconds, mean last)"
for name in "${names[@]}"; do
  printf '%-12s %s mean %s\n' "$name" "$(tr '\n' ' ' <"$work/$name.times")" \
    "$(awk '{ t += $1 } END { printf "%.2f", t / NR }' "$work/$name.times")"
done
