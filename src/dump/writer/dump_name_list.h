// A list of object names for the dump component (tables, routines, triggers). Set from one text,
// the names split at "," and ";"; read back joined with "," and quoted where a name needs it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dumpvakt {

class DumpNameList {
public:
    // Trims the text, splits it at every "," and ";" (quotes are not looked at), trims each piece,
    // removes a matching pair of enclosing backticks, double quotes or single quotes, and drops
    // empty pieces.
    void SetText(std::string_view text);
    // The names joined with ",", each quoted with backticks when it needs it.
    std::string Text() const;

    // Adds one name as it is (no splitting, no quote removal): a name given already quoted, such as
    // `a.b`, stays one identifier.
    void Add(std::string name) { names_.push_back(std::move(name)); }
    void Clear() { names_.clear(); }
    bool Empty() const { return names_.empty(); }
    std::size_t Count() const { return names_.size(); }
    const std::vector<std::string>& Names() const { return names_; }
    void SetNames(std::vector<std::string> names) { names_ = std::move(names); }

private:
    std::vector<std::string> names_;
};

// `names` with every name given more than once kept only where it first comes (names compared
// exactly, as the server compares table names): a table named twice is one table, written once.
std::vector<std::string> DistinctNames(const std::vector<std::string>& names);

// Removes characters up to and including space from both ends.
std::string_view TrimText(std::string_view text);

}  // namespace dumpvakt
