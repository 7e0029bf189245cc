#include "dump/sql/script_ending.h"

#include "dump/core/dump_format.h"
#include "dump/sql/packed_script.h"

#include <algorithm>
#include <array>

namespace dumpvakt {

namespace {

constexpr std::string_view kOurFirstLine = "-- Dumpvakt version: ";
constexpr std::array<std::string_view, 2> kPeerFirstLines = {"-- MariaDB dump ", "-- MySQL dump "};
// mariadb-dump may open its files with this line before its header.
constexpr std::string_view kPeerSandboxLine = "/*M!999999";
constexpr std::string_view kPeerLastLine = "-- Dump completed";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

std::string_view AfterFirstLine(std::string_view text) {
    const std::size_t end = text.find('\n');
    return end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
}

std::string_view LastLine(std::string_view text) {
    text = TrimBlanks(text);
    const std::size_t lineBreak = text.find_last_of("\r\n");
    return lineBreak == std::string_view::npos ? text : TrimBlanks(text.substr(lineBreak + 1));
}

// Text of the script's bytes from file offset `offset`, as the runner reads them: without the
// byte-order mark, UTF-16 decoded to UTF-8.
std::string Decoded(std::string_view raw, std::uint64_t offset, std::string_view rawHead) {
    const bool utf16 = rawHead.starts_with("\xFF\xFE");
    const std::uint64_t textStart = utf16 ? 2 : rawHead.starts_with("\xEF\xBB") ? 3 : 0;
    if (offset < textStart) raw.remove_prefix(std::min<std::uint64_t>(raw.size(), textStart - offset));
    else if (utf16 && (offset - textStart) % 2 != 0) raw.remove_prefix(1);  // half a code unit
    if (!utf16) return std::string(raw);
    MemoryScriptSource bytes(raw);
    Utf16LeScriptSource text(bytes);
    std::string out;
    char block[4096];
    while (std::size_t n = text.Read(block, sizeof block)) out.append(block, n);
    return out;
}

}  // namespace

std::string DecodedScriptHead(std::string_view rawHead) { return Decoded(rawHead, 0, rawHead); }

const std::vector<std::string_view>& OurWriterLastLines() {
    static const std::vector<std::string_view> lines = {
        // The character set put back: the last line of every file the program has written.
        "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;",
        // A file written without a character set ends with the SQL mode put back.
        "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;",
        // The session time zone put back: the last line the writer writes today.
        kLastLine,
    };
    return lines;
}

ScriptOrigin ScriptOriginOf(std::string_view headText, bool whole) {
    std::string_view text = headText;
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    if (text.empty()) return whole ? ScriptOrigin::Empty : ScriptOrigin::Other;
    if (text.starts_with(kOurFirstLine)) return ScriptOrigin::OurWriter;
    if (FirstLine(text).starts_with(kPeerSandboxLine)) {
        const std::string_view rest = AfterFirstLine(text);
        if (rest.empty() && whole) return ScriptOrigin::Peer;  // cut after the sandbox line
        text = rest;
    }
    for (std::string_view first : kPeerFirstLines)
        if (text.starts_with(first)) return ScriptOrigin::Peer;
    if (whole) {
        // The whole file stops inside a first line: a cut file of that writer.
        const std::string_view all = TrimBlanks(text);
        if (kOurFirstLine.starts_with(all)) return ScriptOrigin::OurWriter;
        for (std::string_view first : kPeerFirstLines)
            if (first.starts_with(all)) return ScriptOrigin::Peer;
    }
    return ScriptOrigin::Other;
}

std::string MissingScriptEnd(std::string_view rawHead, std::string_view rawTail, std::uint64_t size) {
    const std::string head = DecodedScriptHead(rawHead);
    const ScriptOrigin origin = ScriptOriginOf(head, size <= rawHead.size());
    if (origin == ScriptOrigin::Empty) return "the file is empty";
    if (origin == ScriptOrigin::Other) return std::string();
    const std::string tail = Decoded(rawTail, size - rawTail.size(), rawHead);
    const std::string_view last = LastLine(tail);
    if (origin == ScriptOrigin::Peer)
        return last.starts_with(kPeerLastLine) ? std::string()
                                               : "the dump's last line \"-- Dump completed\" is missing";
    const auto& known = OurWriterLastLines();
    if (std::find(known.begin(), known.end(), last) != known.end() || last.starts_with(kPeerLastLine))
        return std::string();
    return "the dump writer's closing lines are missing";
}

std::string MissingScriptEnd(const FileScriptSource& file) {
    const std::uint64_t size = file.Size();
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, kScriptHeadBytes)), '\0');
    head.resize(file.ReadAt(0, head.data(), head.size()));
    // A compressed file's end is the end of its text: the whole stream is decoded to reach it.
    if (StartsZstd(head)) return CheckPackedScript(file).missingEnd;
    const std::uint64_t tailBytes = std::min<std::uint64_t>(size, kScriptTailBytes);
    std::string tail(static_cast<std::size_t>(tailBytes), '\0');
    tail.resize(file.ReadAt(size - tailBytes, tail.data(), tail.size()));
    return MissingScriptEnd(head, tail, size);
}

std::size_t EndWatchingSource::Read(char* dst, std::size_t size) {
    const std::size_t n = inner_.Read(dst, size);
    if (n == 0) return 0;
    total_ += n;
    if (head_.size() < kScriptHeadBytes) head_.append(dst, std::min(n, kScriptHeadBytes - head_.size()));
    if (n >= kScriptTailBytes) {
        tail_.assign(dst + n - kScriptTailBytes, kScriptTailBytes);
    } else {
        tail_.append(dst, n);
        if (tail_.size() > kScriptTailBytes) tail_.erase(0, tail_.size() - kScriptTailBytes);
    }
    return n;
}

}  // namespace dumpvakt
