// What a script file brings back, judged by its content (never by its name): a view file creates
// a view and no table in its first statements; everything else counts as a table file. A restore
// of several files runs table files before view files, so a view never waits for a base table
// that sorts after it.
//
// Only a regular file can be looked at before it runs; anything else (a pipe) keeps its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dump/sql/script_source.h"

namespace dumpvakt {

enum class ScriptKind { Table, View };

// From the decoded text of a script's first bytes. Versioned comments count as the statements
// they hold (peers write "/*!50001 CREATE ... VIEW ... */"). A text the scanner cannot read is a
// table file.
ScriptKind ScriptKindOf(std::string_view headText);
// Looks at a regular file's first bytes (of its text, for a compressed file) without moving its
// reading position.
ScriptKind ScriptKindOf(const FileScriptSource& file);

struct PlannedScript {
    std::size_t index;  // into the given list
    ScriptKind kind;    // Table for anything that could not be looked at
};

// The order in which to run `files`: the regular files' places taken by the table files, then the
// view files, each group in the given order; every other file (a pipe, standard input "-", a file
// that cannot be opened now) keeps its place.
std::vector<PlannedScript> RestoreOrder(const std::vector<std::string>& files);

}  // namespace dumpvakt
