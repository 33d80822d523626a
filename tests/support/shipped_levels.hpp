#pragma once
// The shipped level files, in name order, and a headless game to load one in.

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/options.hpp"
#include "tests/support/temp_dir.hpp"

namespace ts::test {

inline std::vector<std::filesystem::path> shipped_level_files() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TS_CONTENT_DIR) / "levels"))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Options for a headless game that saves into `data`.
inline AppOptions headless_options(const TempDir& data) {
    AppOptions options;
    options.headless = true;
    options.data_dir = data.path();
    return options;
}

}  // namespace ts::test
