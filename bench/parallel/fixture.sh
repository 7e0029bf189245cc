# Sourced by the parallel benchmarks after bench/sandbox_session.sh: makes the database
# bench_parallel once per sandbox (kept for later runs) with one large table `big`
# (ROWS rows, default 2,000,000, BIGINT primary key, about 500 MB of dump) and ten small
# tables small_01 .. small_10 (1,000 rows each).
#
# Needs: sql() from bench/sandbox_session.sh. Reads: ROWS.
parallel_rows=${ROWS:-2000000}
have=$(sql -e "SELECT COUNT(*) FROM bench_parallel.big" 2>/dev/null || echo 0)
smalls=$(sql -e "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'bench_parallel' AND TABLE_NAME LIKE 'small\\_%'" 2>/dev/null || echo 0)
if [ "$have" != "$parallel_rows" ] || [ "$smalls" != 10 ]; then
  echo "building bench_parallel with $parallel_rows rows in big and ten small tables ..." >&2
  sql -e "DROP DATABASE IF EXISTS bench_parallel; CREATE DATABASE bench_parallel CHARACTER SET utf8mb4;
          CREATE TABLE bench_parallel.big (
            id BIGINT PRIMARY KEY, i INT, d DOUBLE, short_text VARCHAR(40), long_text TEXT,
            created DATETIME, small_blob VARBINARY(32)) ENGINE=InnoDB"
  chunk=200000
  for ((start = 1; start <= parallel_rows; start += chunk)); do
    end=$((start + chunk - 1)); [ "$end" -gt "$parallel_rows" ] && end=$parallel_rows
    sql bench_parallel -e "INSERT INTO big SELECT seq, CAST((seq * 7919) % 2000000000 AS SIGNED) - 1000000000, RAND(seq) * 1e6,
              CONCAT('navn-', seq, ' Ærø'), REPEAT(CONCAT(MD5(seq), ' \\'\"'), 4),
              '2020-01-01 00:00:00' + INTERVAL seq SECOND, UNHEX(CONCAT(MD5(seq), MD5(seq + 1)))
            FROM seq_${start}_to_${end}"
  done
  for n in 01 02 03 04 05 06 07 08 09 10; do
    sql bench_parallel -e "CREATE TABLE small_$n (id INT PRIMARY KEY, name VARCHAR(60), amount DECIMAL(12,2), changed TIMESTAMP NULL) ENGINE=InnoDB;
      INSERT INTO small_$n SELECT seq, CONCAT('rad ', seq, ' i $n'), seq * 1.25, '2024-03-31 01:30:00' + INTERVAL seq MINUTE FROM seq_1_to_1000"
  done
  sql -e "ANALYZE TABLE bench_parallel.big" >/dev/null
fi
