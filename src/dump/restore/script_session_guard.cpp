#include "dump/restore/script_session_guard.h"

#include <algorithm>

namespace dumpvakt {

namespace {

struct SessionSetting {
    const char* name;
    bool number;  // 0/1 switches are written as numbers, the rest as quoted text
};

constexpr SessionSetting kSettings[] = {
    {"character_set_client", false}, {"character_set_results", false}, {"collation_connection", false},
    {"sql_mode", false},             {"foreign_key_checks", true},     {"unique_checks", true},
    {"time_zone", false},            {"autocommit", true},
};

// A value as SQL: NULL, a plain number, or text in single quotes (quotes doubled, which reads the
// same whether or not the session takes backslashes as escapes). Empty when the value cannot be
// written safely either way (it holds a backslash): that setting is then left as the script left it.
std::string Literal(const ResultCursor& row, std::size_t column, bool number) {
    if (row.IsNull(column)) return "NULL";
    const std::string_view value = row.Value(column);
    if (number) {
        if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::string();
        return std::string(value);
    }
    if (value.find('\\') != std::string_view::npos) return std::string();
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

}  // namespace

ScriptSessionGuard::ScriptSessionGuard(DumpConnection& connection) : connection_(connection) {
    std::string select = "SELECT ";
    for (const SessionSetting& s : kSettings) {
        if (select.size() > 7) select += ", ";
        select += std::string("@@SESSION.") + s.name;
    }
    auto row = connection_.OpenQuery(select, false);
    if (!row->Next()) return;
    std::string assignments;
    for (std::size_t i = 0; i < std::size(kSettings); ++i) {
        const std::string value = Literal(*row, i, kSettings[i].number);
        if (value.empty()) continue;
        assignments += (assignments.empty() ? "" : ", ") + std::string(kSettings[i].name) + "=" + value;
    }
    if (!assignments.empty()) restore_ = "SET SESSION " + assignments;
}

ScriptSessionGuard::~ScriptSessionGuard() { Finish(); }

void ScriptSessionGuard::Finish() noexcept {
    if (finished_) return;
    finished_ = true;
    // ROLLBACK comes before the settings: turning autocommit back on would commit what the
    // script left open.
    for (const std::string& sql : {std::string("ROLLBACK"), std::string("UNLOCK TABLES"), restore_}) {
        if (sql.empty() || !connection_.IsConnected()) continue;
        try {
            connection_.Execute(sql);
        } catch (const DatabaseError& e) {
            if (IsConnectionLost(e.errorNumber())) return;
        } catch (const std::exception&) {
        }
    }
}

}  // namespace dumpvakt
