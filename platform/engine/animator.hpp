#pragma once
// A small animator: boolean parameters choose a state, and a state moves an
// object (itself or a child) through keyframed local poses.
//
//   {"type": "Animator", "parameters": ["Up", "down"], "states": [
//      {"name": "open",   "when": "Up",   "keys": [{"time": 0.6, "rotation": [0, 0, 80]}]},
//      {"name": "closed", "when": "down", "keys": [{"time": 0.6, "rotation": [0, 0, 0]}]}]}
//
// The first state whose parameter is true runs ("!Name" means false; an empty
// condition always holds); when no state matches, the current one carries
// on. A key without a time-0 key starts from the pose the object had when the
// state began. A looping state runs for as long as the animator is enabled.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/registry.hpp"

namespace ts {

struct AnimKey {
    float time = 0;
    bool has_position = false;
    bool has_rotation = false;
    Vec3 position{0, 0, 0};
    Vec3 rotation{0, 0, 0};  // Euler degrees
};

struct AnimState {
    std::string name;
    std::string when;    // parameter name, "!name", or empty
    std::string target;  // child path; empty = the animator's own object
    bool loop = false;
    std::vector<AnimKey> keys;

    static void load_field(AnimState& s, const Json& j, LoadContext& c);
    float length() const { return keys.empty() ? 0 : keys.back().time; }
};

class Animator : public Behaviour {
public:
    std::vector<std::string> parameters;
    std::vector<AnimState> states;
    float speed = 1.0f;

    static void describe(Describe<Animator>& d);

    void set_bool(const std::string& name, bool value);
    bool get_bool(const std::string& name) const;
    bool has_parameter(std::string_view name) const;
    bool has_state(std::string_view name) const;
    // The running state's name, empty before any state ran.
    const std::string& current_state() const;
    float state_time() const { return state_time_; }

    void update() override;

private:
    int choose_state() const;
    void begin_state(int index);
    Transform* target_of(const AnimState& s);

    std::unordered_map<std::string, bool> values_;
    int current_ = -1;
    float state_time_ = 0;
    Vec3 start_position_{0, 0, 0};
    Quat start_rotation_{1, 0, 0, 0};
};

}  // namespace ts
