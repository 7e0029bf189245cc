// Writes a definition the server gave (a CREATE TABLE, VIEW, TRIGGER or routine text) as lines of
// a dump file. Only the line breaks between tokens become the file's line ends; a line break inside
// a quoted string, a quoted name or a comment is copied byte for byte, so a string literal of a
// trigger body or a name holding a line feed comes back exactly as it was. The statement lexer of
// the script runner decides where tokens are.
#pragma once

#include <string_view>

#include "dump/dump_output.h"

namespace dumpvakt {

// Like DumpOutput::WriteText, but splitting only at line breaks between tokens. A text the lexer
// cannot read to its end is split up to that point and the rest is copied unchanged.
void WriteDefinition(DumpOutput& output, std::string_view text);

}  // namespace dumpvakt
