// The names of the generation folders in "Historikk/": the run's start in local time with its UTC
// offset, "YYYY-MM-DD_HHMMSS+hhmm" (e.g. 2026-12-13_021500+0100). The offset makes the name say
// which moment it is even across the autumn clock change, when the same wall-clock hour comes
// twice. A second run that starts in the same second gets "-2", "-3", ... after the name.
//
// Generations are ordered by the moment they name (local time less its offset) and then by that
// sequence number, never by the text: after the clock goes back, 02:10+0100 comes after
// 02:50+0200.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dumpvakt {

struct GenerationKey {
    std::int64_t utcSeconds = 0;  // the moment, seconds since the epoch
    unsigned sequence = 1;        // 1 for the plain name, N for "-N"

    bool operator<(const GenerationKey& other) const {
        return utcSeconds != other.utcSeconds ? utcSeconds < other.utcSeconds : sequence < other.sequence;
    }
};

// The generation name of a run that started at `isoStart` (ISO 8601 with its UTC offset, as the
// manifest's "snapshot start": 2026-12-13T02:15:00+01:00). nullopt when the text is not one.
std::optional<std::string> GenerationNameOf(std::string_view isoStart);

// `name` with sequence number `sequence` (2 and up: "name-2"); `name` itself for 1.
std::string GenerationNameWithSequence(const std::string& name, unsigned sequence);

// The order key of a generation folder's name; nullopt when the name is not one this program
// gives (also for dates and times that do not exist and offsets beyond ±14 hours).
std::optional<GenerationKey> ParseGenerationName(std::string_view name);

}  // namespace dumpvakt
