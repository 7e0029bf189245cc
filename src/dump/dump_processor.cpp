/*
 * Writes an SQL dump through a DumpOutput using one DumpConnection. Backup stores the connection
 * and output for the run, switches the session to the file's time zone, writes the opening
 * settings, then the sections owner_.Objects asks for (database, users, routines, tables and views
 * with their rows and triggers, a separate trigger section), and finally the closing settings and
 * the last line. All the other members use connection_ and output_, so they only work while Backup
 * runs. viewsByDatabase_ caches view names per database for the run, and triggerFreeTable_ lets a
 * one-table dump skip its trigger query; RunEnd and ZoneBack put the connection's state back on
 * every exit.
 */
#include "dump/dump_processor.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <ctime>
#include <optional>

#include "dump/connection_queries.h"
#include "dump/definition_lines.h"
#include "dump/dump_header.h"
#include "dump/insert_statement_writer.h"
#include "dump/my_dump.h"
#include "dump/name_quoting.h"
#include "dump/row_text_formatter.h"
#include "dump/value_formatting.h"

namespace dumpvakt {

namespace {

// Sizes are compared first, so names of different length are rejected without building lower-cased
// copies.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

// A name enclosed in backticks whatever it holds, an inner backtick doubled.
std::string Backticked(std::string_view name) { return QuoteServerName(name, true); }
// Always encloses the name in backticks, whatever QuoteNames says, doubling any inner backtick:
// a`b becomes `a``b`.
std::string BacktickedPlain(std::string_view name) {
    std::string quoted = "`";
    for (char c : name) {
        if (c == '`') quoted += '`';
        quoted += c;
    }
    return quoted + "`";
}

// Searches linearly and ignores case. A missing column throws DumpError, so a changed server
// answer fails the dump instead of reading the wrong column.
std::size_t ColumnIndex(const std::vector<ColumnInfo>& columns, std::string_view name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (EqualIgnoringCase(columns[i].name, name)) return i;
    throw DumpError("the server's answer has no column " + std::string(name));
}

// The from_chars result is ignored. An empty or non-numeric text, or one that overflows, leaves 0,
// and "12abc" gives 12; 0 only turns the progress percentages into the fixed 99 in WriteRows.
unsigned long long ParseCount(std::string_view text) {
    unsigned long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Characters of UTF-8 text: every byte that does not continue a sequence.
std::size_t Utf8Length(std::string_view text) {
    // Counts only bytes that are not of the form 10xxxxxx, so the two-byte "é" counts as one
    // character.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// Only an exact "utf8" (case ignored) selects UTF-8; "utf8mb4" and every other set fall to the
// server's own bytes, and unicode mode overrides both.
DumpEncoding TCustomMyDumpProcessor::Encoding(DumpConnection& connection) const {
    if (connection.UnicodeMode()) return DumpEncoding::kUtf16Le;
    if (AsciiLower(connection.CharacterSet()) == "utf8") return DumpEncoding::kUtf8;
    return DumpEncoding::kServerBytes;
}

void TCustomMyDumpProcessor::Backup(DumpConnection& connection, DumpOutput& output, std::string_view query) {
    connection_ = &connection;
    output_ = &output;
    rowsWritten_ = 0;
    // In unicode mode the file declares utf8 whatever the connection's set is. An empty set leaves
    // the SET NAMES block out of both the opening and closing settings.
    characterSet_ = connection.UnicodeMode() ? "utf8" : AsciiLower(connection.CharacterSet());
    currentDatabase_ = connection.CurrentDatabase();
    viewsByDatabase_.clear();
    triggerFreeTable_.clear();
    // Whatever happens, the run's state goes at the end.
    struct RunEnd {
        // Runs on return and on exception alike; triggerFreeTable_ and rowsWritten_ are not
        // cleared here and keep their values after the run.
        TCustomMyDumpProcessor& p;
        ~RunEnd() {
            p.viewsByDatabase_.clear();
            p.connection_ = nullptr;
            p.output_ = nullptr;
        }
    } runEnd{*this};

    // TIMESTAMP values are read in UTC, the zone the file sets for the session that runs it; the
    // session's own zone comes back at the end.
    // One round trip: the zone and, for a one-table file, whether the table has triggers at all.
    std::string probe = "SELECT @@SESSION.time_zone";
    // Holds database, a NUL byte and the table, so WriteTableTriggers can compare both parts with
    // one string comparison. It stays empty for query dumps, for dumps of more than one table and
    // when triggers are not written with their tables.
    std::string triggerProbe;
    if (query.empty() && TriggersGoWithTables() && owner_.TableNames.Count() == 1) {
        // The listed name is quoted and then split; an empty database part means the connection's
        // current database.
        auto [databasePart, objectPart] = SplitQualifiedName(QuoteQualifiedName(owner_.TableNames.Names()[0]));
        triggerProbe = (databasePart.empty() ? currentDatabase_ : UnquoteName(databasePart)) + '\0' + UnquoteName(objectPart);
        probe += ", (SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = " +
                 SqlString(triggerProbe.substr(0, triggerProbe.find('\0'))) + " AND EVENT_OBJECT_TABLE = " +
                 SqlString(triggerProbe.substr(triggerProbe.find('\0') + 1)) + ")";
    }
    std::string zone;
    {
        // The cursor lives in its own block so it is closed before the SET time_zone statement
        // below runs.
        auto cursor = connection.OpenQuery(probe, false);
        if (cursor->Next()) {
            // A NULL zone becomes an empty string.
            zone = cursor->IsNull(0) ? std::string() : std::string(cursor->Value(0));
            // A count of "0" marks the table as having no triggers; any other answer leaves the
            // marker empty and the triggers are queried normally.
            if (!triggerProbe.empty() && cursor->Value(1) == "0") triggerFreeTable_ = triggerProbe;
        }
    }
    // When the session already uses the file's zone, no SET is sent and nothing has to be put
    // back.
    const bool setZone = zone != kFileTimeZone;
    if (setZone) connection.Execute(std::string("SET time_zone = '") + kFileTimeZone + "'");
    // Restores the session zone. Now() is called on success and lets a failure fail the dump; the
    // destructor runs only on an earlier exit and swallows errors, so the exception already in
    // flight is the one the caller sees.
    struct ZoneBack {
        DumpConnection& connection;
        std::string sql;
        bool active;
        // At the end of a dump that went well: a zone that does not come back fails the dump, or
        // whatever the session reads next is read in UTC.
        void Now() {
            if (!active) return;
            active = false;
            connection.Execute(sql);
        }
        ~ZoneBack() {
            if (!active) return;
            try {
                connection.Execute(sql);
            } catch (...) {
                // The connection is gone; a new one starts in the server's zone anyway.
            }
        }
    } zoneBack{connection, "SET time_zone = " + SqlString(zone), setZone};

    const TMyDumpObjects& objects = owner_.Objects;
    if (owner_.Options.GenerateHeader) WriteHeader();
    WriteOpeningSettings();
    // A query dump writes the opening and closing settings but none of the object sections.
    if (!query.empty()) {
        // A query dump: one object, named after the table the query reads.
        std::string table;
        {
            // The query is opened here only to read its result columns: the first column with an
            // underlying table names the dump's object, and a query of computed columns alone
            // leaves the name empty. The query runs again later for the count and the rows.
            auto probe = connection.OpenQuery(query, true);
            for (const ColumnInfo& c : probe->Columns())
                if (!c.orgTable.empty()) {
                    table = c.orgTable;
                    break;
                }
        }
        WriteObject(table.empty() ? std::string() : QuoteServerName(table, owner_.Options.QuoteNames), 0, 1, false, query);
    } else {
        // The order fixes the order of a restore: database, accounts, routines, tables and their
        // rows, views, then standalone triggers.
        if (objects.Has(doDatabase)) WriteDatabaseSection();
        if (objects.Has(doUsers)) WriteUserSection();
        if (objects.Has(doStoredProcs)) WriteStoredProcSection();
        if (WritesTableSection()) WriteTablesAndViews();
        if (objects.Has(doTriggers) && !TriggersGoWithTables()) WriteTriggerSection();
    }
    WriteClosingSettings();
    // Runs after the file's last line is written, so a failure here still fails the dump.
    zoneBack.Now();
}

// True when triggers are wanted, none are named one by one, and tables or rows are written; each
// table's triggers are then written right after that table by WriteTableTriggers instead of in a
// section of their own.
bool TCustomMyDumpProcessor::TriggersGoWithTables() const {
    const TMyDumpObjects& o = owner_.Objects;
    return o.Has(doTriggers) && owner_.TriggerNames.Empty() && (o.Has(doTables) || o.Has(doData));
}

bool TCustomMyDumpProcessor::WritesTableSection() const {
    const TMyDumpObjects& o = owner_.Objects;
    return o.Has(doTables) || o.Has(doData) || o.Has(doViews);
}

// localtime_r is POSIX; the host and database pass through CommentText before they enter comment
// lines.
void TCustomMyDumpProcessor::WriteHeader() {
    DumpHeaderFacts facts;
    facts.serverVersion = connection_->ServerVersion();
    facts.clientVersion = connection_->ClientVersion();
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &facts.scriptDate);
    facts.host = CommentText(connection_->HostName());
    facts.database = CommentText(currentDatabase_);
    for (const std::string& line : DumpHeaderLines(facts)) Line(line);
}

// The file saves the restoring session's zone and sets the zone that TIMESTAMP values were read
// in, so they restore with the same meaning.
void TCustomMyDumpProcessor::WriteOpeningSettings() {
    Line("/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;");
    Line(std::string("/*!40103 SET TIME_ZONE='") + kFileTimeZone + "' */;");
    if (!characterSet_.empty()) {
        Line("/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;");
        Line("/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;");
        Line("/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;");
        Line("/*!40101 SET NAMES " + characterSet_ + " */;");
    }
    // Foreign key checks are turned off so tables can be loaded in any order, and
    // NO_AUTO_VALUE_ON_ZERO keeps a stored 0 in an AUTO_INCREMENT column as 0 instead of a new
    // number.
    if (WritesTableSection()) {
        Line("/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;");
        Line("/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;");
    }
}

// Uses the same two conditions as WriteOpeningSettings; neither changes during a run, so every
// saved variable is put back.
void TCustomMyDumpProcessor::WriteClosingSettings() {
    if (WritesTableSection()) {
        Line("/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;");
        Line("/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;");
    }
    if (!characterSet_.empty()) {
        Line("/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;");
        Line("/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;");
        Line("/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;");
    }
    // The last line of every file: a reader can tell a complete file by it.
    Line(kLastLine);
}

// A title framed by bare "-- " lines and followed by a blank line; the title passes through
// CommentText first.
void TCustomMyDumpProcessor::CommentBlock(const std::string& title) {
    Line("-- ");
    Line("-- " + CommentText(title));
    Line("-- ");
    Line("");
}

// Calls the listener only when one is set; index and count give the object's place in the current
// list, and percent runs from 0 to 100.
void TCustomMyDumpProcessor::Progress(const std::string& name, int index, int count, int percent) {
    if (owner_.OnBackupProgress) owner_.OnBackupProgress(owner_, name, index, count, percent);
}

// Valid only during Backup, because connection_ is null otherwise.
std::string TCustomMyDumpProcessor::FirstValue(const std::string& sql, std::size_t column) {
    return FirstValueOf(*connection_, sql, column);
}

std::string TCustomMyDumpProcessor::SqlString(std::string_view text) const { return SqlStringFor(*connection_, text); }

// The database is created without IF NOT EXISTS, so without AddDrop a restore into a server that
// already has it stops at this line.
void TCustomMyDumpProcessor::WriteDatabaseSection() {
    const TMyDumpOptions& options = owner_.Options;
    const std::string d = QuoteServerName(currentDatabase_, options.QuoteNames);
    if (options.GenerateHeader) CommentBlock("Database " + d + " structure");
    if (options.AddDrop) {
        Line("USE mysql;");
        Line("DROP DATABASE IF EXISTS " + d + ";");
    }
    Line("CREATE DATABASE " + d + ";");
    Line("USE " + d + ";");
    Line("");
}

void TCustomMyDumpProcessor::WriteUserSection() {
    if (owner_.Options.GenerateHeader) CommentBlock("User permissions");
    // The accounts are read first: the grants are asked for one by one afterwards.
    std::vector<std::string> accounts;
    {
        // SELECT * is used so is_role can be looked for by name; when no column has that name,
        // isRole keeps columns.size() as the sign that it is absent.
        auto users = connection_->OpenQuery("SELECT * FROM mysql.user", true);
        const auto& columns = users->Columns();
        const std::size_t user = ColumnIndex(columns, "User");
        const std::size_t host = ColumnIndex(columns, "Host");
        std::size_t isRole = columns.size();
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (EqualIgnoringCase(columns[i].name, "is_role")) isRole = i;
        while (users->Next()) {
            // A role has no host; it is named alone.
            if (isRole < columns.size() && users->Value(isRole) == "Y")
                accounts.push_back(BacktickedPlain(users->Value(user)));
            else
                accounts.push_back(BacktickedPlain(users->Value(user)) + "@" + BacktickedPlain(users->Value(host)));
        }
    }
    // The user cursor was closed when its block ended, before the first SHOW GRANTS is sent.
    for (const std::string& account : accounts) {
        // Every grant of the account, not only its first line.
        auto grants = connection_->OpenQuery("SHOW GRANTS FOR " + account, false);
        while (grants->Next()) Line(std::string(grants->Value(0)) + ";");
    }
    Line("");
}

// Listed routine names are taken as given and may carry a database part; otherwise every routine
// of the current database is dumped, sorted by name.
void TCustomMyDumpProcessor::WriteStoredProcSection() {
    const TMyDumpOptions& options = owner_.Options;
    std::vector<std::string> names;
    if (!owner_.StoredProcNames.Empty()) {
        for (const std::string& n : owner_.StoredProcNames.Names()) names.push_back(QuoteQualifiedName(n, options.QuoteNames));
    } else {
        auto routines = connection_->OpenQuery(
            "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = " +
                SqlString(currentDatabase_) + " ORDER BY ROUTINE_NAME",
            false);
        while (routines->Next()) names.push_back(QuoteServerName(routines->Value(0), options.QuoteNames));
    }
    // Routines are matched by lower-cased schema against LOWER(db), so a database name differing
    // only in case still finds its routines.
    const std::string lowerDatabase = SqlString(AsciiLower(currentDatabase_));
    const int count = static_cast<int>(names.size());
    for (int i = 0; i < count; ++i) {
        const std::string& r = names[static_cast<std::size_t>(i)];
        Progress(r, i, count, 0);
        const std::string plain = SqlString(UnquoteName(r));
        // PROCEDURE or FUNCTION comes from mysql.proc on servers before 8 and from
        // information_schema from 8 on. ORDER BY makes a name used by both a function and a
        // procedure give FUNCTION, which sorts first.
        const std::string kind =
            connection_->ServerMajorVersion() < 8
                ? FirstValue("SELECT type FROM mysql.proc WHERE (name = " + plain + ") AND (LOWER(db) = " +
                             lowerDatabase + ")")
                : FirstValue("SELECT ROUTINE_TYPE FROM information_schema.routines WHERE (LOWER(routine_schema) = " +
                             lowerDatabase + ") AND (routine_name = " + plain + ") ORDER BY ROUTINE_TYPE");
        if (options.GenerateHeader) CommentBlock("StoredProc " + r);
        Line("DELIMITER $$");
        if (options.AddDrop) Line("DROP " + kind + " IF EXISTS " + r + " $$");
        // Column 2 of SHOW CREATE PROCEDURE/FUNCTION is the definition; " $$" ends it under the $$
        // delimiter, so semicolons inside the body do not end the statement on restore.
        WriteDefinition(*output_, FirstValue("SHOW CREATE " + kind + " " + r, 2) + " $$");
        Line("DELIMITER ;");
        Line("");
        Line("");
    }
}

void TCustomMyDumpProcessor::WriteTriggerSection() {
    const TMyDumpOptions& options = owner_.Options;
    const TMyDumpObjects& objects = owner_.Objects;
    // (name for progress, query)
    std::vector<std::pair<std::string, std::string>> queries;
    // Drops everything up to the first dot and unquotes the rest: db.t gives t.
    auto afterFirstDot = [](const std::string& name) {
        const std::size_t dot = name.find('.');
        return UnquoteName(dot == std::string::npos ? name : name.substr(dot + 1));
    };
    if (!owner_.TableNames.Empty() && owner_.TriggerNames.Empty()) {
        for (const std::string& t : owner_.TableNames.Names()) {
            // The table name must match itself only: LIKE's wildcards are escaped.
            std::string pattern;
            for (char c : afterFirstDot(t)) {
                // Escapes LIKE's wildcards: my_table becomes my\_table, so a table named myXtable
                // is not matched as well.
                if (c == '_' || c == '%') pattern += '\\';
                pattern += c;
            }
            queries.emplace_back(t, "SHOW TRIGGERS LIKE " + SqlString(pattern));
        }
    } else {
        std::vector<std::string> names;
        if (!owner_.TriggerNames.Empty()) {
            for (const std::string& n : owner_.TriggerNames.Names()) names.push_back(afterFirstDot(n));
        } else {
            auto all = connection_->OpenQuery("SHOW TRIGGERS", false);
            const std::size_t trigger = ColumnIndex(all->Columns(), "Trigger");
            while (all->Next()) names.emplace_back(all->Value(trigger));
        }
        for (const std::string& n : names)
            queries.emplace_back(n, "SHOW TRIGGERS WHERE `trigger` = " + SqlString(n));
    }
    const int count = static_cast<int>(queries.size());
    for (int i = 0; i < count; ++i) {
        const auto& [name, sql] = queries[static_cast<std::size_t>(i)];
        Progress(name, i, count, 0);
        auto rows = connection_->OpenQuery(sql, false);
        const auto& columns = rows->Columns();
        const std::size_t trigger = ColumnIndex(columns, "Trigger"), event = ColumnIndex(columns, "Event"),
                          table = ColumnIndex(columns, "Table"), statement = ColumnIndex(columns, "Statement"),
                          timing = ColumnIndex(columns, "Timing");
        // DELIMITER $$ is written only once the first row arrives, so a table or name without
        // triggers adds nothing to the file.
        bool any = false;
        while (rows->Next()) {
            if (!any) Line("DELIMITER $$");
            any = true;
            const std::string t = QuoteServerName(rows->Value(trigger), options.QuoteNames);
            if (options.GenerateHeader) CommentBlock("Trigger " + t);
            // With tables recreated, DROP TABLE already removes a table's triggers, so a separate
            // DROP TRIGGER is written only when tables are not.
            if (options.AddDrop && !objects.Has(doTables)) Line("DROP TRIGGER IF EXISTS " + t + " $$");
            Line("CREATE TRIGGER " + t + " " + std::string(rows->Value(timing)) + " " + std::string(rows->Value(event)) +
                 " ON " + QuoteServerName(rows->Value(table), options.QuoteNames) + " FOR EACH ROW");
            WriteDefinition(*output_, std::string(rows->Value(statement)) + " $$");
            Line("");
        }
        if (any) {
            Line("DELIMITER ;");
            Line("");
        }
    }
}

void TCustomMyDumpProcessor::WriteTablesAndViews() {
    const TMyDumpOptions& options = owner_.Options;
    const TMyDumpObjects& objects = owner_.Objects;
    std::vector<std::string> names;
    if (!owner_.TableNames.Empty()) {
        for (const std::string& n : owner_.TableNames.Names()) names.push_back(QuoteQualifiedName(n, options.QuoteNames));
    } else {
        // A name from the server's own list is one identifier, dots and all.
        for (const std::string& n : connection_->TableNames()) names.push_back(QuoteServerName(n, options.QuoteNames));
    }
    // Servers of major version 4 or lower are asked no view questions, and every name counts as a
    // table there.
    std::vector<bool> isView(names.size(), false);
    if (connection_->ServerMajorVersion() > 4)
        for (std::size_t i = 0; i < names.size(); ++i) isView[i] = IsView(names[i]);
    const int count = static_cast<int>(names.size());
    // All tables come first and all views second, so a view is created after the tables it may
    // read; progress still uses each name's place in the whole list.
    if (objects.Has(doTables) || objects.Has(doData))
        for (int i = 0; i < count; ++i)
            if (!isView[static_cast<std::size_t>(i)]) {
                Progress(names[static_cast<std::size_t>(i)], i, count, 0);
                WriteObject(names[static_cast<std::size_t>(i)], i, count, false);
            }
    if (objects.Has(doViews))
        for (int i = 0; i < count; ++i)
            if (isView[static_cast<std::size_t>(i)]) {
                Progress(names[static_cast<std::size_t>(i)], i, count, 0);
                WriteObject(names[static_cast<std::size_t>(i)], i, count, true);
            }
}

// Caches one set of lower-cased view names per database for the run, so views of the same database
// cost a single status query.
bool TCustomMyDumpProcessor::IsView(const std::string& name) {
    auto [databasePart, objectPart] = SplitQualifiedName(name);
    const std::string database = databasePart.empty() ? currentDatabase_ : UnquoteName(databasePart);
    const std::string object = AsciiLower(UnquoteName(objectPart));
    auto found = viewsByDatabase_.find(database);
    if (found == viewsByDatabase_.end()) {
        // One status query per database and run. The listed names go into its IN list unquoted, as
        // string values, so a name that needs backticks is found as well.
        std::string sql = "SHOW TABLE STATUS FROM " + QuoteServerName(database);
        // With listed tables, the query covers only the listed names that belong to this database;
        // names of other databases are skipped by the continue.
        if (!owner_.TableNames.Empty()) {
            std::string list;
            for (const std::string& n : owner_.TableNames.Names()) {
                auto [d, o] = SplitQualifiedName(QuoteQualifiedName(n));
                if ((d.empty() ? currentDatabase_ : UnquoteName(d)) != database) continue;
                if (!list.empty()) list += ",";
                list += SqlString(UnquoteName(o));
            }
            sql += "\rWHERE NAME IN (" + list + ")";
        }
        std::set<std::string> views;
        auto status = connection_->OpenQuery(sql, false);
        const std::size_t nameColumn = ColumnIndex(status->Columns(), "Name");
        const std::size_t engineColumn = ColumnIndex(status->Columns(), "Engine");
        // A row with a NULL or empty Engine is taken as a view; every other row is a table.
        while (status->Next())
            if (status->IsNull(engineColumn) || status->Value(engineColumn).empty())
                views.insert(AsciiLower(status->Value(nameColumn)));
        found = viewsByDatabase_.emplace(database, std::move(views)).first;
    }
    return found->second.count(object) != 0;
}

// Generated columns are skipped because their Extra text holds virtual, stored or persistent. An
// invisible column is kept, but leftSomeOut is set, so the INSERT statements name their columns.
std::vector<TCustomMyDumpProcessor::RowColumn> TCustomMyDumpProcessor::TableColumns(const std::string& name,
                                                                                     bool& leftSomeOut) {
    // Every column that holds data, invisible ones included; generated columns are left out, the
    // server computes them again on restore.
    std::vector<RowColumn> columns;
    leftSomeOut = false;
    auto facts = connection_->OpenQuery("SHOW COLUMNS FROM " + name, false);
    const auto& info = facts->Columns();
    const std::size_t field = ColumnIndex(info, "Field"), type = ColumnIndex(info, "Type"),
                      extra = ColumnIndex(info, "Extra");
    while (facts->Next()) {
        const std::string extraText = AsciiLower(facts->Value(extra));
        if (extraText.find("virtual") != std::string::npos || extraText.find("stored") != std::string::npos ||
            extraText.find("persistent") != std::string::npos) {
            leftSomeOut = true;
            continue;
        }
        if (extraText.find("invisible") != std::string::npos) leftSomeOut = true;
        RowColumn column;
        column.name = std::string(facts->Value(field));
        column.type = std::string(facts->Value(type));
        // Any type starting with "float", such as "float(7,3) unsigned", marks the column for the
        // +0e0 read in WriteObject.
        column.isFloat = AsciiLower(facts->Value(type)).rfind("float", 0) == 0;
        columns.push_back(std::move(column));
    }
    return columns;
}

// n is taken by value because a name of another database is rewritten below.
void TCustomMyDumpProcessor::WriteObject(std::string n, int index, int count, bool isView, std::string_view query) {
    const TMyDumpOptions& options = owner_.Options;
    const TMyDumpObjects& objects = owner_.Objects;
    const bool fromQuery = !query.empty();

    // An object of another database is written database.object, both in backticks.
    std::string definitionFrom, definitionTo;
    {
        // For other.t the name becomes `other`.`t`, and the first `t` in the server's CREATE text,
        // normally the one after CREATE TABLE, becomes `other`.`t`, so the object is created in
        // its own database on restore. Only that first occurrence is replaced.
        auto [databasePart, objectPart] = SplitQualifiedName(n);
        if (!databasePart.empty() && UnquoteName(databasePart) != currentDatabase_) {
            const std::string object = BacktickedPlain(UnquoteName(objectPart));
            n = BacktickedPlain(UnquoteName(databasePart)) + "." + object;
            definitionFrom = object;
            definitionTo = n;
        }
    }

    if ((!isView && objects.Has(doTables)) || (isView && objects.Has(doViews))) {
        if (options.GenerateHeader) CommentBlock("Table structure for table " + n);
        if (options.AddDrop) Line((isView ? "DROP VIEW IF EXISTS " : "DROP TABLE IF EXISTS ") + n + ";");
        std::string definition = FirstValue("SHOW CREATE TABLE " + n, 1);
        if (!definitionFrom.empty()) {
            const std::size_t at = definition.find(definitionFrom);
            if (at != std::string::npos) definition.replace(at, definitionFrom.size(), definitionTo);
        }
        WriteDefinition(*output_, definition + ";");
        Line("");
        Progress(n, index, count, 0);
    }
    // Views end here: they have no rows and no triggers of their own.
    if (isView) return;
    // Without data, a table's triggers are still written right after its structure when they go
    // with tables.
    if (!objects.Has(doData)) {
        if (TriggersGoWithTables()) WriteTableTriggers(n);
        return;
    }

    if (options.GenerateHeader) CommentBlock("Dumping data for table " + n);
    // Rows dumped without structure: with AddDrop the table is emptied first, since it is not
    // dropped and recreated.
    if (options.AddDrop && !objects.Has(doTables)) Line("TRUNCATE TABLE " + n + ";");
    // The number of rows only scales the progress percentages: without a listener it is not asked
    // for (a full scan of a large table), and the row stream itself tells whether there are rows.
    unsigned long long rowCount = 0;
    // A query dump is counted through a derived table named dv_query; the count is skipped
    // entirely without a listener.
    if (owner_.OnBackupProgress)
        rowCount = ParseCount(FirstValue(fromQuery ? "SELECT COUNT(*) FROM (" + std::string(query) + ") AS dv_query"
                                                   : "SELECT COUNT(*) FROM " + n));
    Progress(n, index, count, 0);

    std::vector<RowColumn> columns;
    std::string selectText;
    // The INSERTs name their columns when asked to, for query dumps, and whenever TableColumns
    // left a column out.
    bool columnList = options.CompleteInsert || fromQuery;
    if (fromQuery) {
        selectText = std::string(query);
    } else {
        bool leftSomeOut = false;
        columns = TableColumns(n, leftSomeOut);
        // Without every column in the table's own order the values need their column list.
        columnList = columnList || leftSomeOut;
        selectText = "SELECT ";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) selectText += ", ";
            const std::string quoted = Backticked(columns[i].name);
            // The server's text of a FLOAT has 6 digits only; as DOUBLE it carries the exact value.
            selectText += columns[i].isFloat ? quoted + "+0e0 AS " + quoted : quoted;
        }
        selectText += " FROM " + n;
    }
    // WriteRows returns false for an empty table and writes nothing then; a blank line still
    // follows a TRUNCATE that was written.
    if (WriteRows(n, index, count, rowCount, selectText, columns, columnList, fromQuery)) {
        Line("");
    } else if (options.AddDrop && !objects.Has(doTables)) {
        Line("");
    }
    // After the rows, so restored rows do not pass through the triggers again.
    if (TriggersGoWithTables()) WriteTableTriggers(n);
    // 100 is reported only after the rows and the triggers are written; WriteRows caps its own
    // reports at 99.
    Progress(n, index, count, 100);
}

// kPrefixes is indexed by InsertType, which must be 0, 1 or 2, and by UseDelayedIns: type 1 with
// delayed gives "INSERT DELAYED IGNORE INTO ". A column list follows the name with no space, as in
// "INSERT INTO `t`(`a`, `b`) VALUES".
std::string TCustomMyDumpProcessor::InsertPrefix(const std::string& n, const std::vector<RowColumn>& columns,
                                                 bool columnList) const {
    const TMyDumpOptions& options = owner_.Options;
    static constexpr const char* kPrefixes[3][2] = {{"INSERT INTO ", "INSERT DELAYED INTO "},
                                                    {"INSERT IGNORE INTO ", "INSERT DELAYED IGNORE INTO "},
                                                    {"REPLACE INTO ", "REPLACE DELAYED INTO "}};
    std::string prefix = kPrefixes[options.InsertType][options.UseDelayedIns ? 1 : 0] + n;
    if (columnList) {
        prefix += "(";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) prefix += ", ";
            prefix += QuoteServerName(columns[i].name, options.QuoteNames);
        }
        prefix += ") VALUES";
    } else {
        prefix += " VALUES";
    }
    return prefix;
}

