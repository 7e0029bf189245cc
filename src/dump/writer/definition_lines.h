// Writes a definition the server gave as lines of a dump file.
//
// A table's definition (CREATE TABLE) is the server's own layout of the table: only the line
// breaks between its tokens become the file's line ends, and a line break inside a quoted string, a
// quoted name or a comment is copied byte for byte. The statement lexer decides where tokens are.
//
// A trigger, view, routine or event definition is the text its author wrote, kept by the server
// and shown again in its catalog: it is written exactly as the server has it, every line break
// inside it included, and only the line the writer ends it with gets the file's CR LF. So the
// catalog's text of the object is the same after a restore.
#pragma once

#include <string_view>

#include "dump/core/dump_output.h"

namespace dumpvakt {

// Like DumpOutput::WriteText, but splitting only at line breaks between tokens. A text the lexer
// cannot read to its end is split up to that point and the rest is copied unchanged.
void WriteDefinition(DumpOutput& output, std::string_view text);

// A trigger, view, routine or event definition: its bytes unchanged, then the file's line end.
void WriteDefinitionAsIs(DumpOutput& output, std::string_view text);

}  // namespace dumpvakt
