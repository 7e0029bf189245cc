// A fresh temporary folder for one test, removed with everything in it when the object goes,
// and a scoped environment variable that is restored (or unset) when it goes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dumpvakt::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path as text with a trailing "/", as the program's folder texts are.
    std::string folder() const { return path_.string() + "/"; }
    // Writes `content` to path()/name (creating parent folders) and returns the full path.
    std::filesystem::path WriteFile(const std::string& name, const std::string& content) const;
    // Reads a whole file as bytes.
    static std::string ReadFile(const std::filesystem::path& file);

private:
    std::filesystem::path path_;
};

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace dumpvakt::testing
