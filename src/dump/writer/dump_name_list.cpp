/*
 * Parses the comma- or semicolon-separated name lists the dump is configured with, prints them
 * back quoted, and drops repeated names while keeping each one's first position.
 */
#include "dump/writer/dump_name_list.h"

#include <unordered_set>

#include "dump/core/name_quoting.h"

namespace dumpvakt {

std::string_view TrimText(std::string_view text) {
    // Every byte up to 0x20 counts as blank, control characters included. The unsigned cast keeps
    // bytes of 0x80 and above from counting as blank, since they are negative as plain char.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

void DumpNameList::SetText(std::string_view text) {
    names_.clear();
    text = TrimText(text);
    while (true) {
        const std::size_t cut = text.find_first_of(",;");
        std::string_view piece = TrimText(text.substr(0, cut));
        // Only an outer pair of one quote character is removed. Splitting happens first, so
        // "`a,b`" yields the two names "`a" and "b`".
        if (piece.size() >= 2 && (piece.front() == '`' || piece.front() == '"' || piece.front() == '\'') &&
            piece.back() == piece.front())
            piece = piece.substr(1, piece.size() - 2);
        if (!piece.empty()) names_.emplace_back(piece);
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 1);
    }
}

std::string DumpNameList::Text() const {
    std::string text;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (i) text += ',';
        text += QuoteQualifiedName(names_[i]);
    }
    return text;
}

std::vector<std::string> DistinctNames(const std::vector<std::string>& names) {
    std::vector<std::string> distinct;
    // The set holds views into `names`, which outlives the loop, so seen names are not copied a
    // second time.
    std::unordered_set<std::string_view> seen;
    distinct.reserve(names.size());
    for (const std::string& name : names)
        if (seen.insert(name).second) distinct.push_back(name);
    return distinct;
}

}  // namespace dumpvakt
