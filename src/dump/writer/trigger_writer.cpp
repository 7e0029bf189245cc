/*
 * Writes the triggers a condition selects as CREATE TRIGGER blocks. The session's client and
 * results character sets, collation and SQL mode are first saved in user variables. Each trigger
 * is then preceded by a SET of the values it was created under, and the saved values are set back
 * after the last trigger. While the definitions are read, ResultsCharacterSet switches the
 * connection's results set to each trigger's own, and PutBack restores it.
 */
#include "dump/writer/trigger_writer.h"

#include "dump/writer/catalog_reads.h"
#include "dump/writer/connection_queries.h"
#include "dump/writer/definition_lines.h"
#include "dump/writer/dump_header.h"
#include "dump/core/name_quoting.h"

namespace dumpvakt {

void TriggerWriter::Write(const std::string& condition, const std::string& title) {
    const std::vector<TriggerListing> triggers = ReadTriggerListings(connection_, condition);
    // When no trigger matches, nothing at all is written, not even the title.
    if (triggers.empty()) return;
    if (options_.GenerateHeader && !title.empty()) WriteCommentBlock(output_, title);
    output_.WriteLine(
        "SET @OLD_TRIGGER_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT, "
        "@OLD_TRIGGER_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS, "
        "@OLD_TRIGGER_COLLATION_CONNECTION=@@COLLATION_CONNECTION, @OLD_TRIGGER_SQL_MODE=@@SQL_MODE;");
    ResultsCharacterSet results(connection_);
    for (const TriggerListing& trigger : triggers) {
        results.Use(trigger.characterSet);
        const std::optional<TriggerDefinition> definition = ReadTriggerDefinition(connection_, condition, trigger.name);
        if (!definition) continue;  // dropped meanwhile
        const std::string& definer = definition->definer;
        // The last '@' splits the user from the host: "app@localhost" gives app and localhost,
        // each quoted on its own. A definer with no '@' is written whole as the user.
        const std::size_t at = definer.rfind('@');
        std::string statement = "CREATE";
        if (!definer.empty()) {
            // The definer is kept: the trigger runs with the same rights after a restore.
            statement += " DEFINER=" + QuoteServerName(definer.substr(0, at), true);
            if (at != std::string::npos) statement += "@" + QuoteServerName(definer.substr(at + 1), true);
        }
        // The trigger and table names follow QuoteNames, while the definer parts are always passed
        // true.
        statement += " TRIGGER " + QuoteServerName(definition->name, options_.QuoteNames) + " " + definition->timing +
                     " " + definition->event + " ON " + QuoteServerName(definition->table, options_.QuoteNames) +
                     " FOR EACH ROW ";
        statement += definition->statement;
        const std::string name = QuoteServerName(trigger.name, options_.QuoteNames);
        if (options_.GenerateHeader) WriteCommentBlock(output_, "Trigger " + name);
        output_.WriteLine("SET CHARACTER_SET_CLIENT=" + PlainSettingWord(trigger.characterSet) +
                          ", CHARACTER_SET_RESULTS=" + PlainSettingWord(trigger.characterSet) +
                          ", COLLATION_CONNECTION=" + PlainSettingWord(trigger.collation) +
                          ", SQL_MODE=" + SqlStringFor(connection_, trigger.sqlMode) + ";");
        // The trigger body may hold semicolons, so the block runs under the $$ delimiter, and the
        // DROP line ends with $$ too.
        output_.WriteLine("DELIMITER $$");
        if (dropFirst_) output_.WriteLine("DROP TRIGGER IF EXISTS " + name + " $$");
        WriteDefinitionAsIs(output_, statement);
        output_.WriteLine("$$");
        output_.WriteLine("DELIMITER ;");
    }
    // Puts the connection's results character set back before the line that restores the file's
    // settings.
    results.PutBack();
    output_.WriteLine(
        "SET CHARACTER_SET_CLIENT=@OLD_TRIGGER_CHARACTER_SET_CLIENT, "
        "CHARACTER_SET_RESULTS=@OLD_TRIGGER_CHARACTER_SET_RESULTS, "
        "COLLATION_CONNECTION=@OLD_TRIGGER_COLLATION_CONNECTION, SQL_MODE=@OLD_TRIGGER_SQL_MODE;");
    output_.WriteLine("");
}

}  // namespace dumpvakt
