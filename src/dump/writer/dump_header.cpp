/*
 * Builds the fixed header lines of a dump file and the comment block that opens each section, with
 * the date written day.month.year.
 */
#include "dump/writer/dump_header.h"

#include "dump/core/name_quoting.h"

#include <cstdio>

namespace dumpvakt {

std::string FormatScriptDate(const std::tm& t) {
    char text[64];
    // tm_mon counts from zero and tm_year from 1900, hence the +1 and +1900 in both branches.
    if (t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0)
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    else
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                      t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::vector<std::string> DumpHeaderLines(const DumpHeaderFacts& facts) {
    return {
        std::string("-- Dumpvakt version: ") + kDumpProgramVersion,
        "-- MySQL server version: " + facts.serverVersion,
        "-- MySQL client version: " + facts.clientVersion,
        "-- Script date " + FormatScriptDate(facts.scriptDate),
        "-- " + std::string(70, '-') + " ",
        "-- Server: " + facts.host,
        "-- Database: " + facts.database,
        "",
    };
}

void WriteCommentBlock(DumpOutput& output, const std::string& title) {
    output.WriteLine("-- ");
    // The title passes through CommentText before it goes into the comment line.
    output.WriteLine("-- " + CommentText(title));
    output.WriteLine("-- ");
    output.WriteLine("");
}

}  // namespace dumpvakt
