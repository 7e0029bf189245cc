#!/usr/bin/env bash
# The cost of the file forms of the dump writer, side by side on one table (bench_dump.big):
#   plain          dv_dump_file_forms plain: the file alone, no checksum
#   checksum       dv_dump_file_forms sha256: the file and its SHA-256 while written (today)
#   zstd           dv_dump_file_forms zstd: a zstd stream and its SHA-256 while written
#   cli            dumpvakt-cli backup --table big (a whole run: snapshot, checksum, manifest)
#   cli --zstd     dumpvakt-cli backup --table big --zstd
# Wall time by hyperfine (one warm-up, then RUNS runs each, interleaved by hyperfine's order);
# the file sizes after the runs; the ratios of the means to the plain dump.
#
#   BUILD_DIR  build folder with dumpvakt-cli, dv_dump_file_forms and dv_stream_floor (default: build)
#   ROWS       rows in the table (default 400000, about 108 MB of dump)
#   RUNS       timed runs of each (default 10)
# The table is made by bench/dump_writer/run.sh (one run of it) when the sandbox does not hold it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=bench/bench_tools.sh
. "$root/bench/bench_tools.sh"
rows=${ROWS:-400000}
runs=${RUNS:-10}
forms="$build/bench/dump_writer/dv_dump_file_forms"
need_built "$cli" "$forms"

# shellcheck source=bench/sandbox_session.sh
. "$root/bench/sandbox_session.sh" dumpvakt-files-bench

have=$(sql -e "SELECT COUNT(*) FROM bench_dump.big" 2>/dev/null || echo 0)
if [ "$have" != "$rows" ]; then
  echo "files_bench.sh: making bench_dump.big ($rows rows) with bench/dump_writer/run.sh" >&2
  BUILD_DIR="$build" ROWS="$rows" RUNS=1 bash "$root/bench/dump_writer/run.sh" >/dev/null
fi

connection=("$DUMPVAKT_DB_HOST" "$DUMPVAKT_DB_PORT" "$DUMPVAKT_DB_USER" bench_dump)
cli_args="--host $DUMPVAKT_DB_HOST --port $DUMPVAKT_DB_PORT --user $DUMPVAKT_DB_USER --database bench_dump --table big"
mkdir -p "$work/plain" "$work/checksum" "$work/zstd" "$work/cli" "$work/cli-zstd"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  -n plain "'$forms' plain ${connection[*]} big '$work/plain/big.sql'" \
  -n checksum "'$forms' sha256 ${connection[*]} big '$work/checksum/big.sql'" \
  -n zstd "'$forms' zstd ${connection[*]} big '$work/zstd/big.sql.zst'" \
  -n cli "'$cli' backup $cli_args --dir '$work/cli' 2>/dev/null" \
  -n "cli --zstd" "'$cli' backup $cli_args --zstd --dir '$work/cli-zstd' 2>/dev/null"

python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
base = results["plain"]["mean"]
for name, r in results.items():
    print(f"{name:12s} mean {r['mean']:.3f} s ± {r['stddev']:.3f}  median {r['median']:.3f} s  "
          f"/plain {r['mean'] / base:.2f}")
PY
for f in plain/big.sql checksum/big.sql zstd/big.sql.zst cli/big.sql cli-zstd/big.sql.zst; do
  printf '%-22s %12d bytes\n' "$f" "$(stat -c %s "$work/$f")"
done
# The compressed file holds the same text as the plain one (but for the line with the time).
cmp <(zstd -dc "$work/zstd/big.sql.zst" | grep -av '^-- Script date') <(grep -av '^-- Script date' "$work/checksum/big.sql") &&
  echo "zstd -dc of the compressed file equals the plain file but for its date line"
