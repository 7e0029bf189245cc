#include "app/cli/cli_progress.h"
#include "app/cli/printable_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "integrity/file_size_text.h"

namespace dumpvakt::cli {

namespace {

// Four redraws a second: live enough to watch, few enough to cost nothing.
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);
constexpr const char* kEraseLine = "\r\033[K";

std::string Bytes(std::uint64_t bytes) { return FileSizeText(bytes); }

std::string Amount(CliProgress::Unit unit, std::uint64_t n) {
    return unit == CliProgress::Unit::Bytes ? Bytes(n) : std::to_string(n) + " rows";
}

std::string Duration(double seconds) {
    const auto s = static_cast<unsigned long long>(seconds + 0.5);
    char text[40];
    if (s >= 3600) std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%llu:%02llu", s / 60, s % 60);
    return text;
}

std::size_t TerminalWidth() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

// std::cerr's buffer while the line is shown: whatever is written erases the live line first.
class CliProgress::ErasingBuffer : public PieceBuffer {
public:
    explicit ErasingBuffer(CliProgress& owner) : owner_(owner) {}

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> hold(owner_.lock_);
        owner_.Erase();
        const std::streamsize written = owner_.original_->sputn(s, n);
        if (n > 0) owner_.atLineStart_ = s[n - 1] == '\n';
        owner_.original_->pubsync();
        return written;
    }
    int sync() override {
        std::lock_guard<std::mutex> hold(owner_.lock_);
        return owner_.original_->pubsync();
    }

private:
    CliProgress& owner_;
};

std::string PrintableText(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

bool CliProgress::Wanted(bool forced, bool quiet) { return !quiet && (forced || ::isatty(STDERR_FILENO) == 1); }

CliProgress::CliProgress(bool enabled, std::string command) : enabled_(enabled), command_(std::move(command)) {
    if (!enabled_) return;
    std::cerr.flush();
    buffer_ = std::make_unique<ErasingBuffer>(*this);
    original_ = std::cerr.rdbuf(buffer_.get());
    raw_ = PrintableOutput::Raw(original_);
    since_ = std::chrono::steady_clock::now();
    drawer_ = std::thread([this] { Loop(); });
}

CliProgress::~CliProgress() {
    if (!enabled_) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
        Erase();
    }
    wake_.notify_all();
    drawer_.join();
    std::cerr.rdbuf(original_);
}

void CliProgress::Follow(Unit unit, std::uint64_t estimate, std::function<std::uint64_t()> done) {
    if (!enabled_) return;
    std::lock_guard<std::mutex> hold(lock_);
    unit_ = unit;
    estimate_ = estimate;
    done_ = std::move(done);
    since_ = std::chrono::steady_clock::now();
}

void CliProgress::Unfollow() {
    if (!enabled_) return;
    std::lock_guard<std::mutex> hold(lock_);
    done_ = nullptr;
    Erase();
}

void CliProgress::SetItem(const std::string& item) {
    if (!enabled_) return;
    std::lock_guard<std::mutex> hold(lock_);
    // A new item is shown at once, not first at the next redraw: a table read in less than the
    // redraw interval still shows that it was under way.
    const bool changed = item != item_;
    item_ = item;
    if (changed && !item_.empty()) Draw();
}

void CliProgress::Loop() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!ending_) {
        if (wake_.wait_for(hold, kRedrawEvery, [this] { return ending_; })) break;
        Draw();
    }
}

void CliProgress::Draw() {
    // A report half written stays whole: the line waits for its end.
    if (!done_ || !atLineStart_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since_).count();
    const std::string text = kEraseLine + Line(command_, item_, unit_, done_(), estimate_, seconds, TerminalWidth());
    raw_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
    raw_->pubsync();
    shown_ = true;
}

void CliProgress::Erase() {
    if (!shown_) return;
    raw_->sputn(kEraseLine, 4);
    raw_->pubsync();
    shown_ = false;
}

std::string CliProgress::Line(const std::string& command, const std::string& item, Unit unit, std::uint64_t done,
                              std::uint64_t estimate, double seconds, std::size_t width) {
    std::string figures = ": " + Amount(unit, done);
    // A row estimate is the server's guess and may be passed; then only the count is shown.
    if (estimate > 0 && done <= estimate) {
        figures += " of " + std::string(unit == Unit::Rows ? "~" : "") + Amount(unit, estimate);
        figures += " (" + std::to_string(done * 100 / estimate) + "%)";
    }
    const double rate = seconds >= 0.2 ? static_cast<double>(done) / seconds : 0;
    if (rate > 0) {
        figures += ", " + (unit == Unit::Bytes ? Bytes(static_cast<std::uint64_t>(rate))
                                               : std::to_string(static_cast<std::uint64_t>(rate)) + " rows") + "/s";
        if (estimate > done) figures += ", " + Duration(static_cast<double>(estimate - done) / rate) + " left";
    }
    // One column short of the width: a full line would wrap on some terminals and not be erased.
    const std::size_t room = width > 1 ? width - 1 : 0;
    // A long name (a file's path) gives way to the figures: its end, the telling part, is kept.
    std::string shown = item;
    const std::size_t fixed = command.size() + 1 + figures.size();
    if (!shown.empty() && fixed + shown.size() > room) {
        const std::size_t keep = room > fixed + 3 ? room - fixed - 3 : 0;
        std::size_t from = shown.size() - keep;
        while (from < shown.size() && (static_cast<unsigned char>(shown[from]) & 0xC0) == 0x80) ++from;
        shown = keep > 0 ? "..." + shown.substr(from) : std::string();
    }
    std::string line = command + (shown.empty() ? "" : " " + shown) + figures;
    line = PrintableText(std::move(line));
    if (line.size() > room) line.resize(room);
    return line;
}

}  // namespace dumpvakt::cli
