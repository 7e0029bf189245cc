// The SHA-256 of a file's bytes as they are written: a byte sink placed beside the file (TeeSink)
// that hashes on a thread of its own, so the dump's row loop only copies each block it writes and
// goes on while the previous block is hashed. OpenSSL picks the processor's SHA instructions.
// Hex() waits for the last block and gives the digest in lower-case hex; Size() is the byte count.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "dump/core/dump_output.h"

namespace dumpvakt {

class Sha256Sink final : public ByteSink {
public:
    Sha256Sink();
    ~Sha256Sink() override;
    Sha256Sink(const Sha256Sink&) = delete;
    Sha256Sink& operator=(const Sha256Sink&) = delete;

    void Write(std::string_view bytes) override;
    // The digest of every byte written; no Write() may follow.
    std::string Hex();
    std::uint64_t Size() const { return size_; }

    // The digest of a whole file's bytes, read in large blocks; throws std::system_error.
    static std::string OfFile(const std::string& path);
    // The same for the open regular file `fd`, read from its start without moving its reading
    // position; `path` names it in errors.
    static std::string OfDescriptor(int fd, const std::string& path);

private:
    void Work();

    struct Digest;
    std::unique_ptr<Digest> digest_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string pending_;      // the block waiting for the hashing thread
    bool hasPending_ = false;
    bool stop_ = false;
    std::uint64_t size_ = 0;
    std::string hex_;
    std::thread worker_;
};

// The lower-case hex text of `bytes`.
std::string HexText(const unsigned char* bytes, std::size_t size);

}  // namespace dumpvakt
