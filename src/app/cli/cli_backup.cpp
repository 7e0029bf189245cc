// dumpvakt-cli backup: writes one dump file per table, DIR/T.sql, with the program's dump settings
// (complete inserts on), over one connection. A table that fails is reported with the server's
// message and leaves no file behind; the other tables are still written.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"
#include "database/client/mysql_connection.h"
#include "dump/my_dump.h"
#include "dump/name_quoting.h"

namespace dumpvakt::cli {

namespace {

const char* kBackupUsage =
    "Usage: dumpvakt-cli backup --user USER --database DB [--host HOST] [--port PORT]\n"
    "                           [--table TABLE]... --dir DIR [--compress]\n"
    "Writes DIR/TABLE.sql for each table (every table and view of the database when no --table\n"
    "is given), creating DIR when it is missing. A \"/\" in a table name is written \"@002f\" in the\n"
    "file name. Exit status: 0 every table written; 1 usage error, connection or login failed,\n"
    "unknown database; 2 some table failed.\n"
    "Options:\n"
    "  --table TABLE      a table or view to write; may be repeated\n"
    "  --dir DIR          the folder for the files (required)\n";

// The file name for a table: the name itself, with "/" written "@002f" so no name leaves DIR.
std::string FileNameFor(const std::string& table) {
    std::string name;
    for (char c : table) {
        if (c == '/') name += "@002f";
        else name += c;
    }
    return name + ".sql";
}

// The table as one identifier for the dump's table list: plain when it needs no quotes, otherwise
// in backticks (so a dot or a quote in the name stays part of it).
std::string ListedName(const std::string& table) {
    if (!NameNeedsQuoting(table) && !IsQuotedName(table)) return table;
    std::string quoted = "`";
    for (char c : table) {
        if (c == '`') quoted += '`';
        quoted += c;
    }
    return quoted + "`";
}

int Fail(const std::string& message) {
    std::cerr << "dumpvakt-cli backup: " << message << "\n";
    return kExitFailure;
}

}  // namespace

int RunBackupCommand(const std::vector<std::string>& args) {
    std::vector<OptionSpec> specs = ConnectionOptionSpecs();
    specs.push_back({"table", true, true});
    specs.push_back({"dir"});
    ConnectionArguments connectionArguments;
    std::vector<std::string> tables;
    std::string dir;
    try {
        const ParsedOptions options = ParseOptions(args, specs);
        if (options.Has("help")) {
            std::cout << kBackupUsage << ConnectionOptionsHelp();
            return kExitSuccess;
        }
        if (!options.Positional().empty()) throw UsageError("unexpected argument \"" + options.Positional()[0] + "\"");
        connectionArguments = ConnectionArgumentsFrom(options);
        tables = options.Values("table");
        for (const std::string& t : tables)
            if (t.empty()) throw UsageError("--table must not be empty");
        dir = options.Value("dir");
        if (dir.empty()) throw UsageError("--dir is required");
    } catch (const UsageError& e) {
        std::cerr << "dumpvakt-cli backup: " << e.what() << "\n" << kBackupUsage;
        return kExitFailure;
    }

    std::string password;
    try {
        password = ReadPassword();
    } catch (const UsageError& e) {
        return Fail(e.what());
    }

    MySqlConnection connection(ToConnectionOptions(connectionArguments, std::move(password)));
    try {
        connection.Connect();
        if (tables.empty()) tables = connection.TableNames();
    } catch (const DatabaseError& e) {
        return Fail(ConnectFailureText(connectionArguments, e));
    }

    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return Fail("cannot create the folder " + dir + ": " + error.message());
    if (dir.back() != '/') dir += '/';

    TMyDump dump;
    dump.Options.CompleteInsert = true;
    dump.SetConnection(&connection);
    int failed = 0;
    for (const std::string& table : tables) {
        const std::string file = dir + FileNameFor(table);
        dump.TableNames.Clear();
        dump.TableNames.Add(ListedName(table));
        try {
            dump.BackupToFile(file);
            std::cerr << "backup " << table << " -> " << file << "\n";
        } catch (const std::exception& e) {
            ++failed;
            std::cerr << "backup " << table << " FAILED: " << e.what() << "\n";
        }
    }
    if (failed) {
        std::cerr << "dumpvakt-cli backup: " << failed << " of " << tables.size() << " tables failed\n";
        return kExitPartial;
    }
    return kExitSuccess;
}

}  // namespace dumpvakt::cli
