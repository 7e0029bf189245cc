// What dumpvakt-cli prints is read by a person on a terminal or in a log, and much of it quotes
// names from the database or the disk (tables, files, the server's messages about them), which
// may hold any byte: an escape sequence in a table's name would clear the screen, retitle the
// window or rewrite the line above. While a PrintableOutput lives, standard output and standard
// error show every control byte except line feed and tab as "?"; everything else, UTF-8 text
// included, passes as it is.
#pragma once

#include <memory>
#include <streambuf>

namespace dumpvakt::cli {

// A stream buffer without a buffer of its own that takes what is written in pieces (xsputn):
// a single character goes there too.
class PieceBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override;
};

class PrintableOutput {
public:
    PrintableOutput();
    ~PrintableOutput();
    PrintableOutput(const PrintableOutput&) = delete;
    PrintableOutput& operator=(const PrintableOutput&) = delete;

    // The buffer that `buffer` writes into when it is one of these, else `buffer` itself: the live
    // progress line puts its own cursor controls there.
    static std::streambuf* Raw(std::streambuf* buffer);

private:
    class Buffer;
    std::unique_ptr<Buffer> out_, err_;
};

}  // namespace dumpvakt::cli
