/*
 * Writes a CREATE TABLE text as file lines by breaking only at CR, LF or CR LF inside the blank
 * lexemes between tokens. Breaks inside strings, quoted names and comments stay inside their
 * token's text and are copied unchanged. Any other definition goes out as one WriteLine call.
 */
#include "dump/writer/definition_lines.h"

#include <string>

#include "dump/sql/my_parser.h"
#include "dump/sql/script_source.h"

namespace dumpvakt {

void WriteDefinition(DumpOutput& output, std::string_view text) {
    std::string line;
    bool lineOpen = true;  // no line break since the last line was written (or the start)
    bool wroteAny = false;
    auto endLine = [&] {
        output.WriteLine(line);
        line.clear();
        lineOpen = false;
        wroteAny = true;
    };
    MemoryScriptSource source(text);
    TMyParser parser(source);
    std::size_t done = 0;  // bytes of `text` handled
    try {
        for (;;) {
            parser.Keep(parser.Offset());
            const Lexeme lexeme = parser.Next();
            if (lexeme.kind == LexemeKind::End) break;
            const std::string_view piece = parser.Text(lexeme);
            if (lexeme.kind != LexemeKind::Blank) {
                line.append(piece);
                lineOpen = true;
            } else {
                for (std::size_t i = 0; i < piece.size(); ++i) {
                    const char c = piece[i];
                    if (c == '\r' || c == '\n') {
                        // A CR LF pair counts as one break, while a lone CR or LF each ends a
                        // line: for "a\r\n\nb" the lines written are "a", "" and "b".
                        if (c == '\r' && i + 1 < piece.size() && piece[i + 1] == '\n') ++i;
                        endLine();
                    } else {
                        line += c;
                        lineOpen = true;
                    }
                }
            }
            // `done` moves on only after a whole lexeme has been added, so on a scanner error the
            // copy starts at the failing lexeme's first byte.
            done = static_cast<std::size_t>(lexeme.end);
        }
    } catch (const ScannerError&) {
        // The rest goes as it is: its bytes matter more than its line ends.
        line.append(text.substr(done));
        lineOpen = true;
    }
    // A text ending in a line break gets no extra empty line. An empty text still writes one empty
    // line, so every definition gives at least one line.
    if (lineOpen && (!line.empty() || !wroteAny)) output.WriteLine(line);
}

void WriteDefinitionAsIs(DumpOutput& output, std::string_view text) { output.WriteLine(text); }

}  // namespace dumpvakt
