/*
 * Answers, in a script's order, whether each rows INSERT may leave the script's connection.
 * MaySpread checks the order flag, reads the target table, asks SessionAllows and then the table's
 * AUTO_INCREMENT column, each cached; Ran must follow every statement the script's connection
 * runs, since it sets the order flag and drops the caches that statement may have made stale.
 */
#include "dump/restore/row_spread_rule.h"

#include "dump/writer/connection_queries.h"
#include "dump/restore/my_script.h"
#include "dump/sql/statement_class.h"
#include "dump/core/name_quoting.h"

namespace dumpvakt {

bool RowSpreadRule::MaySpread(std::string_view sql) {
    if (orderMatters_ || !IsInsertStatement(sql)) return false;
    RowsInsertTarget target;
    if (!ReadRowsInsertTarget(sql, target)) return false;
    if (!SessionAllows()) return false;
    const AutoIncrement& generated = AutoIncrementOf(target.database, target.table);
    // No AUTO_INCREMENT column, so no row can depend on another's generated value.
    if (generated.column.empty()) return true;
    std::size_t index = generated.position;
    // With a column list the index comes from the list by name: for (a, id, b) with id generated,
    // index is 1.
    if (target.columnList) {
        index = target.columns.size();
        for (std::size_t i = 0; i < target.columns.size(); ++i)
            if (EqualsIgnoringAsciiCase(target.columns[i], generated.column)) index = i;
        if (index == target.columns.size()) return false;  // left to the server
    }
    return RowsGiveOwnValue(sql, index);
}

void RowSpreadRule::Ran(std::string_view sql) {
    if (MakesRowOrderMatter(sql)) orderMatters_ = true;
    if (IsInsertStatement(sql)) return;
    // Anything else may have changed the session (a SET, a procedure) or a definition.
    stateKnown_ = false;
    // A SET changes no definition, so the cached columns stay.
    if (!IsSetStatement(sql)) autoIncrement_.clear();
}

bool RowSpreadRule::SessionAllows() {
    if (stateKnown_) return stateAllows_;
    // Committing the group first keeps its own transaction from counting as the script's.
    script_.EndGroup();
    auto row = own_.OpenQuery("SELECT @@SESSION.autocommit, @@SESSION.foreign_key_checks", false);
    // A missing row or a NULL counts as not allowed.
    const bool settings = row->Next() && !row->IsNull(0) && !row->IsNull(1) && row->Value(0) == "1" && row->Value(1) == "0";
    row.reset();
    std::optional<bool> inTransaction = own_.InTransaction();
    // Any answer other than "0" counts as inside a transaction.
    if (!inTransaction) inTransaction = FirstValueOf(own_, "SELECT @@in_transaction") != "0";
    stateAllows_ = settings && !*inTransaction;
    stateKnown_ = true;
    return stateAllows_;
}

const RowSpreadRule::AutoIncrement& RowSpreadRule::AutoIncrementOf(const std::string& database, const std::string& table) {
    // The NUL keeps "ab"+"c" apart from "a"+"bc".
    const std::string key = database + '\0' + table;
    if (auto found = autoIncrement_.find(key); found != autoIncrement_.end()) return found->second;
    AutoIncrement generated;
    auto row = own_.OpenQuery("SELECT COLUMN_NAME, ORDINAL_POSITION FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
                                  (database.empty() ? std::string("DATABASE()") : SqlStringFor(own_, database)) +
                                  " AND TABLE_NAME = " + SqlStringFor(own_, table) +
                                  " AND EXTRA LIKE '%auto_increment%'",
                              false);
    if (row->Next()) {
        generated.column = std::string(row->Value(0));
        // ORDINAL_POSITION counts from 1: position 2 gives index 1.
        generated.position = static_cast<std::size_t>(std::stoul(std::string(row->Value(1)))) - 1;
    }
    return autoIncrement_.emplace(key, std::move(generated)).first->second;
}

}  // namespace dumpvakt
