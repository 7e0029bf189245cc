/*
 * Answers two questions about character sets by name: whether a set is in the fixed list that
 * comes back unchanged through Unicode, and which set a collation belongs to. Both work on
 * lowercased names.
 */
#include "dump/writer/text_character_sets.h"

#include <array>

#include "dump/writer/connection_queries.h"

namespace dumpvakt {

namespace {

constexpr std::array<std::string_view, 20> kCarriedThroughUnicode = {
    "utf8mb4", "utf8mb3", "utf8", "ucs2", "utf16", "utf16le", "utf32", "binary", "latin1", "latin2",
    "latin5", "latin7", "cp850", "cp852", "cp866", "keybcs2", "koi8r", "koi8u", "macce", "macroman"};

}  // namespace

// Any name not in the list, an unknown one included, gives false.
bool CarriesEveryValueThroughUnicode(std::string_view characterSet) {
    const std::string lower = AsciiLower(characterSet);
    for (std::string_view name : kCarriedThroughUnicode)
        if (lower == name) return true;
    return false;
}

// "SJIS_Japanese_CI" gives "sjis"; a name with no "_" is returned whole, lowercased.
std::string CharacterSetOfCollation(std::string_view collation) {
    if (collation.empty()) return std::string();
    if (collation == "binary") return "binary";
    // Character set names hold no "_"; the collation's name begins with its set's and a "_".
    return AsciiLower(collation.substr(0, collation.find('_')));
}

}  // namespace dumpvakt
