#include "dump/restore/wire_table_facts.h"


namespace dumpvakt {

namespace {

// A character set or collation name as the server gives it: letters, digits and "_" only.
bool PlainName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// A name as a constant the server reads the same under any SQL mode and character set: its bytes
// in hexadecimal, read as utf8mb4 (the only client character set binary is used under).
std::string NameConstant(std::string_view name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string constant = "CONVERT(X'";
    for (const char c : name) {
        constant += kDigits[static_cast<unsigned char>(c) >> 4];
        constant += kDigits[static_cast<unsigned char>(c) & 0x0F];
    }
    return constant + "' USING utf8mb4)";
}

}  // namespace

WireTableFacts ReadWireTableFacts(DumpConnection& connection, const RowsInsertTarget& target) {
    const std::string schema = target.database.empty() ? std::string("DATABASE()") : NameConstant(target.database);
    const std::string table = NameConstant(target.table);
    auto row = connection.OpenQuery(
        "SELECT @@SESSION.character_set_client, @@SESSION.character_set_connection, @@SESSION.collation_connection, "
        "(SELECT COUNT(*) FROM information_schema.TABLES t JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
        "WHERE t.TABLE_SCHEMA = " + schema + " AND t.TABLE_NAME = " + table + " AND e.TRANSACTIONS = 'YES'), "
        "(SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = " + schema +
        " AND EVENT_OBJECT_TABLE = " + table + "), "
        "(SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " + schema + " AND TABLE_NAME = " + table +
        " AND CHARACTER_SET_NAME IS NOT NULL AND CHARACTER_SET_NAME NOT IN ('utf8mb4', 'utf8mb3', 'utf8', 'ascii', 'binary'))",
        false);
    WireTableFacts facts;
    if (!row->Next()) return facts;
    for (std::size_t i = 0; i < 6; ++i)
        if (row->IsNull(i)) return facts;
    facts.join = row->Value(3) == "1" && row->Value(4) == "0";
    const std::string_view client = row->Value(0), characterSet = row->Value(1), collation = row->Value(2);
    if (PlainName(client) && PlainName(collation))
        facts.restore = "SET character_set_client=" + std::string(client) + ", collation_connection=" + std::string(collation);
    facts.binary = facts.join && !facts.restore.empty() && client == "utf8mb4" && characterSet == "utf8mb4" &&
                   row->Value(5) == "0";
    return facts;
}

}  // namespace dumpvakt