// Returns whether any row was written; with no rows the LOCK TABLES and DISABLE KEYS lines are
// left out as well.
bool TCustomMyDumpProcessor::WriteRows(const std::string& n, int index, int count, unsigned long long rowCount,
                                       const std::string& selectText, const std::vector<RowColumn>& tableColumns,
                                       bool columnList, bool fromQuery) {
    const TMyDumpOptions& options = owner_.Options;
    // A large table may be read in key ranges over several connections; its rows then come in
    // key order through `split` and are written exactly as the rows of one query.
    std::unique_ptr<SplitTableRows> split;
    // Splitting is offered only for table dumps, never for a query dump.
    if (owner_.RowSplitter && !fromQuery) {
        TableRowFacts facts;
        facts.name = n;
        facts.selectText = selectText;
        for (const RowColumn& column : tableColumns) {
            facts.columnNames.push_back(column.name);
            facts.columnTypes.push_back(column.type);
            facts.floatColumns.push_back(column.isFloat);
        }
        facts.hexBlob = options.HexBlob;
        split = owner_.RowSplitter->Split(*connection_, facts);
    }
    std::unique_ptr<ResultCursor> cursor;
    std::optional<RowTextFormatter> format;
    std::string prefix;
    if (split) {
        if (split->Empty()) return false;
        prefix = InsertPrefix(n, tableColumns, columnList);
    } else {
        cursor = connection_->OpenQuery(selectText, true);
        // The first row is fetched before anything is written, so the loop below starts with a row
        // already in hand.
        if (!cursor->Next()) return false;
        const std::vector<ColumnInfo>& columns = cursor->Columns();
        // Stays empty for a query dump, which has no table column types.
        std::vector<bool> floatColumns;
        if (!fromQuery)
            for (const RowColumn& column : tableColumns) floatColumns.push_back(column.isFloat);
        format.emplace(columns, floatColumns, options.HexBlob);
        if (fromQuery) {
            // A query dump's column list uses the names of the query's result columns.
            std::vector<RowColumn> queryColumns(columns.size());
            for (std::size_t i = 0; i < columns.size(); ++i) queryColumns[i].name = columns[i].name;
            prefix = InsertPrefix(n, queryColumns, columnList);
        } else {
            prefix = InsertPrefix(n, tableColumns, columnList);
        }
    }
    // LOCK TABLES is written only when the inserts are not DELAYED.
    const bool lock = options.AddLock && !options.UseDelayedIns;
    if (lock) Line("LOCK TABLES " + n + " WRITE;");
    // A name holding "*/" would end a versioned comment early: such a table gets plain statements.
    const bool keysInComment = !ClosesComment(n);
    if (options.DisableKeys)
        Line(keysInComment ? "/*!40000 ALTER TABLE " + n + " DISABLE KEYS */;" : "ALTER TABLE " + n + " DISABLE KEYS;");

    // Any set beginning with "utf8" (utf8, utf8mb3, utf8mb4) gives the writer the prefix length in
    // characters; other sets give it in bytes.
    const bool utf8 = characterSet_.rfind("utf8", 0) == 0;
    const std::size_t prefixLength = utf8 ? Utf8Length(prefix) : prefix.size();
    InsertStatementWriter writer(*output_, std::move(prefix), prefixLength, options.UseExtSyntax,
                                 options.CommitBatchSize);
    if (split) {
        split->WriteRows(writer);
    } else {
        unsigned long long rowNumber = 0;
        const std::atomic<bool>* stop = owner_.StopRequest;
        bool hasRow = true;
        while (hasRow) {
            // The stop flag is checked before each row; a request throws DumpStopped, and a
            // relaxed load is enough because only the flag itself is read.
            if (stop && stop->load(std::memory_order_relaxed)) throw DumpStopped();
            format->Append(writer.StartRow(), *cursor);
            ++rowNumber;
            hasRow = cursor->Next();
            if (owner_.OnBackupProgress) {
                // Progress is rowNumber*100/rowCount, capped at 99: row 50 of 200 gives 25. With
                // no count (rowCount 0) it stays at 99, and a table that grew after being counted
                // cannot pass 99.
                const unsigned long long percent = rowCount ? rowNumber * 100 / rowCount : 99;
                Progress(n, index, count, static_cast<int>(std::min<unsigned long long>(percent, 99)));
            }
        }
    }
    // Finish ends the last INSERT statement; the row total adds up over every table of the run.
    writer.Finish();
    rowsWritten_ += writer.Rows();
    // Keys are enabled and the table unlocked in the reverse order of the lines written before the
    // rows.
    if (options.DisableKeys)
        Line(keysInComment ? "/*!40000 ALTER TABLE " + n + " ENABLE KEYS */;" : "ALTER TABLE " + n + " ENABLE KEYS;");
    if (lock) Line("UNLOCK TABLES;");
    return true;
}

}  // namespace dumpvakt

