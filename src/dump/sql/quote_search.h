// The byte search every reader of SQL text makes inside a quoted string: the next closing quote or
// backslash. A string's text is most of a dump file's bytes, so it looks at eight bytes at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace dumpvakt {

// The first `quote` or backslash in [p, e), or e.
inline const char* FindQuoteOrBackslash(const char* p, const char* e, char quote) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const std::uint64_t q = kOnes * static_cast<unsigned char>(quote);
    const std::uint64_t bs = kOnes * static_cast<unsigned char>('\\');
    while (std::endian::native == std::endian::little && e - p >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        const std::uint64_t x = v ^ q;
        const std::uint64_t y = v ^ bs;
        // A zero byte in x or y marks a match; the lowest marked byte is exact (little-endian).
        const std::uint64_t hit = ((x - kOnes) & ~x & kHighs) | ((y - kOnes) & ~y & kHighs);
        if (hit) return p + (__builtin_ctzll(hit) >> 3);
        p += 8;
    }
    while (p < e && *p != quote && *p != '\\') ++p;
    return p;
}

}  // namespace dumpvakt
