// The restoring side of the dump component: each call runs one script through a TMyScript of its
// own, with the component's connection, OnError and OnRestoreProgress, inside a session guard, so
// whatever the script leaves open or changed in the session is ended and put back before the next
// one. A script file must have its end (script_ending.h): a regular file is checked before any of
// its statements runs, anything else (a pipe) once it has been read through. A zstd-compressed
// script (packed_script.h) is decoded on the way; a regular file or seekable stream of one is
// decoded through once before it runs.
#include <algorithm>
#include <istream>
#include <string>

#include "dump/writer/my_dump.h"
#include "dump/restore/my_script.h"
#include "dump/sql/packed_script.h"
#include "dump/sql/script_ending.h"
#include "dump/restore/script_session_guard.h"
#include "dump/sql/script_source.h"

namespace dumpvakt {

// Makes a running script known to its dump component for BreakRestore while it runs.
class RunningScript {
public:
    RunningScript(TDADump& dump, TMyScript& script) : dump_(dump) {
        std::lock_guard lock(dump_.runningLock_);
        dump_.breakRunning_ = [&script] { script.BreakExec(); };
        if (dump_.breakRequested_) script.BreakExec();
    }
    ~RunningScript() {
        std::lock_guard lock(dump_.runningLock_);
        dump_.breakRunning_ = nullptr;
    }
    RunningScript(const RunningScript&) = delete;
    RunningScript& operator=(const RunningScript&) = delete;

private:
    TDADump& dump_;
};

namespace {

void PrepareScript(TDADump& dump, TMyScript& script) {
    if (dump.OnError)
        script.OnError = [&dump](const std::exception& e, const std::string& sql, TErrorAction& action) {
            dump.OnError(dump, e, sql, action);
        };
    if (dump.OnRestoreProgress) script.OnProgress = [&dump](int percent) { dump.OnRestoreProgress(dump, percent); };
}

DumpConnection& RequireConnection(const TDADump& dump) {
    if (!dump.Connection()) throw DumpError("Connection is not defined");
    return *dump.Connection();
}

// Runs a script in a session guard; true when it was read to its end.
bool RunGuarded(TDADump& dump, DumpConnection& connection, ScriptSource& source, std::uint64_t size) {
    ScriptSessionGuard guard(connection);
    TMyScript script(connection);
    PrepareScript(dump, script);
    RunningScript running(dump, script);
    return script.ExecuteStream(source, size);
}

// RunGuarded for a source whose bytes may be decoded on the way: a stream that cannot be decoded
// to its end ends the run as a file without its end.
bool RunPacked(TDADump& dump, DumpConnection& connection, ScriptSource& source, std::uint64_t size,
               const std::string& name) {
    try {
        return RunGuarded(dump, connection, source, size);
    } catch (const PackedScriptError& e) {
        throw IncompleteScriptError(name, e.what());
    }
}

// Looks at a seekable stream's first and last bytes and puts it back at its start.
std::string MissingStreamEnd(std::istream& stream, std::uint64_t size) {
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, kScriptHeadBytes)), '\0');
    stream.seekg(0, std::ios::beg);
    stream.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(stream.gcount()));
    stream.clear();
    const std::uint64_t tailBytes = std::min<std::uint64_t>(size, kScriptTailBytes);
    std::string tail(static_cast<std::size_t>(tailBytes), '\0');
    stream.seekg(static_cast<std::streamoff>(size - tailBytes), std::ios::beg);
    stream.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    tail.resize(static_cast<std::size_t>(stream.gcount()));
    stream.clear();
    stream.seekg(0, std::ios::beg);
    return MissingScriptEnd(head, tail, size);
}

// A seekable stream holding a zstd stream: decoded through once to its end, then run.
void RestorePackedStream(TDADump& dump, DumpConnection& connection, std::istream& stream) {
    stream.clear();
    stream.seekg(0, std::ios::beg);
    StreamScriptSource whole(stream);
    const PackedScriptCheck check = CheckPackedScript(whole);
    if (!check.missingEnd.empty()) throw IncompleteScriptError("(stream)", check.missingEnd);
    stream.clear();
    stream.seekg(0, std::ios::beg);
    StreamScriptSource packed(stream);
    const std::unique_ptr<ScriptSource> text = OpenZstdScript(packed);
    RunPacked(dump, connection, *text, check.textSize, "(stream)");
}

}  // namespace

void TDADump::BreakRestore() {
    std::lock_guard lock(runningLock_);
    breakRequested_ = true;
    if (breakRunning_) breakRunning_();
}

void TDADump::RestoreFromFile(const std::string& fileName) {
    RequireConnection(*this);
    FileScriptSource file(fileName);
    RestoreFromSource(file);
}

void TDADump::RestoreFromSource(FileScriptSource& file) {
    DumpConnection& connection = RequireConnection(*this);
    if (file.IsRegular()) {
        // Decoded through once first: a damaged or cut stream is refused before any statement.
        if (const CheckedPackedText packed = OpenCheckedPackedFile(file); packed.text) {
            RunPacked(*this, connection, *packed.text, packed.textSize, file.Name());
            return;
        }
        const std::string missing = MissingScriptEnd(file);
        if (!missing.empty()) throw IncompleteScriptError(file.Name(), missing);
        RunGuarded(*this, connection, file, file.Size());
        return;
    }
    // A pipe: its first bytes say whether it is compressed, and are run with the rest.
    PrefixedScriptSource raw(ReadUpTo(file, kZstdMagic.size()), file);
    std::unique_ptr<ScriptSource> text;
    if (StartsZstd(raw.Prefix())) text = OpenZstdScript(raw);
    EndWatchingSource watched(text ? *text : static_cast<ScriptSource&>(raw));
    if (!RunPacked(*this, connection, watched, 0, file.Name())) return;
    const std::string missing = watched.MissingEnd();
    if (!missing.empty()) throw IncompleteScriptError(file.Name(), missing);
}

void TDADump::RestoreFromStream(std::istream& stream) {
    DumpConnection& connection = RequireConnection(*this);
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (!stream) throw DumpError("The script stream cannot be read from its start");
    const std::uint64_t size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    StreamScriptSource source(stream);
    if (StartsZstd(ReadUpTo(source, kZstdMagic.size()))) {
        RestorePackedStream(*this, connection, stream);
        return;
    }
    stream.clear();
    stream.seekg(0, std::ios::beg);
    const std::string missing = MissingStreamEnd(stream, size);
    if (!missing.empty()) throw IncompleteScriptError("(stream)", missing);
    RunGuarded(*this, connection, source, size);
}

void TDADump::Restore() {
    DumpConnection& connection = RequireConnection(*this);
    std::string text;
    for (const std::string& line : SQL) {
        text += line;
        text += "\r\n";
    }
    ScriptSessionGuard guard(connection);
    TMyScript script(connection);
    PrepareScript(*this, script);
    script.ExecuteText(text);
}

}  // namespace dumpvakt
