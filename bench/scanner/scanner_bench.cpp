// Throughput of the statement scanner over a dump file in memory, in the shape the dump writer
// produces (multi-row INSERT statements of about 16 KB with numbers, quoted text with escapes,
// dates and NULLs), and over a peer's file with long single-line INSERT statements.
//
//   build-runner/bench/scanner/dv_bench_scanner
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "dump/sql/statement_scanner.h"

namespace {

using dumpvakt::MemoryScriptSource;
using dumpvakt::ScannedStatement;
using dumpvakt::TMyScriptProcessor;

std::string Row(unsigned i) {
    char row[256];
    std::snprintf(row, sizeof row,
                  " (%u,'Kunde %u AS','Storgata %u\\'s gard; 5020 Bergen',%u.%02u,'2024-01-%02u 10:%02u:00',%s,%u)",
                  i, i * 7919 % 100000, i % 300, i * 31 % 10000, i % 100, i % 28 + 1, i % 60,
                  (i % 5 == 0) ? "NULL" : "'merknad med \\\"sitat\\\"'", i % 2);
    return row;
}

// A file as the dump writer writes it: statements closed near 16 KB, CR LF line ends.
std::string WriterFile(std::size_t bytes) {
    std::string s =
        "-- Dumpvakt version: 11.46/64\r\n-- Database: bench\r\n\r\n"
        "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;\r\n"
        "DROP TABLE IF EXISTS kunde;\r\nCREATE TABLE `kunde` (\r\n  `id` int(11) NOT NULL\r\n);\r\n"
        "LOCK TABLES kunde WRITE;\r\n";
    const std::string prefix = "INSERT INTO kunde(id, namn, adresse, saldo, oppretta, merknad, aktiv) VALUES";
    unsigned i = 0;
    while (s.size() < bytes) {
        s += prefix + "\r\n";
        std::size_t size = prefix.size() + 2;
        for (;;) {
            std::string r = Row(++i);
            size += r.size() + 2;
            bool last = size > 16384 - 2 * r.size();
            s += r + (last ? ";\r\n" : ",\r\n");
            if (last) break;
        }
    }
    s += "UNLOCK TABLES;\r\n";
    return s;
}

// A file as mariadb-dump writes it: one long line per INSERT statement.
std::string PeerFile(std::size_t bytes) {
    std::string s = "/*!999999\\- enable the sandbox mode */ \n/*!40101 SET NAMES utf8mb4 */;\n";
    unsigned i = 0;
    while (s.size() < bytes) {
        s += "INSERT INTO `kunde` VALUES ";
        for (int n = 0; n < 400; ++n) s += Row(++i) + (n == 399 ? ";\n" : ",");
    }
    return s;
}

void ScanAll(benchmark::State& state, const std::string& file) {
    std::size_t statements = 0;
    for (auto _ : state) {
        MemoryScriptSource source(file);
        TMyScriptProcessor scanner(source);
        ScannedStatement s;
        statements = 0;
        while (scanner.NextStatement(s)) {
            benchmark::DoNotOptimize(s.text.data());
            ++statements;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["statements"] = static_cast<double>(statements);
}

void BM_ScanWriterFile(benchmark::State& state) {
    static const std::string file = WriterFile(64u << 20);
    ScanAll(state, file);
}

void BM_ScanPeerFile(benchmark::State& state) {
    static const std::string file = PeerFile(64u << 20);
    ScanAll(state, file);
}

BENCHMARK(BM_ScanWriterFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanPeerFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
