/*
 * Sends single statements over a borrowed connection, switching automatic commit on once when
 * made; Execute passes the current text as UTF-8 bytes.
 */
#include "database/sql_command.h"

#include "dump/client/mysql_connection.h"

namespace dumpvakt {

SqlCommand::SqlCommand(MySqlConnection& connection) : connection_(connection) {
    connection_.Execute("SET autocommit=1");
}

void SqlCommand::Execute() {
    const QByteArray sql = sql_.toUtf8();
    connection_.Execute(std::string_view(sql.constData(), static_cast<std::size_t>(sql.size())));
}

}  // namespace dumpvakt
