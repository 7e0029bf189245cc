#include "dump/sql/script_kind.h"

#include <sys/stat.h>

#include <algorithm>

#include "dump/sql/my_parser.h"
#include "dump/sql/packed_script.h"
#include "dump/sql/script_ending.h"

namespace dumpvakt {

namespace {

std::string Upper(std::string_view word) {
    std::string upper(word);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// The content of a versioned comment ("/*!50001 ... */", "/*M!100101 ... */"), or nothing.
bool VersionedContent(std::string_view comment, std::string_view& content) {
    std::size_t at;
    if (comment.starts_with("/*!")) at = 3;
    else if (comment.starts_with("/*M!")) at = 4;
    else return false;
    while (at < comment.size() && comment[at] >= '0' && comment[at] <= '9') ++at;
    content = comment.substr(at);
    if (content.ends_with("*/")) content.remove_suffix(2);
    return true;
}

// Reads the words of the statements in a text and notes what each CREATE makes.
class CreateFinder {
public:
    bool createsView = false;
    bool createsTable = false;

    void Scan(std::string_view text) {
        MemoryScriptSource source(text);
        TMyParser parser(source);
        for (;;) {
            const Lexeme lexeme = parser.Next();
            if (lexeme.kind == LexemeKind::End) return;
            const std::string_view t = parser.Text(lexeme);
            std::string_view inner;
            if (lexeme.kind == LexemeKind::Comment && VersionedContent(t, inner)) {
                Scan(inner);
            } else if (lexeme.kind == LexemeKind::Symbol && t == ";") {
                words_ = 0;
                creating_ = false;
            } else if (lexeme.kind == LexemeKind::Word) {
                Word(Upper(t));
            }
        }
    }

private:
    void Word(const std::string& word) {
        if (words_++ == 0) {
            creating_ = word == "CREATE";
            return;
        }
        if (!creating_) return;
        // The first object word after CREATE (and its OR REPLACE, ALGORITHM, DEFINER, SQL
        // SECURITY, TEMPORARY clauses) says what is made.
        static const char* const kObjects[] = {"DATABASE", "SCHEMA",  "FUNCTION", "PROCEDURE", "TRIGGER", "EVENT",
                                               "INDEX",    "USER",    "ROLE",     "SEQUENCE",  "SERVER",  "PACKAGE"};
        if (word == "TABLE") createsTable = true;
        else if (word == "VIEW") createsView = true;
        else if (std::find(std::begin(kObjects), std::end(kObjects), word) == std::end(kObjects)) return;
        creating_ = false;
    }

    int words_ = 0;
    bool creating_ = false;
};

}  // namespace

ScriptKind ScriptKindOf(std::string_view headText) {
    CreateFinder finder;
    try {
        finder.Scan(headText);
    } catch (const ScannerError&) {
        // What was read before the character still counts.
    }
    return finder.createsView && !finder.createsTable ? ScriptKind::View : ScriptKind::Table;
}

ScriptKind ScriptKindOf(const FileScriptSource& file) {
    std::string raw(kScriptHeadBytes, '\0');
    raw.resize(file.ReadAt(0, raw.data(), raw.size()));
    if (StartsZstd(raw)) {
        // The first bytes of a compressed file's text (those decoded before any damage).
        FileLookSource packed(file);
        raw.resize(kScriptHeadBytes);
        std::size_t have = 0;
        try {
            const std::unique_ptr<ScriptSource> text = OpenZstdScript(packed);
            while (have < raw.size()) {
                const std::size_t n = text->Read(raw.data() + have, raw.size() - have);
                if (n == 0) break;
                have += n;
            }
        } catch (const PackedScriptError&) {
        }
        raw.resize(have);
    }
    return ScriptKindOf(DecodedScriptHead(raw));
}

std::vector<PlannedScript> RestoreOrder(const std::vector<std::string>& files) {
    std::vector<std::size_t> regular;
    std::vector<PlannedScript> tables, views;
    std::vector<PlannedScript> order;
    for (std::size_t i = 0; i < files.size(); ++i) {
        order.push_back({i, ScriptKind::Table});
        struct stat st {};
        // Only a regular file is opened here: opening a named pipe would wait for its writer.
        if (files[i] == "-" || ::stat(files[i].c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        ScriptKind kind = ScriptKind::Table;
        try {
            kind = ScriptKindOf(FileScriptSource(files[i]));
        } catch (const std::exception&) {
            // A file that cannot be read now fails at its turn.
        }
        regular.push_back(i);
        (kind == ScriptKind::View ? views : tables).push_back({i, kind});
    }
    tables.insert(tables.end(), views.begin(), views.end());
    for (std::size_t k = 0; k < regular.size(); ++k) order[regular[k]] = tables[k];
    return order;
}

}  // namespace dumpvakt
