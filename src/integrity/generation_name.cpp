/*
 * Converts between a run's ISO 8601 start time and its generation folder name, and turns a folder
 * name back into an order key. Both parsers check each character position against a fixed layout
 * with Digits and Is, then reject impossible dates, times and offsets through Valid. Only the name
 * parser also reads a "-N" sequence and turns local time plus offset into UTC seconds.
 */
#include "integrity/generation_name.h"

#include <ctime>

namespace dumpvakt {

namespace {

// Reads `count` decimal digits at `at`; false when one is not a digit.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    // Checked before reading, so a short text fails instead of being read past its end.
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool Is(std::string_view text, std::size_t at, char c) { return at < text.size() && text[at] == c; }

struct Fields {
    int year, month, day, hour, minute, second, offsetHours, offsetMinutes;
    bool negative;
};

bool ValidDate(int year, int month, int day) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The table allows 29 for February, and the leap rule below narrows it: 2024-02-29 passes, but
    // 1900-02-29 fails because 1900 is divisible by 100 and not by 400.
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month != 2 || day <= 28 || leap;
}

// Every field comes from Digits, so none is negative and only the upper bounds need checking.
bool Valid(const Fields& f) {
    return ValidDate(f.year, f.month, f.day) && f.hour < 24 && f.minute < 60 && f.second < 60 && f.offsetHours <= 14 &&
           f.offsetMinutes < 60;
}

}  // namespace

std::optional<std::string> GenerationNameOf(std::string_view iso) {
    // 2026-12-13T02:15:00+01:00
    Fields f{};
    if (iso.size() != 25 || !Digits(iso, 0, 4, f.year) || !Is(iso, 4, '-') || !Digits(iso, 5, 2, f.month) ||
        !Is(iso, 7, '-') || !Digits(iso, 8, 2, f.day) || !Is(iso, 10, 'T') || !Digits(iso, 11, 2, f.hour) ||
        !Is(iso, 13, ':') || !Digits(iso, 14, 2, f.minute) || !Is(iso, 16, ':') || !Digits(iso, 17, 2, f.second) ||
        !(Is(iso, 19, '+') || Is(iso, 19, '-')) || !Digits(iso, 20, 2, f.offsetHours) || !Is(iso, 22, ':') ||
        !Digits(iso, 23, 2, f.offsetMinutes))
        return std::nullopt;
    if (!Valid(f)) return std::nullopt;
    std::string name;
    name.reserve(22);
    // Example: "2026-12-13T02:15:00+01:00" gives "2026-12-13", "_", "021500", "+" and "0100". That
    // is 22 characters, the size reserved above.
    name.append(iso.substr(0, 10));
    name += '_';
    name.append(iso.substr(11, 2)).append(iso.substr(14, 2)).append(iso.substr(17, 2));
    name += iso[19];
    name.append(iso.substr(20, 2)).append(iso.substr(23, 2));
    return name;
}

std::string GenerationNameWithSequence(const std::string& name, unsigned sequence) {
    return sequence <= 1 ? name : name + "-" + std::to_string(sequence);
}

std::optional<GenerationKey> ParseGenerationName(std::string_view name) {
    // 2026-12-13_021500+0100[-N]
    Fields f{};
    if (name.size() < 22 || !Digits(name, 0, 4, f.year) || !Is(name, 4, '-') || !Digits(name, 5, 2, f.month) ||
        !Is(name, 7, '-') || !Digits(name, 8, 2, f.day) || !Is(name, 10, '_') || !Digits(name, 11, 2, f.hour) ||
        !Digits(name, 13, 2, f.minute) || !Digits(name, 15, 2, f.second) || !(Is(name, 17, '+') || Is(name, 17, '-')) ||
        !Digits(name, 18, 2, f.offsetHours) || !Digits(name, 20, 2, f.offsetMinutes))
        return std::nullopt;
    if (!Valid(f)) return std::nullopt;
    f.negative = name[17] == '-';
    GenerationKey key;
    if (name.size() > 22) {
        // "-N" with N from 2, without leading zeros, so each sequence has exactly one name.
        const std::string_view rest = name.substr(23);
        // A leading zero is refused so that "-02" is no second name for 2. At most six digits keep
        // the value within an int.
        if (name[22] != '-' || rest.empty() || rest.size() > 6 || rest[0] == '0') return std::nullopt;
        int sequence = 0;
        // "-1" is refused because sequence 1 is the plain name.
        if (!Digits(rest, 0, rest.size(), sequence) || sequence < 2) return std::nullopt;
        key.sequence = static_cast<unsigned>(sequence);
    }
    std::tm local{};
    local.tm_year = f.year - 1900;
    local.tm_mon = f.month - 1;
    local.tm_mday = f.day;
    local.tm_hour = f.hour;
    local.tm_min = f.minute;
    local.tm_sec = f.second;
    const std::int64_t offset = (f.offsetHours * 3600 + f.offsetMinutes * 60) * (f.negative ? -1 : 1);
    // timegm reads the wall-clock fields as if they were UTC, and subtracting the offset gives the
    // real moment. So 02:15:00+0100 becomes 01:15:00 UTC, and 02:10+0100 lands an hour after
    // 02:10+0200.
    key.utcSeconds = static_cast<std::int64_t>(timegm(&local)) - offset;
    return key;
}

}  // namespace dumpvakt
