// The generation folders a run keeps in its history folder, as the tests list them to see what a
// run kept or removed.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "integrity/generation_name.h"

namespace dumpvakt::testing {

// The names of the generations in the history folder `history`, oldest first (none when it is
// not there).
inline std::vector<std::string> GenerationNames(const std::filesystem::path& history) {
    std::vector<std::pair<GenerationKey, std::string>> found;
    if (std::filesystem::exists(history))
        for (const auto& e : std::filesystem::directory_iterator(history))
            if (auto key = ParseGenerationName(e.path().filename().string()))
                found.push_back({*key, e.path().filename()});
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.second);
    return names;
}

}  // namespace dumpvakt::testing
