# Sourced by the parallel benchmarks after bench/sandbox_session.sh: makes the database
# bench_parallel once per sandbox (kept for later runs) with one large table `big`
# (ROWS rows, default 2,000,000, BIGINT primary key, about 500 MB of dump) and ten small
# tables small_01 .. small_10 (1,000 rows each).
#
# Needs: sql() from bench/sandbox_session.sh. Reads: ROWS.
# shellcheck source=bench/big_table.sh
. "$root/bench/big_table.sh"
parallel_rows=${ROWS:-2000000}
have=$(sql -e "SELECT COUNT(*) FROM bench_parallel.big" 2>/dev/null || echo 0)
smalls=$(sql -e "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'bench_parallel' AND TABLE_NAME LIKE 'small\\_%'" 2>/dev/null || echo 0)
if [ "$have" != "$parallel_rows" ] || [ "$smalls" != 10 ]; then
  echo "building bench_parallel with $parallel_rows rows in big and ten small tables ..." >&2
  make_big_table bench_parallel "$parallel_rows"
  for n in 01 02 03 04 05 06 07 08 09 10; do
    sql bench_parallel -e "CREATE TABLE small_$n (id INT PRIMARY KEY, name VARCHAR(60), amount DECIMAL(12,2), changed TIMESTAMP NULL) ENGINE=InnoDB;
      INSERT INTO small_$n SELECT seq, CONCAT('rad ', seq, ' i $n'), seq * 1.25, '2024-03-31 01:30:00' + INTERVAL seq MINUTE FROM seq_1_to_1000"
  done
  sql -e "ANALYZE TABLE bench_parallel.big" >/dev/null
fi
