#include "integrity/file_size_text.h"

namespace dumpvakt {

std::string FileSizeText(std::uint64_t bytes, char decimalMark) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    unsigned __int128 divisor = 1;
    while (unit < 4 && bytes >= divisor * 1024) {
        divisor *= 1024;
        ++unit;
    }
    if (unit == 0) return std::to_string(bytes) + " B";
    // Whole numbers only: the C locale of the process (a window program sets the user's) never
    // changes the decimal mark.
    const auto tenths = static_cast<std::uint64_t>((static_cast<unsigned __int128>(bytes) * 10 + divisor / 2) / divisor);
    return std::to_string(tenths / 10) + decimalMark + std::to_string(tenths % 10) + " " + kUnits[unit];
}

}  // namespace dumpvakt
