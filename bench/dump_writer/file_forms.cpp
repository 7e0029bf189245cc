// The dump writer on one table in each of its file forms, for the side-by-side benchmark
// (files_bench.sh): the same TMyDump settings as dumpvakt-cli backup (complete inserts, triggers),
// one table, one file, and nothing else of a backup run (no snapshot, no manifest).
//   plain   the file alone, no checksum (the writer before the manifest)
//   sha256  the file and its SHA-256 while written (today's plain backup file)
//   zstd    the file as a zstd stream, its SHA-256 while written (backup --zstd)
// Usage: dv_dump_file_forms MODE HOST PORT USER DATABASE TABLE FILE; the password comes from
// DUMPVAKT_PASSWORD. Prints the file's size and, with a checksum, its SHA-256.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "dump/client/mysql_connection.h"
#include "dump/writer/my_dump.h"
#include "integrity/table_file.h"

int main(int argc, char** argv) {
    using namespace dumpvakt;
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s plain|sha256|zstd HOST PORT USER DATABASE TABLE FILE\n", argv[0]);
        return 1;
    }
    const std::string mode = argv[1];
    MySqlConnectionOptions options;
    options.host = argv[2];
    options.port = static_cast<unsigned>(std::atoi(argv[3]));
    options.user = argv[4];
    const char* password = std::getenv("DUMPVAKT_PASSWORD");
    options.password = password ? password : "";
    options.database = argv[5];
    options.tcp = true;
    try {
        MySqlConnection connection(options);
        connection.Connect();
        TMyDump dump;
        dump.Options.CompleteInsert = true;
        dump.Objects.Include(doTriggers);
        dump.SetConnection(&connection);
        dump.TableNames.Add(argv[6]);
        const std::string file = argv[7];
        if (mode == "plain") {
            dump.BackupToFile(file);
            std::printf("%s\n", file.c_str());
        } else if (mode == "sha256" || mode == "zstd") {
            const WrittenTableFile written =
                WriteTableFile(dump, file, mode == "zstd" ? TableFileForm::Zstd : TableFileForm::Plain);
            std::printf("%s %llu bytes, sha256 %s\n", file.c_str(), static_cast<unsigned long long>(written.bytes),
                        written.sha256.c_str());
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
