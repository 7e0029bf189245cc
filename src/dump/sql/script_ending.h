// Whether a script file has its end. A dump that was cut off (a full disk, a killed writer, a
// copy that stopped) is often still valid SQL up to its last complete statement, so running it
// would drop the live table and put back only the rows it still holds. A file tells who wrote it
// by its first lines, and each writer closes its files with known last lines:
// - the program's dump writer: "-- Dumpvakt version: " first; last, one of OurWriterLastLines();
// - the peers mariadb-dump and mysqldump: "-- MariaDB dump " or "-- MySQL dump " first (after
//   mariadb-dump's optional sandbox-mode line); last, "-- Dump completed" (with or without date);
// - any other file (a hand-written script) has no known end and is taken as it is.
// A file with no text at all, or whose whole text is the beginning of a known first line, is
// incomplete too. Blanks after the last line do not count.
//
// The check works on the file's first and last few kilobytes (kScriptHeadBytes, kScriptTailBytes)
// in any of the runner's encodings (byte-order marks as the runner reads them); for a compressed
// file, on those of its decoded text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dump/core/dump_errors.h"
#include "dump/sql/script_source.h"

namespace dumpvakt {

// A script file that lacks its end. Raised before any statement of a regular file runs, and
// after the run for a pipe (whose end is known only then).
class IncompleteScriptError : public DumpError {
public:
    IncompleteScriptError(const std::string& fileName, const std::string& reason)
        : DumpError("incomplete file " + fileName + ": " + reason), fileName_(fileName), reason_(reason) {}
    const std::string& FileName() const { return fileName_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string fileName_;
    std::string reason_;
};

inline constexpr std::size_t kScriptHeadBytes = 4096;
inline constexpr std::size_t kScriptTailBytes = 4096;

enum class ScriptOrigin { Empty, OurWriter, Peer, Other };

// Every line the program's dump writer has ended a file with, older files' included. A file of
// ours is complete when its last line is one of them.
const std::vector<std::string_view>& OurWriterLastLines();

// Who wrote a script, from the decoded text of its first bytes. `whole` says the text is the
// entire file (so a text that stops inside a known first line is a cut file of that writer).
ScriptOrigin ScriptOriginOf(std::string_view headText, bool whole);

// The text of a script's first bytes as the runner reads them (byte-order mark dropped, UTF-16
// decoded to UTF-8).
std::string DecodedScriptHead(std::string_view rawHead);

// Empty when the script has its end; otherwise why not, for the report. `rawHead` is the file's
// first bytes (up to kScriptHeadBytes), `rawTail` its last bytes (up to kScriptTailBytes), `size`
// the file's length in bytes; byte-order marks are read as the script runner reads them.
std::string MissingScriptEnd(std::string_view rawHead, std::string_view rawTail, std::uint64_t size);

// Looks at a regular file's first and last bytes without moving its reading position. A
// compressed file (packed_script.h) is decoded through to reach the end of its text; a stream
// that cannot be decoded to its end lacks its end, the reason saying why.
std::string MissingScriptEnd(const FileScriptSource& file);

// Passes another source's bytes through and keeps its first and last few kilobytes, so a pipe's
// end can be checked once it has been read through.
class EndWatchingSource : public ScriptSource {
public:
    explicit EndWatchingSource(ScriptSource& inner) : inner_(inner) {}
    std::size_t Read(char* dst, std::size_t size) override;
    // Why the bytes read so far lack their end (empty when they have it).
    std::string MissingEnd() const { return MissingScriptEnd(head_, tail_, total_); }

private:
    ScriptSource& inner_;
    std::string head_;
    std::string tail_;
    std::uint64_t total_ = 0;
};

}  // namespace dumpvakt