namespace dumpvakt {

void TCustomMyDumpProcessor::WriteTableTriggers(const std::string& n) {
    const TMyDumpOptions& options = owner_.Options;
    auto [databasePart, objectPart] = SplitQualifiedName(n);
    const std::string database = databasePart.empty() ? currentDatabase_ : UnquoteName(databasePart);
    const std::string table = UnquoteName(objectPart);
    // A one-table dump whose probe in Backup counted no triggers skips the information_schema
    // query.
    if (triggerFreeTable_ == database + '\0' + table) return;
    // The table's triggers in the order they fire: created in this order, they fire in it again.
    struct Trigger {
        std::string name, characterSet, collation, sqlMode;
    };
    std::vector<Trigger> triggers;
    const std::string where =
        " FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = " + SqlString(database) +
        " AND EVENT_OBJECT_TABLE = " + SqlString(table);
    {
        // Sorted by event, then timing, then ACTION_ORDER, so triggers sharing event and timing
        // are created, and then fire, in their original order.
        auto rows = connection_->OpenQuery(
            "SELECT TRIGGER_NAME, CHARACTER_SET_CLIENT, COLLATION_CONNECTION, SQL_MODE" + where +
                " ORDER BY EVENT_MANIPULATION, ACTION_TIMING, ACTION_ORDER",
            false);
        while (rows->Next())
            triggers.push_back({std::string(rows->Value(0)), std::string(rows->Value(1)), std::string(rows->Value(2)),
                                std::string(rows->Value(3))});
    }
    if (triggers.empty()) return;
    if (options.GenerateHeader) CommentBlock("Triggers for table " + n);
    // Saves the restoring session's settings once per table, because each trigger below sets its
    // own.
    Line("SET @OLD_TRIGGER_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT, "
         "@OLD_TRIGGER_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS, "
         "@OLD_TRIGGER_COLLATION_CONNECTION=@@COLLATION_CONNECTION, @OLD_TRIGGER_SQL_MODE=@@SQL_MODE;");
    // The current set is read so ResultsBack can restore it; an empty answer is restored as NULL.
    const std::string results = FirstValue("SELECT @@SESSION.character_set_results");
    // Restores character_set_results. Now() runs after the last trigger and lets a failure fail
    // the dump; the destructor runs only on an earlier exit and swallows errors, so the first
    // exception is kept.
    struct ResultsBack {
        DumpConnection& connection;
        std::string sql;
        bool changed = false;
        // After the last trigger: a character set of results that does not come back fails the
        // dump, or the rows read next arrive in the trigger's character set.
        void Now() {
            if (!changed) return;
            changed = false;
            connection.Execute(sql);
        }
        ~ResultsBack() {
            if (!changed) return;
            try {
                connection.Execute(sql);
            } catch (...) {
            }
        }
    } resultsBack{*connection_, "SET character_set_results = " + (results.empty() ? std::string("NULL") : SqlString(results))};
    // Character set and collation names go into SET statements unquoted, so any name with a byte
    // other than an ASCII letter, digit or underscore throws DumpError instead of being written.
    auto plainWord = [](const std::string& word) {
        for (char c : word)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
                throw DumpError("unexpected character set name from the server: " + word);
        return word;
    };
    for (const Trigger& trigger : triggers) {
        // The definition is read in the character set it was created in, the one the file sets
        // for it, so its bytes mean the same on restore.
        connection_->Execute("SET character_set_results = " + plainWord(trigger.characterSet));
        // Marked after the SET, so restoring is attempted only once the session's set has been
        // changed.
        resultsBack.changed = true;
        auto row = connection_->OpenQuery(
            "SELECT TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, DEFINER, ACTION_STATEMENT, EVENT_OBJECT_TABLE" +
                where + " AND TRIGGER_NAME = " + SqlString(trigger.name),
            false);
        // Skipped when the trigger was dropped between the list query and this one.
        if (!row->Next()) continue;  // dropped meanwhile
        const std::string definer(row->Value(3));
        // Split at the last '@': "a@b@host" gives `a@b`@`host`. A definer without '@' is written
        // as a user alone, because substr(0, npos) keeps the whole text.
        const std::size_t at = definer.rfind('@');
        std::string statement = "CREATE";
        if (!definer.empty()) {
            // The definer is kept: the trigger runs with the same rights after a restore.
            statement += " DEFINER=" + BacktickedPlain(definer.substr(0, at));
            if (at != std::string::npos) statement += "@" + BacktickedPlain(definer.substr(at + 1));
        }
        statement += " TRIGGER " + QuoteServerName(row->Value(0), options.QuoteNames) + " " +
                     std::string(row->Value(1)) + " " + std::string(row->Value(2)) + " ON " +
                     QuoteServerName(row->Value(5), options.QuoteNames) + " FOR EACH ROW ";
        // The trigger body is appended as the server gave it.
        statement += row->Value(4);
        if (options.GenerateHeader) CommentBlock("Trigger " + QuoteServerName(trigger.name, options.QuoteNames));
        // Each trigger is created on restore under its own client character set, collation and SQL
        // mode; SQL_MODE is quoted as a string, and the other values were checked by plainWord.
        Line("SET CHARACTER_SET_CLIENT=" + plainWord(trigger.characterSet) + ", CHARACTER_SET_RESULTS=" +
             plainWord(trigger.characterSet) + ", COLLATION_CONNECTION=" + plainWord(trigger.collation) +
             ", SQL_MODE=" + SqlString(trigger.sqlMode) + ";");
        Line("DELIMITER $$");
        if (options.AddDrop && !owner_.Objects.Has(doTables))
            Line("DROP TRIGGER IF EXISTS " + QuoteServerName(trigger.name, options.QuoteNames) + " $$");
        WriteDefinition(*output_, statement);
        // The $$ sits on a line of its own because the statement text is not closed by one.
        Line("$$");
        Line("DELIMITER ;");
    }
    // The session's set is put back before the next table's rows are read.
    resultsBack.Now();
    // Restores the settings saved by the first SET line of this table's triggers.
    Line("SET CHARACTER_SET_CLIENT=@OLD_TRIGGER_CHARACTER_SET_CLIENT, "
         "CHARACTER_SET_RESULTS=@OLD_TRIGGER_CHARACTER_SET_RESULTS, "
         "COLLATION_CONNECTION=@OLD_TRIGGER_COLLATION_CONNECTION, SQL_MODE=@OLD_TRIGGER_SQL_MODE;");
    Line("");
}

}  // namespace dumpvakt
