/*
 * Computes SHA-256 with OpenSSL in two ways. As a stream, Write hands each block to a worker
 * thread through a one-block slot guarded by mutex_ and changed_. In one go, OfFile and
 * OfDescriptor read a whole file in large blocks. Digest owns one EVP context, and Hex waits until
 * the slot is empty, then finalises once and keeps the text.
 */
#include "integrity/sha256_sink.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "dump/core/file_system.h"

namespace dumpvakt {

struct Sha256Sink::Digest {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    Digest() {
        if (!context || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("cannot start a SHA-256 digest");
    }
    ~Digest() { EVP_MD_CTX_free(context); }
    void Update(std::string_view bytes) { EVP_DigestUpdate(context, bytes.data(), bytes.size()); }
    std::string Final() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, out, &length);
        return HexText(out, length);
    }
};

std::string HexText(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

// worker_ is declared last, so every other member, digest_ included, is constructed before the
// thread starts using them.
Sha256Sink::Sha256Sink() : digest_(std::make_unique<Digest>()), worker_([this] { Work(); }) {}

Sha256Sink::~Sha256Sink() {
    {
        std::lock_guard lock(mutex_);
        // The worker hashes a block still in the slot before it acts on stop_, so no written byte
        // is lost before the join.
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void Sha256Sink::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    std::unique_lock lock(mutex_);
    // hasPending_ is cleared only after the previous block is hashed. So at most one block waits,
    // and pending_ is never overwritten while it is in use.
    changed_.wait(lock, [this] { return !hasPending_; });
    pending_.assign(bytes.data(), bytes.size());
    hasPending_ = true;
    size_ += bytes.size();
    lock.unlock();
    changed_.notify_all();
}

void Sha256Sink::Work() {
    std::string block;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return hasPending_ || stop_; });
            if (!hasPending_) return;
            // Swapping hands the block over without a copy. The hashing below runs unlocked, so
            // Write can copy the next block meanwhile.
            block.swap(pending_);
        }
        digest_->Update(block);
        {
            std::lock_guard lock(mutex_);
            hasPending_ = false;
        }
        changed_.notify_all();
    }
}

std::string Sha256Sink::Hex() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !hasPending_; });
    // The context is finalised only on the first call; later calls return the kept text.
    if (hex_.empty()) hex_ = digest_->Final();
    return hex_;
}

std::string Sha256Sink::OfFile(const std::string& path) {
    FileDescriptor file(Files().OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    return OfDescriptor(file.get(), path);
}

std::string Sha256Sink::OfDescriptor(int fd, const std::string& path) {
    Digest digest;
    std::vector<char> block(1 << 20);
    for (off_t offset = 0;;) {
        // Reads at an explicit offset, so the descriptor's position never moves. EINTR retries the
        // same offset, and a zero-byte read ends the file.
        const ssize_t n = Files().ReadAt(fd, block.data(), block.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "cannot read " + path);
        }
        if (n == 0) break;
        digest.Update(std::string_view(block.data(), static_cast<std::size_t>(n)));
        offset += n;
    }
    return digest.Final();
}

}  // namespace dumpvakt
