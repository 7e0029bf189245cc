// Script files that arrive compressed. A zstd stream is recognised by its first four bytes, the
// magic of a frame (28 B5 2F FD) or of a skippable frame (50..5F 2A 4D 18; pzstd and other tools
// start with one), never by a file name (a pipe has none), wherever the dump engine reads a script:
// the restore of a file, a pipe or standard input, the look at a file's end (script_ending.h) and
// at its first statements (script_kind.h). The engine itself uses the standard library only: the
// program installs the zstd decoder at start-up (compression/zstd_script_source.h). Without one a
// compressed script is refused with a clear reason, never run or judged as text.
//
// A stream that cannot be decoded to its end (damaged, or cut short inside a frame) raises
// PackedScriptError; a regular file is decoded through once before any of its statements runs,
// so such a file is refused whole rather than run up to the damage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dump/core/dump_errors.h"
#include "dump/sql/script_source.h"

namespace dumpvakt {

// A compressed stream that cannot be read to its end; the text says why.
class PackedScriptError : public DumpError {
public:
    using DumpError::DumpError;
};

// Makes a source of a script's text from the source of its zstd stream (which must outlive it).
using ScriptDecoder = std::function<std::unique_ptr<ScriptSource>(ScriptSource& packed)>;

// The magic of a zstd frame; a skippable frame's differs (StartsZstd knows both). Both are 4 bytes.
inline constexpr std::string_view kZstdMagic("\x28\xB5\x2F\xFD", 4);

// True when `head` (a script's first bytes) starts a zstd stream: a frame or a skippable frame.
bool StartsZstd(std::string_view head);

// Installs the zstd decoder (an empty function removes it) and returns the one it replaces. Done
// once at start-up, before any script is read.
ScriptDecoder InstallZstdScriptDecoder(ScriptDecoder decoder);

// The text of the zstd stream `packed`; throws PackedScriptError when no decoder is installed.
std::unique_ptr<ScriptSource> OpenZstdScript(ScriptSource& packed);

// A regular file read front to back from where its reading began, through ReadAt, so its own
// reading position does not move.
class FileLookSource : public ScriptSource {
public:
    explicit FileLookSource(const FileScriptSource& file) : file_(file) {}
    std::size_t Read(char* dst, std::size_t size) override;

private:
    const FileScriptSource& file_;
    std::uint64_t pos_ = 0;
};

struct PackedScriptCheck {
    std::uint64_t textSize = 0;  // bytes of text decoded
    std::string missingEnd;      // why the text lacks its end (script_ending.h); empty when it has it
};

// Decodes a regular file's zstd stream through to its end without moving its reading position.
// A stream that cannot be decoded to its end lacks its end too (the reason says why).
PackedScriptCheck CheckPackedScript(const FileScriptSource& file);
// The same for a zstd stream read from `packed` to its end.
PackedScriptCheck CheckPackedScript(ScriptSource& packed);

struct CheckedPackedText {
    std::unique_ptr<ScriptSource> text;  // reads `file` from its start
    std::uint64_t textSize = 0;
};

// For a regular file that holds a zstd stream: decoded through once, then its text to run. Null
// text when the file is not compressed; IncompleteScriptError (script_ending.h) under the file's
// name when the stream cannot be decoded to its end or its text lacks its end.
CheckedPackedText OpenCheckedPackedFile(FileScriptSource& file);

}  // namespace dumpvakt
