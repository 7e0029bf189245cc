/*
 * Sanitises standard output and error by swapping their stream buffers: each Buffer wraps the
 * original buffer, copies every piece written, turns control bytes into "?" and passes the copy
 * on. The constructor installs both wrappers, the destructor flushes and restores the originals,
 * and Raw reaches past a wrapper to the unfiltered target.
 */
#include "app/cli/printable_output.h"

#include <iostream>
#include <string>

namespace dumpvakt::cli {

PieceBuffer::int_type PieceBuffer::overflow(int_type c) {
    // EOF is not a character to write; returning not_eof reports success without output.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

class PrintableOutput::Buffer : public PieceBuffer {
public:
    explicit Buffer(std::streambuf* target) : target_(target) {}
    std::streambuf* target() const { return target_; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        clean_.assign(s, static_cast<std::size_t>(n));
        for (char& c : clean_) {
            const auto byte = static_cast<unsigned char>(c);
            // ESC (0x1b) becomes "?"; bytes from 0x80 up pass, so UTF-8 stays whole.
            if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f) c = '?';
        }
        return target_->sputn(clean_.data(), n);
    }
    int sync() override { return target_->pubsync(); }

private:
    std::streambuf* target_;
    std::string clean_;  // reused: no allocation per line once it has grown
};

PrintableOutput::PrintableOutput()
    : out_(std::make_unique<Buffer>(std::cout.rdbuf())), err_(std::make_unique<Buffer>(std::cerr.rdbuf())) {
    std::cout.rdbuf(out_.get());
    std::cerr.rdbuf(err_.get());
}

PrintableOutput::~PrintableOutput() {
    // Flushing first pushes pending output through the filter before the original buffers return.
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(out_->target());
    std::cerr.rdbuf(err_->target());
}

std::streambuf* PrintableOutput::Raw(std::streambuf* buffer) {
    const auto* own = dynamic_cast<Buffer*>(buffer);
    return own ? own->target() : buffer;
}

}  // namespace dumpvakt::cli
