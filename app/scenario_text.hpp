#pragma once
// What every scenario command shares: splitting a line into words, strict
// number parsing, and finding the component or object a command names.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ts {

class Component;
class Engine;
class GameObject;
struct TypeInfo;

namespace scenario {

// A day of game time: the most any one command may run.
inline constexpr double max_game_seconds = 86400;

std::string trim(const std::string& s);
std::string trim_left(const std::string& s);
// Splits off the first word; `rest` keeps its inner and trailing spaces.
std::string first_word(const std::string& s, std::string& rest);
std::vector<std::string> words(const std::string& s);

// Refuses a wrong number of words with "expected USAGE", or with the first
// word too many.
bool word_count(const std::vector<std::string>& w, size_t least, size_t most, const char* usage, std::string& error);

// Whole-word numbers only: no spaces, no trailing letters. Real numbers are
// plain decimals (no nan, inf or hex) that stay finite as a float.
bool parse_int(const std::string& s, int& v);
bool parse_real(const std::string& s, double& v);
bool parse_float(const std::string& s, float& v);
bool parse_bool(const std::string& s, bool& v);
// Seconds of game time from 0 up to a day.
bool parse_seconds(const std::string& s, double& v, std::string& error);
std::string format_real(double v);

// What a command names, written
//   TYPE            the first TYPE component (inactive objects count too)
//   TYPE#K          the K-th one, from 0
//   X.NAME          a field or method of the component X names
//   X.LIST[K]       element K of a list field
//   X.REF->TYPE     the TYPE component on the object the reference names
//   /PATH->TYPE     the TYPE component on the object at that path
// `component` and `type` are the component the last NAME belongs to.
struct Target {
    Component* component = nullptr;
    const TypeInfo* type = nullptr;
    std::string member;            // the last NAME; empty when there is none
    std::optional<size_t> index;   // its [K]
    std::string text;              // as written, for messages
};

bool find_target(Engine& engine, const std::string& text, Target& t, std::string& error);

// The object a target names: the component's own object when there is no
// member, else the object its reference field (or list element) refers to.
GameObject* target_object(const Target& t, std::string& error);
// A plain field or list element as text, and set from text.
bool read_field(const Target& t, std::string& value, std::string& error);
bool write_field(const Target& t, const std::string& value, std::string& error);

}  // namespace scenario
}  // namespace ts
