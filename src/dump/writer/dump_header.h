// The header of a dump file: program version, server and client versions, the date of the script,
// the server and the database, in the program's Norwegian date and time forms; and the comment
// block that opens each section of the file.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "dump/core/dump_output.h"

namespace dumpvakt {

// The program's version text in dump headers.
inline constexpr const char* kDumpProgramVersion = "11.46/64";

// dd.MM.yyyy HH:mm:ss; the time part is left out when it is exactly midnight.
std::string FormatScriptDate(const std::tm& local);

struct DumpHeaderFacts {
    std::string serverVersion;
    std::string clientVersion;
    std::tm scriptDate{};
    std::string host;
    std::string database;
};

// The eight header lines, the last one empty.
std::vector<std::string> DumpHeaderLines(const DumpHeaderFacts& facts);

// "-- ", "-- " + title (kept on one line), "-- " and an empty line.
void WriteCommentBlock(DumpOutput& output, const std::string& title);

}  // namespace dumpvakt
