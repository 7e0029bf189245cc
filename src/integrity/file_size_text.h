// A file's size as people read it: the largest binary unit (B, KiB, MiB, GiB, TiB) in which it is
// at least 1, with one decimal above bytes ("1.5 MiB", "1,5 MiB" with a decimal comma). One form
// for every line that tells a size, so that two sizes side by side compare at a glance.
#pragma once

#include <cstdint>
#include <string>

namespace dumpvakt {

std::string FileSizeText(std::uint64_t bytes, char decimalMark = '.');

}  // namespace dumpvakt
