// Owning handles for Connector/C objects: a MYSQL connection and a MYSQL_RES result. Each frees
// its object exactly once (mysql_close, mysql_free_result), also when an exception unwinds.
#pragma once

#include <memory>

#include <mysql.h>

namespace dumpvakt {

struct MysqlCloser {
    void operator()(MYSQL* mysql) const { mysql_close(mysql); }
};
struct MysqlResultFreer {
    // For a result of mysql_use_result this also reads and drops the rows not yet fetched, which
    // leaves the connection ready for the next statement.
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};

using MysqlHandle = std::unique_ptr<MYSQL, MysqlCloser>;
using MysqlResultHandle = std::unique_ptr<MYSQL_RES, MysqlResultFreer>;

}  // namespace dumpvakt
