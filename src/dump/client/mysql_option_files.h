// The client option files (my.cnf) as the MariaDB clients read them, for a command-line client:
// the client library's usual files (/etc/my.cnf, /etc/mysql/my.cnf with its !include lines,
// ~/.my.cnf) or one named file, optionally one more file after them, and the groups [client],
// [client-server] and [client-mariadb] plus the client's own group. The values are read by
// Connector/C's own reader, so keys, groups, quoting and !include behave as for the peers; the
// connection logic then decides, key by key, whether the command line wins.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dump/client/mysql_connection.h"

namespace dumpvakt {

// Which files are read: --no-defaults, --defaults-file FILE, --defaults-extra-file FILE.
struct OptionFileChoice {
    bool none = false;
    std::string onlyFile;   // when set, only this file (and what it includes)
    std::string extraFile;  // read after the usual files (or after onlyFile)
    std::string group;      // the client's own group, read besides the client groups
};

// What the files said; a value the files do not set is empty.
struct OptionFileValues {
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host;
    std::optional<std::string> socket;
    std::optional<unsigned> port;
    // ssl-ca, ssl-capath, ssl-cert, ssl-key, ssl / ssl-enforce, ssl-verify-server-cert.
    MySqlTlsOptions tls;
};

// Reads the chosen files. A file named on the command line that does not exist or cannot be read
// throws std::runtime_error naming it; the usual files are read only when they are there.
OptionFileValues ReadOptionFiles(const OptionFileChoice& choice);

// The files among those read (the usual or named ones and every file they include) that hold a
// password in a group the client reads while others than their owner and group may read them.
std::vector<std::string> PasswordFilesOthersCanRead(const OptionFileChoice& choice);

}  // namespace dumpvakt
