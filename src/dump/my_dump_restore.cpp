// The restoring side of the dump component: each call runs one script through a TMyScript of its
// own, with the component's connection, OnError and OnRestoreProgress.
#include <string>

#include "dump/my_dump.h"
#include "dump/my_script.h"
#include "dump/script_source.h"

namespace dumpvakt {

namespace {

// Forwards the script's error and progress callbacks to the dump's own, passing the dump itself; a
// callback the dump lacks is left unset. The lambdas hold a reference to the dump, so the script
// must not outlive it.
void PrepareScript(TDADump& dump, TMyScript& script) {
    if (dump.OnError)
        script.OnError = [&dump](const std::exception& e, const std::string& sql, TErrorAction& action) {
            dump.OnError(dump, e, sql, action);
        };
    if (dump.OnRestoreProgress) script.OnProgress = [&dump](int percent) { dump.OnRestoreProgress(dump, percent); };
}

// Raises DumpError before any file or stream is touched when the dump has no connection.
DumpConnection& RequireConnection(const TDADump& dump) {
    if (!dump.Connection()) throw DumpError("Connection is not defined");
    return *dump.Connection();
}

}  // namespace

void TDADump::RestoreFromFile(const std::string& fileName) {
    DumpConnection& connection = RequireConnection(*this);
    FileScriptSource file(fileName);
    TMyScript script(connection);
    PrepareScript(*this, script);
    script.ExecuteStream(file, file.Size());
}

void TDADump::RestoreFromStream(std::istream& stream) {
    DumpConnection& connection = RequireConnection(*this);
    // Clears earlier error flags so the seeks can work; the end position gives the size for
    // progress, then the stream goes back to its start.
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (!stream) throw DumpError("The script stream cannot be read from its start");
    StreamScriptSource source(stream);
    TMyScript script(connection);
    PrepareScript(*this, script);
    // A failed tellg (negative) or an empty stream gives size 0, which turns progress reporting
    // off in Run.
    script.ExecuteStream(source, end > 0 ? static_cast<std::uint64_t>(end) : 0);
}

void TDADump::Restore() {
    DumpConnection& connection = RequireConnection(*this);
    std::string text;
    // Every line, the last one included, is ended with CRLF.
    for (const std::string& line : SQL) {
        text += line;
        text += "\r\n";
    }
    TMyScript script(connection);
    PrepareScript(*this, script);
    script.ExecuteText(text);
}

}  // namespace dumpvakt
