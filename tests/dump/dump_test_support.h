// Helpers for the dump engine's integration tests: fixture files, running a script through the
// `mariadb` command-line client (the peer that restores our files), and a table's fingerprint
// (CHECKSUM TABLE and every row in primary-key or full-column order) for round-trip comparisons.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../database/scratch_database.h"
#include "dump/restore/parallel_restore.h"
#include "dump/sql/script_source.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt::testing {

inline std::string FixturePath(const std::string& name) {
    const char* root = std::getenv("DUMPVAKT_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/dump/fixtures/" + name;
}

inline std::string ReadFixture(const std::string& name) { return TempDir::ReadFile(FixturePath(name)); }

inline void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// LF line ends to CR LF (the text must hold no CR).
inline std::string WithCrLf(std::string text) {
    ReplaceAll(text, "\n", "\r\n");
    return text;
}

struct ClientRun {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// Runs `scriptFile` with the mariadb client against `database`, the password passed in an option
// file so it never shows in a process list; `clientOptions` are put after the client's own.
inline ClientRun RunMariadbClient(const TestServer& server, const std::string& database, const std::string& scriptFile,
                                  const std::string& clientOptions = "") {
    TempDir dir;
    auto options = dir.WriteFile("client.cnf", "[client]\nhost=" + server.host + "\nport=" + std::to_string(server.port) +
                                                   "\nuser=" + server.user + "\npassword=" + server.password + "\n");
    const auto outputFile = dir.path() / "output.txt";
    const std::string command = "mariadb --defaults-extra-file='" + options.string() + "' --batch " + clientOptions + " '" + database +
                                "' < '" + scriptFile + "' > '" + outputFile.string() + "' 2>&1";
    ClientRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = TempDir::ReadFile(outputFile);
    return run;
}

// Every row of a table in a fixed order, each value length-prefixed (NULL marked apart), and the
// server's CHECKSUM TABLE.
struct TableFingerprint {
    std::string checksum;
    std::vector<std::string> rows;
    bool operator==(const TableFingerprint&) const = default;
};

inline TableFingerprint FingerprintTable(MySqlConnection& connection, const std::string& table) {
    const std::string quoted = QuoteIdentifier(table);
    TableFingerprint fingerprint;
    {
        auto checksum = connection.OpenQuery("CHECKSUM TABLE " + quoted, false);
        if (checksum->Next()) fingerprint.checksum = std::string(checksum->Value(1));
    }
    // Order by every column (invisible ones included) so the order does not depend on the engine.
    // FLOAT columns are read as DOUBLE: the server's text of a FLOAT hides all but 6 digits.
    std::string columns;
    {
        auto facts = connection.OpenQuery("SHOW COLUMNS FROM " + quoted, false);
        while (facts->Next()) {
            std::string column = QuoteIdentifier(std::string(facts->Value(0)));
            if (facts->Value(1).substr(0, 5) == "float") column += "+0e0";
            columns += (columns.empty() ? "" : ", ") + column;
        }
    }
    auto rows = connection.OpenQuery("SELECT " + columns + " FROM " + quoted + " ORDER BY " + columns, true);
    while (rows->Next()) {
        std::string row;
        for (std::size_t i = 0; i < rows->Columns().size(); ++i) {
            if (rows->IsNull(i)) {
                row += "N;";
                continue;
            }
            const auto value = rows->Value(i);
            row += std::to_string(value.size()) + ":" + std::string(value) + ";";
        }
        fingerprint.rows.push_back(std::move(row));
    }
    return fingerprint;
}

// Restores `files` in order over `jobs` extra connections; the statements spread over them.
inline std::uint64_t RestoreInParallel(const TestServer& server, MySqlConnection& lead, const std::string& database,
                                       const std::vector<std::string>& files, int jobs) {
    const MySqlConnectionOptions options = ConnectionOptionsFor(server, database);
    ParallelRestore restore(
        lead,
        [options]() -> std::unique_ptr<DumpConnection> {
            auto c = std::make_unique<MySqlConnection>(options);
            c->Connect();
            return c;
        },
        jobs);
    std::vector<std::string> failures;
    restore.OnError = [&](const std::exception& e, const std::string& sql, TErrorAction& action) {
        failures.push_back(sql.substr(0, 200) + " => " + e.what());
        action = eaContinue;
    };
    for (const std::string& file : files) {
        FileScriptSource source(file);
        EXPECT_TRUE(restore.RestoreFromSource(source)) << file;
    }
    EXPECT_EQ(failures, std::vector<std::string>{});
    return restore.StatementsSpread();
}

}  // namespace dumpvakt::testing
