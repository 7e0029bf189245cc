/*
 * Drives one dump run. Backup() binds the connection and output and sets the session's time zone
 * to the file's. It then writes the header and the opening SET lines, followed by either one
 * query's rows or the sections the owner's object flags select, and finally the closing SET lines.
 * Per-run state is reset at the start, and a scope guard clears the pointers at the end, so the
 * helpers that write with Line() and read with FirstValue() or SqlString() work only inside
 * Backup(). That state is the engine map per database, the trigger-free table key, the cached
 * database collation and the row total.
 */
#include "dump/writer/dump_processor.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <optional>

#include "dump/writer/connection_queries.h"
#include "dump/writer/definition_lines.h"
#include "dump/core/dump_errors.h"
#include "dump/core/dump_format.h"
#include "dump/writer/dump_header.h"
#include "dump/writer/my_dump.h"
#include "dump/core/name_quoting.h"
#include "dump/writer/row_writer.h"
#include "dump/writer/trigger_writer.h"
#include "dump/core/scope_exit.h"

namespace dumpvakt {

namespace {

unsigned long long ParseCount(std::string_view text) {
    unsigned long long value = 0;
    // from_chars leaves `value` unchanged when the text does not start with a digit, so an empty
    // or non-numeric result gives 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

DumpEncoding TCustomMyDumpProcessor::Encoding(DumpConnection& connection) const {
    // Unicode mode writes UTF-16 LE. Otherwise only a character set equal to "utf8" in any letter
    // case writes UTF-8, so "utf8mb4" falls to the server's bytes.
    if (connection.UnicodeMode()) return DumpEncoding::kUtf16Le;
    if (AsciiLower(connection.CharacterSet()) == "utf8") return DumpEncoding::kUtf8;
    return DumpEncoding::kServerBytes;
}

void TCustomMyDumpProcessor::Backup(DumpConnection& connection, DumpOutput& output, std::string_view query) {
    connection_ = &connection;
    output_ = &output;
    rowsWritten_ = 0;
    // An empty name here leaves out every character set line of the opening and closing settings.
    characterSet_ = connection.UnicodeMode() ? "utf8" : AsciiLower(connection.CharacterSet());
    currentDatabase_ = connection.CurrentDatabase();
    enginesByDatabase_.clear();
    triggerFreeTable_.clear();
    databaseCollation_.clear();
    // Whatever happens, the run's state goes at the end.
    ScopeExit runEnd([this] {
        enginesByDatabase_.clear();
        connection_ = nullptr;
        output_ = nullptr;
    });

    // TIMESTAMP values are read in UTC, the zone the file sets for the session that runs it; the
    // session's own zone comes back at the end.
    // One round trip: the zone and, for a one-table file, whether the table has triggers at all.
    std::string probe = "SELECT @@SESSION.time_zone";
    std::string triggerProbe;
    // The trigger probe is added only for a table dump of exactly one table whose triggers go with
    // it. Its key is the database and the table joined by a NUL byte, the same form
    // WriteTableTriggers compares against.
    if (query.empty() && TriggersGoWithTables() && owner_.TableNames.Count() == 1) {
        auto [databasePart, objectPart] = SplitQualifiedName(QuoteQualifiedName(owner_.TableNames.Names()[0]));
        triggerProbe = (databasePart.empty() ? currentDatabase_ : UnquoteName(databasePart)) + '\0' + UnquoteName(objectPart);
        probe += ", (SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = " +
                 SqlString(triggerProbe.substr(0, triggerProbe.find('\0'))) + " AND EVENT_OBJECT_TABLE = " +
                 SqlString(triggerProbe.substr(triggerProbe.find('\0') + 1)) + ")";
    }
    std::string zone;
    {
        auto cursor = connection.OpenQuery(probe, false);
        if (cursor->Next()) {
            zone = cursor->IsNull(0) ? std::string() : std::string(cursor->Value(0));
            // A count of "0" marks this one table as trigger-free, which spares WriteTableTriggers
            // its query for it.
            if (!triggerProbe.empty() && cursor->Value(1) == "0") triggerFreeTable_ = triggerProbe;
        }
    }
    // The zone is changed, and later restored, only when it differs from the file's zone; a NULL
    // zone read as empty also differs.
    const bool setZone = zone != kFileTimeZone;
    if (setZone) connection.Execute(std::string("SET time_zone = '") + kFileTimeZone + "'");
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
    if (!query.empty()) {
        // A query dump: one object, named after the table the query reads.
        std::string table;
        {
            // The query runs here only so its column metadata can be read. The first column with
            // an original table names the object, and a query of computed columns only gives an
            // unnamed object.
            auto probe = connection.OpenQuery(query, true);
            for (const ColumnInfo& c : probe->Columns())
                if (!c.orgTable.empty()) {
                    table = c.orgTable;
                    break;
                }
        }
        // A query dump counts as object 0 of 1 for progress and is never a view, so WriteObject
        // goes down its row path.
        WriteObject(table.empty() ? std::string() : QuoteServerName(table, owner_.Options.QuoteNames), 0, 1, false, query);
    } else {
        if (objects.Has(doDatabase)) WriteDatabaseSection();
        if (objects.Has(doUsers)) WriteUserSection();
        if (objects.Has(doStoredProcs)) WriteStoredProcSection();
        if (objects.Has(doEvents)) WriteEventSection();
        if (WritesTableSection()) WriteTablesAndViews();
        // The separate trigger section comes after all tables and views, so on restore each
        // trigger's table already exists.
        if (objects.Has(doTriggers) && !TriggersGoWithTables()) WriteTriggerSection();
    }
    WriteClosingSettings();
    // On the normal path a failed zone restore throws and fails the dump; on an exception path the
    // destructor tries once and swallows any error.
    zoneBack.Now();
}

bool TCustomMyDumpProcessor::TriggersGoWithTables() const {
    const TMyDumpObjects& o = owner_.Objects;
    // Triggers go with their tables only when tables or data are written and no trigger names are
    // given; a named trigger list always goes to the separate section.
    return o.Has(doTriggers) && owner_.TriggerNames.Empty() && (o.Has(doTables) || o.Has(doData));
}

bool TCustomMyDumpProcessor::WritesTableSection() const {
    const TMyDumpObjects& o = owner_.Objects;
    return o.Has(doTables) || o.Has(doData) || o.Has(doViews);
}

void TCustomMyDumpProcessor::WriteHeader() {
    DumpHeaderFacts facts;
    facts.serverVersion = connection_->ServerVersion();
    facts.clientVersion = connection_->ClientVersion();
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &facts.scriptDate);
    // Host and database pass through CommentText before they become header comment lines.
    facts.host = CommentText(connection_->HostName());
    facts.database = CommentText(currentDatabase_);
    for (const std::string& line : DumpHeaderLines(facts)) Line(line);
}

void TCustomMyDumpProcessor::WriteOpeningSettings() {
    Line("/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;");
    Line(std::string("/*!40103 SET TIME_ZONE='") + kFileTimeZone + "' */;");
    if (!characterSet_.empty()) {
        Line("/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;");
        Line("/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;");
        Line("/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;");
        Line("/*!40101 SET NAMES " + characterSet_ + " */;");
    }
    // Foreign key checks and the SQL mode are changed only when a table section is written.
    // WriteClosingSettings tests the same condition, so each saved variable is restored.
    if (WritesTableSection()) {
        Line("/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;");
        Line("/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;");
    }
}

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

void TCustomMyDumpProcessor::CommentBlock(const std::string& title) { WriteCommentBlock(*output_, title); }

void TCustomMyDumpProcessor::Progress(const std::string& name, int index, int count, int percent) {
    if (owner_.OnBackupProgress) owner_.OnBackupProgress(owner_, name, index, count, percent);
}

std::string TCustomMyDumpProcessor::FirstValue(const std::string& sql, std::size_t column) {
    return FirstValueOf(*connection_, sql, column);
}

std::string TCustomMyDumpProcessor::SqlString(std::string_view text) const { return SqlStringFor(*connection_, text); }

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
    const std::vector<std::string> accounts = ReadAccounts(*connection_);
    for (const std::string& account : accounts) {
        // Every grant of the account, not only its first line.
        auto grants = connection_->OpenQuery("SHOW GRANTS FOR " + account, false);
        while (grants->Next()) Line(std::string(grants->Value(0)) + ";");
    }
    Line("");
}

namespace {

// Saves the client, results and collation settings and the SQL mode once per section.
// kCharacterSetBack restores the three character settings after each object, and each section's
// last lines restore the SQL mode.
constexpr const char* kSaveStoredObjectSettings =
    "SET @OLD_ROUTINE_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT, "
    "@OLD_ROUTINE_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS, "
    "@OLD_ROUTINE_COLLATION_CONNECTION=@@COLLATION_CONNECTION, @OLD_ROUTINE_SQL_MODE=@@SQL_MODE;";
constexpr const char* kCharacterSetBack =
    "SET CHARACTER_SET_CLIENT=@OLD_ROUTINE_CHARACTER_SET_CLIENT, "
    "CHARACTER_SET_RESULTS=@OLD_ROUTINE_CHARACTER_SET_RESULTS, "
    "COLLATION_CONNECTION=@OLD_ROUTINE_COLLATION_CONNECTION;";

}  // namespace

void TCustomMyDumpProcessor::WriteStoredProcSection() {
    const TMyDumpOptions& options = owner_.Options;
    std::vector<StoredObjectListing> routines = ReadRoutineListings(*connection_, currentDatabase_);
    if (!owner_.StoredProcNames.Empty()) {
        // Routine names compare without letter case.
        std::vector<std::string> wanted;
        for (const std::string& n : owner_.StoredProcNames.Names())
            wanted.push_back(AsciiLower(UnquoteName(SplitQualifiedName(QuoteQualifiedName(n)).second)));
        std::erase_if(routines, [&](const StoredObjectListing& r) {
            return std::find(wanted.begin(), wanted.end(), AsciiLower(r.name)) == wanted.end();
        });
    }
    // When no routine remains, the section writes nothing, not even the saved settings.
    if (routines.empty()) return;
    Line(kSaveStoredObjectSettings);
    const int count = static_cast<int>(routines.size());
    for (int i = 0; i < count; ++i) {
        const StoredObjectListing& routine = routines[static_cast<std::size_t>(i)];
        const std::string r = QuoteServerName(routine.name, options.QuoteNames);
        Progress(r, i, count, 0);
        if (options.GenerateHeader) CommentBlock("StoredProc " + r);
        // showColumn is the result column that holds the definition: 2 for routines here, 3 for
        // events.
        WriteStoredObject(routine, r, 2);
    }
    Line("SET SQL_MODE=@OLD_ROUTINE_SQL_MODE;");
    Line("");
}

void TCustomMyDumpProcessor::WriteEventSection() {
    const TMyDumpOptions& options = owner_.Options;
    const std::vector<StoredObjectListing> events = ReadEventListings(*connection_, currentDatabase_);
    if (events.empty()) return;
    Line(kSaveStoredObjectSettings);
    const int count = static_cast<int>(events.size());
    for (int i = 0; i < count; ++i) {
        const StoredObjectListing& event = events[static_cast<std::size_t>(i)];
        const std::string e = QuoteServerName(event.name, options.QuoteNames);
        Progress(e, i, count, 0);
        if (options.GenerateHeader) CommentBlock("Event " + e);
        WriteStoredObject(event, e, 3);
    }
    Line("SET SQL_MODE=@OLD_ROUTINE_SQL_MODE;");
    // Each event sets its own TIME_ZONE, so the section ends by setting the file's zone again.
    Line(std::string("SET TIME_ZONE='") + kFileTimeZone + "';");
    Line("");
}

void TCustomMyDumpProcessor::WriteStoredObject(const StoredObjectListing& object, const std::string& name,
                                               std::size_t showColumn) {
    // The SQL mode goes first: it decides how the DROP is read too (a package exists only under
    // some modes). The name is written while the file's own character set is in force.
    std::string settings = "SET SQL_MODE=" + SqlString(object.sqlMode);
    // Only events carry a time zone, so only their SET line gets the TIME_ZONE part.
    if (!object.timeZone.empty()) settings += ", TIME_ZONE=" + SqlString(object.timeZone);
    Line(settings + ";");
    // The kind is used word for word, so a package body gives "DROP PACKAGE BODY IF EXISTS".
    if (owner_.Options.AddDrop) Line("DROP " + object.kind + " IF EXISTS " + name + ";");
    std::string definition;
    {
        // Read in the character set it was created under, the one the file sets for it.
        ResultsCharacterSet results(*connection_);
        results.Use(object.characterSet);
        // The name sent to the server is always backtick-quoted, whatever the QuoteNames option
        // is.
        definition = FirstValue("SHOW CREATE " + object.kind + " " + QuoteServerName(object.name, true), showColumn);
        // The restore runs right after the read, so a refused restore throws before anything else
        // is read. If FirstValue throws, the guard's destructor makes the one silent attempt.
        results.PutBack();
    }
    if (definition.empty())
        throw DumpError("the definition of " + AsciiLower(object.kind) + " " + object.name +
                        " cannot be read (the account may lack the privilege to see it)");
    // Parameters and variables without a character set of their own take the database's default
    // when the object is created: one created under another default than the database has now is
    // created under that default again, and the database's own default is put back after it.
    if (databaseCollation_.empty()) databaseCollation_ = ReadDatabaseCollation(*connection_, currentDatabase_);
    // An object whose recorded database collation is empty or equals the current one needs no
    // ALTER DATABASE around it.
    const bool otherDefault = !object.databaseCollation.empty() && object.databaseCollation != databaseCollation_;
    if (otherDefault) {
        Line("SET @OLD_ROUTINE_DATABASE_COLLATION=@@COLLATION_DATABASE;");
        Line("ALTER DATABASE COLLATE " + PlainSettingWord(object.databaseCollation) + ";");
    }
    Line("SET CHARACTER_SET_CLIENT=" + PlainSettingWord(object.characterSet) + ", CHARACTER_SET_RESULTS=" +
         PlainSettingWord(object.characterSet) + ", COLLATION_CONNECTION=" + PlainSettingWord(object.collation) + ";");
    // DELIMITER $$ lets a body full of semicolons run as one statement. The text is written
    // unchanged, then "$$" alone on a line ends it.
    Line("DELIMITER $$");
    WriteDefinitionAsIs(*output_, definition);
    Line("$$");
    Line("DELIMITER ;");
    Line(kCharacterSetBack);
    if (otherDefault) {
        // The saved collation sits in a user variable, so the ALTER is built as a string and run
        // as a prepared statement.
        Line("SET @OLD_ROUTINE_STATEMENT=CONCAT('ALTER DATABASE COLLATE ', @OLD_ROUTINE_DATABASE_COLLATION);");
        Line("PREPARE OLD_ROUTINE_STATEMENT FROM @OLD_ROUTINE_STATEMENT;");
        Line("EXECUTE OLD_ROUTINE_STATEMENT;");
        Line("DEALLOCATE PREPARE OLD_ROUTINE_STATEMENT;");
    }
    Line("");
}

void TCustomMyDumpProcessor::WriteTriggerSection() {
    // (name for progress, condition over information_schema.TRIGGERS); triggers of the current
    // database, written by the same writer as the triggers that go with their table.
    std::vector<std::pair<std::string, std::string>> selections;
    const std::string inDatabase = "TRIGGER_SCHEMA = " + SqlString(currentDatabase_);
    auto afterFirstDot = [](const std::string& name) {
        const std::size_t dot = name.find('.');
        return UnquoteName(dot == std::string::npos ? name : name.substr(dot + 1));
    };
    // With table names and no trigger names, there is one selection per table. Everything up to
    // the table name's first dot is dropped, and the database stays the current one.
    if (!owner_.TableNames.Empty() && owner_.TriggerNames.Empty()) {
        for (const std::string& t : owner_.TableNames.Names())
            selections.emplace_back(t, inDatabase + " AND EVENT_OBJECT_TABLE = " + SqlString(afterFirstDot(t)));
    } else {
        std::vector<std::string> names;
        if (!owner_.TriggerNames.Empty()) {
            for (const std::string& n : owner_.TriggerNames.Names()) names.push_back(afterFirstDot(n));
        } else {
            // With neither list given, every trigger the catalog lists for the current database is
            // written, each selected again by its name.
            for (const TriggerListing& t : ReadTriggerListings(*connection_, inDatabase)) names.push_back(t.name);
        }
        for (const std::string& n : names)
            selections.emplace_back(n, inDatabase + " AND TRIGGER_NAME = " + SqlString(n));
    }
    TriggerWriter writer(*connection_, *output_, owner_.Options, owner_.Options.AddDrop && !owner_.Objects.Has(doTables));
    const int count = static_cast<int>(selections.size());
    for (int i = 0; i < count; ++i) {
        const auto& [name, condition] = selections[static_cast<std::size_t>(i)];
        Progress(name, i, count, 0);
        // The empty title means this writer opens no per-table comment block of its own.
        writer.Write(condition, std::string());
    }
}

void TCustomMyDumpProcessor::WriteTablesAndViews() {
    const TMyDumpOptions& options = owner_.Options;
    const TMyDumpObjects& objects = owner_.Objects;
    std::vector<std::string> names;
    if (!owner_.TableNames.Empty()) {
        // Names the owner gives may be qualified, so "db.t" means table t of database db.
        for (const std::string& n : owner_.TableNames.Names()) names.push_back(QuoteQualifiedName(n, options.QuoteNames));
    } else {
        // A name from the server's own list is one identifier, dots and all.
        for (const std::string& n : connection_->TableNames()) names.push_back(QuoteServerName(n, options.QuoteNames));
    }
    std::vector<bool> isView(names.size(), false);
    // Views are looked for only on servers of major version above 4; on older servers every name
    // is treated as a table.
    if (connection_->ServerMajorVersion() > 4)
        for (std::size_t i = 0; i < names.size(); ++i) isView[i] = IsView(names[i]);
    const int count = static_cast<int>(names.size());
    // Every table comes before any view, while progress keeps each name's position in the whole
    // list as its index.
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

bool TCustomMyDumpProcessor::IsView(const std::string& name) {
    auto [databasePart, objectPart] = SplitQualifiedName(name);
    // A name without a database part belongs to the current database.
    const std::string database = databasePart.empty() ? currentDatabase_ : UnquoteName(databasePart);
    const std::string object = AsciiLower(UnquoteName(objectPart));
    auto found = enginesByDatabase_.find(database);
    if (found == enginesByDatabase_.end()) {
        // One status query per database and run, over the listed names of that database only.
        std::vector<std::string> listed;
        for (const std::string& n : owner_.TableNames.Names()) {
            auto [d, o] = SplitQualifiedName(QuoteQualifiedName(n));
            if ((d.empty() ? currentDatabase_ : UnquoteName(d)) == database) listed.push_back(UnquoteName(o));
        }
        // One status query per database and run. It is limited to the listed names of that
        // database, or covers all of them when the owner listed no table names.
        found = enginesByDatabase_.emplace(database, ReadTableEngines(*connection_, database, listed)).first;
    }
    auto entry = found->second.find(object);
    // A view is an entry with an empty engine; a name the status query did not return counts as a
    // table.
    return entry != found->second.end() && entry->second.empty();
}

std::string TCustomMyDumpProcessor::Engine(const std::string& name) {
    auto [databasePart, objectPart] = SplitQualifiedName(name);
    const std::string database = databasePart.empty() ? currentDatabase_ : UnquoteName(databasePart);
    auto found = enginesByDatabase_.find(database);
    // Engine never queries the server. For a database IsView has not loaded, as on old servers or
    // in a query dump, it gives an empty engine.
    if (found == enginesByDatabase_.end()) return std::string();
    auto entry = found->second.find(AsciiLower(UnquoteName(objectPart)));
    return entry == found->second.end() ? std::string() : entry->second;
}

void TCustomMyDumpProcessor::WriteObject(std::string n, int index, int count, bool isView, std::string_view query) {
    const TMyDumpOptions& options = owner_.Options;
    const TMyDumpObjects& objects = owner_.Objects;
    const bool fromQuery = !query.empty();

    // An object of another database is written database.object, both in backticks.
    std::string definitionFrom, definitionTo;
    {
        auto [databasePart, objectPart] = SplitQualifiedName(n);
        // Only an object of another database is rewritten: n becomes `db`.`obj`, with both parts
        // quoted whatever QuoteNames says. Then the first occurrence of `obj` in the definition is
        // replaced by that qualified name. For example, "CREATE TABLE `t` (...)" of database d
        // becomes "CREATE TABLE `d`.`t` (...)".
        if (!databasePart.empty() && UnquoteName(databasePart) != currentDatabase_) {
            const std::string object = QuoteServerName(UnquoteName(objectPart), true);
            n = QuoteServerName(UnquoteName(databasePart), true) + "." + object;
            definitionFrom = object;
            definitionTo = n;
        }
    }

    // The definition is written for a table when tables are dumped and for a view when views are
    // dumped.
    if ((!isView && objects.Has(doTables)) || (isView && objects.Has(doViews))) {
        if (options.GenerateHeader) CommentBlock("Table structure for table " + n);
        if (options.AddDrop) Line((isView ? "DROP VIEW IF EXISTS " : "DROP TABLE IF EXISTS ") + n + ";");
        // A view is created under the character set and collation it was created under, its text
        // read in that character set, so its literals keep their bytes and their character set.
        std::optional<ViewSettings> settings;
        if (isView) {
            auto [databasePart, objectPart] = SplitQualifiedName(n);
            settings = ReadViewSettings(*connection_, databasePart.empty() ? currentDatabase_ : UnquoteName(databasePart),
                                        UnquoteName(objectPart));
        }
        std::optional<ResultsCharacterSet> results;
        if (settings) {
            Line("SET @OLD_VIEW_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT, "
                 "@OLD_VIEW_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS, "
                 "@OLD_VIEW_COLLATION_CONNECTION=@@COLLATION_CONNECTION;");
            Line("SET CHARACTER_SET_CLIENT=" + PlainSettingWord(settings->characterSet) + ", CHARACTER_SET_RESULTS=" +
                 PlainSettingWord(settings->characterSet) + ", COLLATION_CONNECTION=" +
                 PlainSettingWord(settings->collation) + ";");
            // The file gets the view's settings in its SET line, and the read is switched to the
            // same character set, so the text's bytes match what the file declares.
            results.emplace(*connection_);
            results->Use(settings->characterSet);
        }
        std::string definition = FirstValue("SHOW CREATE TABLE " + n, 1);
        // The results setting goes back before anything else is read on the connection.
        if (results) results->PutBack();
        if (!definitionFrom.empty()) {
            const std::size_t at = definition.find(definitionFrom);
            if (at != std::string::npos) definition.replace(at, definitionFrom.size(), definitionTo);
        }
        if (isView) {
            // A view's text is written unchanged, while a table's text is split only at its line
            // breaks between tokens.
            WriteDefinitionAsIs(*output_, definition + ";");
        } else {
            WriteDefinition(*output_, definition + ";");
        }
        if (settings)
            Line("SET CHARACTER_SET_CLIENT=@OLD_VIEW_CHARACTER_SET_CLIENT, "
                 "CHARACTER_SET_RESULTS=@OLD_VIEW_CHARACTER_SET_RESULTS, "
                 "COLLATION_CONNECTION=@OLD_VIEW_COLLATION_CONNECTION;");
        Line("");
        Progress(n, index, count, 0);
    }
    // Views have no rows or triggers of their own.
    if (isView) return;
    if (!objects.Has(doData)) {
        // Without data, a table's triggers still follow its definition.
        if (TriggersGoWithTables()) WriteTableTriggers(n);
        return;
    }
    // A table whose rows live elsewhere (a MERGE table's in its underlying tables) or nowhere: its
    // rows written here would be put in a second time on restore, or refused.
    if (const std::string engine = Engine(n); !fromQuery && EngineHoldsNoRows(engine)) {
        if (owner_.OnDefinitionOnly) owner_.OnDefinitionOnly(owner_, n, engine);
        if (TriggersGoWithTables()) WriteTableTriggers(n);
        Progress(n, index, count, 100);
        return;
    }

    if (options.GenerateHeader) CommentBlock("Dumping data for table " + n);
    // The table is emptied only when AddDrop is on and the file does not recreate the table.
    if (options.AddDrop && !objects.Has(doTables)) Line("TRUNCATE TABLE " + n + ";");
    // The number of rows only scales the progress percentages: without a listener it is not asked
    // for (a full scan of a large table), and the row stream itself tells whether there are rows.
    unsigned long long rowCount = 0;
    if (owner_.OnBackupProgress)
        rowCount = ParseCount(FirstValue(fromQuery ? "SELECT COUNT(*) FROM (" + std::string(query) + ") AS dv_query"
                                                   : "SELECT COUNT(*) FROM " + n));
    Progress(n, index, count, 0);

    std::vector<RowColumn> columns;
    std::string selectText;
    // A query dump always lists its columns, since its values need not match the table's column
    // order.
    bool columnList = options.CompleteInsert || fromQuery;
    if (fromQuery) {
        selectText = std::string(query);
    } else {
        TableRowColumns read = ReadRowColumns(*connection_, n);
        columns = std::move(read.columns);
        // Without every column in the table's own order the values need their column list.
        columnList = columnList || read.leftSomeOut;
        selectText = RowSelectText(columns, n);
    }
    // WriteRows reports whether any row was written. An empty line follows the rows, or follows
    // the TRUNCATE line when no rows came.
    if (WriteRows(n, index, count, rowCount, selectText, columns, columnList, fromQuery)) {
        Line("");
    } else if (options.AddDrop && !objects.Has(doTables)) {
        Line("");
    }
    // After the rows, so restored rows do not pass through the triggers again.
    if (TriggersGoWithTables()) WriteTableTriggers(n);
    Progress(n, index, count, 100);
}

bool TCustomMyDumpProcessor::WriteRows(const std::string& n, int index, int count, unsigned long long rowCount,
                                       const std::string& selectText, const std::vector<RowColumn>& columns,
                                       bool columnList, bool fromQuery) {
    RowWriteJob job;
    job.name = n;
    job.selectText = selectText;
    job.columns = columns;
    job.columnList = columnList;
    job.fromQuery = fromQuery;
    job.rowCount = rowCount;
    TableRowWriter writer(*connection_, *output_, owner_.Options, owner_.RowSplitter, owner_.StopRequest,
                          characterSet_.rfind("utf8", 0) == 0);
    writer.PublishRowsTo(owner_.RowsDone);
    std::function<void(int)> progress;
    // The callback captures n, index and count by reference and is only used while Write runs.
    if (owner_.OnBackupProgress) progress = [&](int percent) { Progress(n, index, count, percent); };
    const bool any = writer.Write(job, progress);
    // rowsWritten_ adds up the rows of every table in the run and is reset at the start of
    // Backup().
    rowsWritten_ += writer.RowsWritten();
    return any;
}


void TCustomMyDumpProcessor::WriteTableTriggers(const std::string& n) {
    auto [databasePart, objectPart] = SplitQualifiedName(n);
    const std::string database = databasePart.empty() ? currentDatabase_ : UnquoteName(databasePart);
    const std::string table = UnquoteName(objectPart);
    // Only the single table the Backup() probe found without triggers is skipped; every other
    // table runs the trigger query.
    if (triggerFreeTable_ == database + '\0' + table) return;
    TriggerWriter writer(*connection_, *output_, owner_.Options, owner_.Options.AddDrop && !owner_.Objects.Has(doTables));
    writer.Write("EVENT_OBJECT_SCHEMA = " + SqlString(database) + " AND EVENT_OBJECT_TABLE = " + SqlString(table),
                 "Triggers for table " + n);
}

}  // namespace dumpvakt
