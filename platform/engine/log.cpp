#include "platform/engine/log.hpp"

#include <cstdio>

namespace ts {

void Log::write(std::string line) {
    if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
    // Keep memory bounded in long sessions; the newest lines matter most.
    if (lines_.size() >= 200000) lines_.erase(lines_.begin(), lines_.begin() + 100000);
    lines_.push_back(std::move(line));
}

bool Log::contains(std::string_view text) const {
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace ts
