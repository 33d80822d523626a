#pragma once
// The debug log: plain lines, kept for tests and the scenario runner, and
// echoed to standard error when asked.

#include <string>
#include <string_view>
#include <vector>

namespace ts {

class Log {
public:
    void write(std::string line);
    void set_echo(bool echo) { echo_ = echo; }
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    bool echo_ = false;
};

}  // namespace ts
