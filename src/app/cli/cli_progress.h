// The live progress line of dumpvakt-cli backup and restore. While an enabled object lives, one
// line at the bottom of standard error shows the item under way (a table, a file), how much of it
// is done of the estimate, the rate and the time left, redrawn by a thread of its own at most four
// times a second. Every other line written to std::cerr meanwhile first erases the live line and
// the line comes back at the next redraw, so reports are never mixed into it; the line is erased
// when the object goes. A disabled object changes nothing: standard error stays line by line,
// byte for byte, as without it (cron, the journal).
//
// The counts are read from counters the work keeps anyway (an atomic the writer adds its rows to,
// the bytes a script source has read): the work itself never waits for the display.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

namespace dumpvakt::cli {

// `text` with every control byte shown as "?": a name may hold anything, and an escape or a carriage
// return in it must not move the terminal's cursor.
std::string PrintableText(std::string text);

class CliProgress {
public:
    enum class Unit { Rows, Bytes };

    // Whether the line is wanted: standard error is a terminal, or `forced` (--progress); never
    // with `quiet` (--quiet).
    static bool Wanted(bool forced, bool quiet);

    // `command` opens the line ("backup", "restore").
    CliProgress(bool enabled, std::string command);
    ~CliProgress();
    CliProgress(const CliProgress&) = delete;
    CliProgress& operator=(const CliProgress&) = delete;

    bool Enabled() const { return enabled_; }
    // From now on the line counts `unit`s: `done` says how many so far (called on the display's
    // thread, so it must be safe from there), `estimate` is the whole (0: unknown, e.g. a pipe;
    // then only the count and the rate are shown). The rate counts from this call.
    void Follow(Unit unit, std::uint64_t estimate, std::function<std::uint64_t()> done);
    // Stops reading `done` (before what it reads goes away); the line shows nothing until the next
    // Follow.
    void Unfollow();
    // The item under way ("" for none).
    void SetItem(const std::string& item);

    // The line's text for these figures (no control bytes; cut to `width` columns).
    static std::string Line(const std::string& command, const std::string& item, Unit unit, std::uint64_t done,
                            std::uint64_t estimate, double seconds, std::size_t width);

private:
    class ErasingBuffer;
    void Loop();
    void Draw();  // with lock_ held
    void Erase(); // with lock_ held

    bool enabled_;
    std::string command_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool ending_ = false;
    bool shown_ = false;       // the live line is on the terminal
    bool atLineStart_ = true;  // the last byte written by others ended a line
    std::string item_;
    Unit unit_ = Unit::Rows;
    std::uint64_t estimate_ = 0;
    std::function<std::uint64_t()> done_;
    std::chrono::steady_clock::time_point since_;
    std::streambuf* original_ = nullptr;
    std::streambuf* raw_ = nullptr;  // under the printable filter: the line's own cursor controls
    std::unique_ptr<ErasingBuffer> buffer_;
    std::thread drawer_;
};

}  // namespace dumpvakt::cli
