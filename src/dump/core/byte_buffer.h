// A growable byte buffer for the dump writer's hot paths: appending never zero-fills, clearing keeps
// the memory, so a buffer reused for every row and value allocates only when a row is larger than
// any before it.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace dumpvakt {

class ByteBuffer {
public:
    explicit ByteBuffer(std::size_t initialCapacity = 0) { Reserve(initialCapacity); }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* data() const { return data_.get(); }
    std::string_view view() const { return {data_.get(), size_}; }
    char back() const { return data_[size_ - 1]; }

    void Clear() { size_ = 0; }
    // Gives the memory back (the buffer stays usable).
    void Release() {
        data_.reset();
        size_ = capacity_ = 0;
    }
    void Truncate(std::size_t size) { size_ = size; }

    void Append(std::string_view bytes) {
        char* p = Extend(bytes.size());
        if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    }
    void Append(char c) {
        if (size_ == capacity_) Reserve(size_ + 1);
        data_[size_++] = c;
    }
    // Makes room for `n` more bytes and returns where they go; the size already counts them.
    char* Extend(std::size_t n) {
        if (capacity_ - size_ < n) Reserve(size_ + n);
        char* p = data_.get() + size_;
        size_ += n;
        return p;
    }

    void Reserve(std::size_t capacity) {
        if (capacity <= capacity_) return;
        std::size_t grown = capacity_ < 256 ? 256 : capacity_ * 2;
        if (grown < capacity) grown = capacity;
        auto bigger = std::make_unique_for_overwrite<char[]>(grown);
        if (size_) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = grown;
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace dumpvakt
