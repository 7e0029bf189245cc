// The least work a dump of one table can do: run the SELECT, read every row forward-only with
// mysql_use_result and drop it. Usage: dv_stream_floor HOST PORT USER DATABASE "SELECT ..." [...];
// several queries run one after the other on the one connection (a table read in key ranges). The
// password comes from DUMPVAKT_PASSWORD. Prints the row count and the bytes received.
#include <mysql.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s HOST PORT USER DATABASE QUERY [QUERY ...]\n", argv[0]);
        return 1;
    }
    const char* password = std::getenv("DUMPVAKT_PASSWORD");
    MYSQL* mysql = mysql_init(nullptr);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql, argv[1], argv[3], password ? password : "", argv[4],
                            static_cast<unsigned>(std::atoi(argv[2])), nullptr, 0)) {
        std::fprintf(stderr, "%s\n", mysql_error(mysql));
        mysql_close(mysql);
        return 1;
    }
    unsigned long long rows = 0, bytes = 0;
    bool failed = false;
    for (int q = 5; q < argc && !failed; ++q) {
        if (mysql_query(mysql, argv[q])) {
            failed = true;
            break;
        }
        MYSQL_RES* result = mysql_use_result(mysql);
        const unsigned columns = mysql_num_fields(result);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            for (unsigned i = 0; i < columns; ++i) bytes += row[i] ? lengths[i] : 0;
            ++rows;
        }
        failed = mysql_errno(mysql) != 0;
        mysql_free_result(result);
    }
    if (failed) std::fprintf(stderr, "%s\n", mysql_error(mysql));
    mysql_close(mysql);
    std::printf("%llu rows, %llu bytes\n", rows, bytes);
    return failed ? 1 : 0;
}
