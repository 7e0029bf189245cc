/*
 * Runs a SQL script on one connection, one statement at a time. ExecuteStream detects the encoding
 * and picks the source wrapper and position unit, and Run passes each statement from a
 * TMyScriptProcessor to ExecuteStatement while reporting progress. Each statement runs with the
 * connection's Unicode and UTF-8 modes set for UTF-16LE or UTF-8 text and cleared for eight-bit
 * text. The earlier modes are restored afterwards. A failure goes to OnError, whose action decides
 * whether the script stops, continues or raises. scannerLock_ guards the scanner pointer and the
 * break flag, so BreakExec can stop a scan from another thread.
 */
#include "dump/my_script.h"

#include <optional>

#include "dump/general_error_report.h"
#include "dump/script_encoding.h"

namespace dumpvakt {

namespace {

// Gives OnError the statement without its surrounding blanks.
std::string Trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Sets the connection's Unicode and UTF-8 modes for one statement and gives each its own earlier
// value back when it goes.
class StatementModes {
public:
    // Only modes that differ are switched, and the destructor switches back only what now differs,
    // so even a failed statement leaves both modes as they were.
    StatementModes(DumpConnection& connection, bool on)
        : connection_(connection), unicode_(connection.UnicodeMode()), utf8_(connection.Utf8Mode()) {
        if (unicode_ != on) connection_.SetUnicodeMode(on);
        if (utf8_ != on) connection_.SetUtf8Mode(on);
    }
    ~StatementModes() {
        if (connection_.UnicodeMode() != unicode_) connection_.SetUnicodeMode(unicode_);
        if (connection_.Utf8Mode() != utf8_) connection_.SetUtf8Mode(utf8_);
    }
    StatementModes(const StatementModes&) = delete;
    StatementModes& operator=(const StatementModes&) = delete;

private:
    DumpConnection& connection_;
    bool unicode_;
    bool utf8_;
};

}  // namespace

bool TMyScript::ExecuteStream(ScriptSource& raw, std::uint64_t size) {
    DetectedEncoding detected = DetectScriptEncoding(raw);
    // Counts the bytes after the detected text start; a size at or below that start gives 0, which
    // turns progress off.
    const std::uint64_t textBytes = size > detected.textStart ? size - detected.textStart : 0;
    switch (detected.encoding) {
        case ScriptEncoding::Utf16Le: {
            Utf16LeScriptSource decoded(raw);
            // Progress here counts UTF-16 code units, so the byte count is halved.
            return Run(decoded, PositionUnit::Utf16CodeUnit, true, textBytes / 2);
        }
        case ScriptEncoding::Utf8:
            return Run(raw, PositionUnit::Byte, true, textBytes);
        case ScriptEncoding::EightBit:
            break;
    }
    // Eight-bit text: the bytes already read during detection are replayed before the rest of raw.
    PrefixedScriptSource text(std::move(detected.readAhead), raw);
    return Run(text, PositionUnit::Byte, false, textBytes);
}

void TMyScript::ExecuteText(std::string_view text) {
    MemoryScriptSource source(text);
    Run(source, PositionUnit::Byte, false, text.size());
}

void TMyScript::BreakExec() {
    std::lock_guard lock(scannerLock_);
    breakRequested_ = true;
    if (scanner_) scanner_->Stop();
}

bool TMyScript::Run(ScriptSource& text, PositionUnit unit, bool hadByteOrderMark, std::uint64_t size) {
    TMyScriptProcessor scanner(text, Delimiter, unit);
    {
        std::lock_guard lock(scannerLock_);
        scanner_ = &scanner;
        // A break requested before this scanner existed still stops it.
        if (breakRequested_) scanner.Stop();
    }
    // Clears scanner_ on every exit, exceptions included, so BreakExec never reaches a destroyed
    // scanner.
    struct Detach {
        TMyScript& script;
        ~Detach() {
            std::lock_guard lock(script.scannerLock_);
            script.scanner_ = nullptr;
        }
    } detach{*this};

    int lastPercent = -1;
    ScannedStatement statement;
    bool toTheEnd = true;
    for (;;) {
        {
            std::lock_guard lock(scannerLock_);
            // NextStatement runs under the lock, so a Stop() from BreakExec cannot race the scan;
            // a scan ended by a break returns false with toTheEnd false.
            if (!scanner.NextStatement(statement)) {
                toTheEnd = !breakRequested_;
                break;
            }
        }
        if (!statement.skip && !ExecuteStatement(statement.text, hadByteOrderMark)) {
            toTheEnd = false;
            break;
        }
        if (OnProgress && size > 0) {
            // The percent comes from where the current statement starts: a statement at unit 500
            // of 2000 gives 25.
            lastPercent = static_cast<int>(scanner.StatementStart() * 100 / size);
            OnProgress(lastPercent);
        }
    }
    // 100 is reported at the end only when the whole source was consumed and the last value
    // reported was not already 100.
    if (OnProgress && size > 0 && lastPercent != 100 && scanner.Position() == size) OnProgress(100);
    return toTheEnd;
}

bool TMyScript::ExecuteStatement(std::string_view sql, bool hadByteOrderMark) {
    std::exception_ptr failure;
    {
        StatementModes modes(connection_, hadByteOrderMark);
        try {
            connection_.Execute(sql);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
    }
    // The modes are restored before the error is handled, because their scope closes first.
    return failure ? HandleFailure(failure, sql) : true;
}

bool TMyScript::HandleFailure(const std::exception_ptr& failure, std::string_view sql) {
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError& e) {
        // A lost connection is raised at once, without going through OnError.
        if (IsConnectionLost(e.errorNumber())) throw;
        return HandleStatementError(e, sql);
    } catch (const std::exception& e) {
        return HandleStatementError(e, sql);
    }
}

// Called inside the handler of the statement's error, so "throw;" raises that error.
bool TMyScript::HandleStatementError(const std::exception& e, std::string_view sql) {
    // Without OnError the default eaException applies, and ReportGeneralError's result decides
    // whether the error is raised or the script goes on.
    TErrorAction action = eaException;
    if (OnError) OnError(e, Trimmed(sql), action);
    switch (action) {
        // Stops the script without an error; Run then returns false.
        case eaAbort:
            return false;
        case eaFail:
            throw;
        case eaException:
            if (!ReportGeneralError(e.what())) throw;
            return true;
        case eaContinue:
            return true;
    }
    return true;
}

}  // namespace dumpvakt
