# Sourced by the benchmarks: make_big_table DB ROWS drops and makes database DB (utf8mb4) with the
# benchmarks' large table `big`: ROWS rows with a BIGINT primary key, numbers, a double, short
# and long text with quotes, backslashes and non-ASCII letters, a date and a short binary value
# (about 270 bytes of dump a row). Needs sql() from bench/sandbox_session.sh.
make_big_table() {
  local db=$1 rows=$2 chunk=200000 start end
  sql -e "DROP DATABASE IF EXISTS $db; CREATE DATABASE $db CHARACTER SET utf8mb4;
          CREATE TABLE $db.big (
            id BIGINT PRIMARY KEY, i INT, d DOUBLE, short_text VARCHAR(40), long_text TEXT,
            created DATETIME, small_blob VARBINARY(32)) ENGINE=InnoDB"
  for ((start = 1; start <= rows; start += chunk)); do
    end=$((start + chunk - 1)); [ "$end" -gt "$rows" ] && end=$rows
    sql "$db" -e "INSERT INTO big SELECT seq, CAST((seq * 7919) % 2000000000 AS SIGNED) - 1000000000, RAND(seq) * 1e6,
              CONCAT('navn-', seq, ' Ærø'), REPEAT(CONCAT(MD5(seq), ' \\'\"'), 4),
              '2020-01-01 00:00:00' + INTERVAL seq SECOND, UNHEX(CONCAT(MD5(seq), MD5(seq + 1)))
            FROM seq_${start}_to_${end}"
  done
}
