#pragma once
// A fresh folder under the system's temp folder, removed with its contents.

#include <filesystem>
#include <string>

namespace ts::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a text file (folders included) and returns its path.
    std::filesystem::path write(const std::string& relative, const std::string& text) const;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A whole file's bytes; empty when it cannot be read.
std::string read_bytes(const std::filesystem::path& p);
// Replaces a file's contents with exactly `bytes`.
void write_bytes(const std::filesystem::path& p, const std::string& bytes);

}  // namespace ts::test
