#include "dump/client/mysql_option_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "dump/client/mysql_handles.h"

namespace dumpvakt {

namespace {

constexpr int kMaxIncludeDepth = 10;

std::string GroupOf(const OptionFileChoice& choice) { return choice.group.empty() ? "client" : choice.group; }

// The usual files, in the order the client library reads them.
std::vector<std::string> UsualFiles() {
    std::vector<std::string> files = {"/etc/my.cnf", "/etc/mysql/my.cnf"};
    const char* home = std::getenv("MARIADB_HOME");
    if (!home) home = std::getenv("MYSQL_HOME");
    if (home && *home) files.push_back(std::string(home) + "/my.cnf");
    if (const char* user = std::getenv("HOME"); user && *user) files.push_back(std::string(user) + "/.my.cnf");
    return files;
}

// The top-level files of the choice, in reading order.
std::vector<std::string> ChosenFiles(const OptionFileChoice& choice) {
    if (choice.none) return {};
    std::vector<std::string> files = choice.onlyFile.empty() ? UsualFiles() : std::vector<std::string>{choice.onlyFile};
    if (!choice.extraFile.empty()) files.push_back(choice.extraFile);
    return files;
}

void RequireReadable(const std::string& file) {
    if (!file.empty() && access(file.c_str(), R_OK) != 0)
        throw std::runtime_error("cannot read the option file " + file);
}

// Lets Connector/C read `file` (its usual files when empty) into `probe`. The library reads option
// files only at the start of a connect; the probe asks for a protocol this system does not have,
// so that connect ends right after the files are read, before any socket is opened. Should a file
// choose TCP itself, the probe's port 1 is refused at once. CLIENT_REMEMBER_OPTIONS keeps what was
// read after the failed connect.
void ReadInto(MYSQL* probe, const std::string& file, const std::string& group) {
    if (!file.empty()) mysql_optionsv(probe, MYSQL_READ_DEFAULT_FILE, file.c_str());
    mysql_optionsv(probe, MYSQL_READ_DEFAULT_GROUP, group.c_str());
    const unsigned int pipe = MYSQL_PROTOCOL_PIPE;
    mysql_optionsv(probe, MYSQL_OPT_PROTOCOL, &pipe);
    const unsigned int timeout = 1;
    mysql_optionsv(probe, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_real_connect(probe, "localhost", nullptr, nullptr, nullptr, 1, "/nonexistent/dumpvakt-probe.sock",
                       CLIENT_REMEMBER_OPTIONS);
}

std::optional<std::string> Text(const char* value) {
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// What a file says itself, besides the values the library reads: whether it holds a password,
// and the switches "ssl" and "ssl-verify-server-cert" written without a value (or "ssl=1"),
// which the client library's reader passes over although the peers take them.
struct FileFacts {
    bool password = false;
    bool ssl = false;
    bool verifyServerCert = false;
};

// Calls `each` for `file` and for every file it includes (!include, !includedir), depth first.
void ScanFile(const std::string& file, const std::string& group, int depth,
              const std::function<void(const std::string&, const FileFacts&)>& each) {
    std::ifstream in(file);
    if (!in || depth > kMaxIncludeDepth) return;
    FileFacts facts;
    bool inGroup = false;
    std::vector<std::string> included;
    std::string line;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::string name = Trimmed(line.substr(1, line.find(']') - 1));
            inGroup = name == "client" || name == "client-server" || name == "client-mariadb" || name == group;
            continue;
        }
        if (line.starts_with("!includedir")) {
            const std::string dir = Trimmed(line.substr(11));
            std::error_code error;
            std::vector<std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(dir, error))
                if (entry.path().extension() == ".cnf") files.push_back(entry.path().string());
            std::sort(files.begin(), files.end());
            included.insert(included.end(), files.begin(), files.end());
            continue;
        }
        if (line.starts_with("!include")) {
            included.push_back(Trimmed(line.substr(8)));
            continue;
        }
        if (!inGroup) continue;
        const std::size_t equals = line.find('=');
        std::string key = Trimmed(line.substr(0, equals));
        std::replace(key.begin(), key.end(), '_', '-');
        const std::string value = equals == std::string::npos ? "" : Trimmed(line.substr(equals + 1));
        if (key == "password" && equals != std::string::npos) facts.password = true;
        if (key == "ssl" && value != "0") facts.ssl = true;
        if (key == "ssl-verify-server-cert" && equals == std::string::npos) facts.verifyServerCert = true;
    }
    each(file, facts);
    for (const std::string& name : included) ScanFile(name, group, depth + 1, each);
}

}  // namespace

OptionFileValues ReadOptionFiles(const OptionFileChoice& choice) {
    OptionFileValues values;
    if (choice.none) return values;
    RequireReadable(choice.onlyFile);
    RequireReadable(choice.extraFile);
    MysqlHandle probe(mysql_init(nullptr));
    if (!probe) throw std::runtime_error("out of memory for the option files");
    const std::string group = GroupOf(choice);
    ReadInto(probe.get(), choice.onlyFile, group);
    // The extra file is read into the same handle, so its values replace the earlier ones just as
    // a later file's do.
    if (!choice.extraFile.empty()) ReadInto(probe.get(), choice.extraFile, group);

    const st_mysql_options& read = probe->options;
    values.user = Text(read.user);
    values.password = Text(read.password);
    values.host = Text(read.host);
    values.socket = Text(read.unix_socket);
    if (read.port != 0) values.port = read.port;
    values.tls.ca = read.ssl_ca ? read.ssl_ca : "";
    values.tls.capath = read.ssl_capath ? read.ssl_capath : "";
    values.tls.cert = read.ssl_cert ? read.ssl_cert : "";
    values.tls.key = read.ssl_key ? read.ssl_key : "";
    my_bool flag = 0;
    values.tls.enabled = read.use_ssl != 0 ||
                         (mysql_get_optionv(probe.get(), MYSQL_OPT_SSL_ENFORCE, &flag) == 0 && flag);
    flag = 0;
    values.tls.verifyServerCert =
        mysql_get_optionv(probe.get(), MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &flag) == 0 && flag;
    for (const std::string& file : ChosenFiles(choice))
        ScanFile(file, group, 0, [&values](const std::string&, const FileFacts& facts) {
            values.tls.enabled = values.tls.enabled || facts.ssl;
            values.tls.verifyServerCert = values.tls.verifyServerCert || facts.verifyServerCert;
        });
    return values;
}

std::vector<std::string> PasswordFilesOthersCanRead(const OptionFileChoice& choice) {
    std::vector<std::string> exposed;
    for (const std::string& file : ChosenFiles(choice))
        ScanFile(file, GroupOf(choice), 0, [&exposed](const std::string& name, const FileFacts& facts) {
            struct stat st {};
            if (facts.password && stat(name.c_str(), &st) == 0 && (st.st_mode & S_IROTH) != 0)
                exposed.push_back(name);
        });
    return exposed;
}

}  // namespace dumpvakt
