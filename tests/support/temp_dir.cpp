/*
 * Makes a fresh folder under the system's temporary directory with mkdtemp and removes it
 * recursively on destruction, offers write and read helpers that throw on failure, and overrides
 * one environment variable, remembering its earlier value to restore or unset it on destruction.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace dumpvakt::testing {

TempDir::TempDir() {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable buffer, and path_
    // is set only once that has worked.
    std::string pattern = (std::filesystem::temp_directory_path() / "dumpvakt-test.XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::WriteFile(const std::string& name, const std::string& content) const {
    std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
}

std::string TempDir::ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    // old_ stays empty when the variable was unset, so the destructor unsets it instead of setting
    // it to an empty value.
    if (const char* v = std::getenv(name_.c_str())) old_ = v;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace dumpvakt::testing
