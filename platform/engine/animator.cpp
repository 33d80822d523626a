/*
 * Plays keyframed motion on transforms, with the state picked by named booleans. Each update
 * chooses a state from the current booleans, starts it if it differs from the one playing,
 * advances its time and writes a blended pose to the state's target. Starting a state captures the
 * target's pose, which serves as the blend source until a key supplies one. States come from scene
 * data through load_field, which requires key times in order because the sampling depends on it.
 */
#include "platform/engine/animator.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

namespace {
// current_state returns a reference, so its answer for "nothing playing" must be an object that
// outlives the call.
const std::string no_state;
}

// Fields not named in the object keep the values they had. An unknown key is an error, so a
// misspelt one does not pass unnoticed.
void AnimState::load_field(AnimState& s, const Json& j, LoadContext& c) {
    if (!j.is_object()) fail_field("expected a state object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k == "name") FieldCodec<std::string>::load(s.name, *it, c);
        else if (k == "when") FieldCodec<std::string>::load(s.when, *it, c);
        else if (k == "target") FieldCodec<std::string>::load(s.target, *it, c);
        else if (k == "loop") FieldCodec<bool>::load(s.loop, *it, c);
        else if (k == "keys") {
            if (!it->is_array()) fail_field("keys: expected a list");
            s.keys.clear();
            // Starting below zero lets a first key at time 0 through. Equal times are accepted too
            // and make a jump: just past that time, the later key is the blend source.
            float last = -1;
            for (const auto& kj : *it) {
                if (!kj.is_object() || !kj.contains("time")) fail_field("keys: each key needs a \"time\"");
                AnimKey key;
                for (auto kt = kj.begin(); kt != kj.end(); ++kt) {
                    if (kt.key() == "time") FieldCodec<float>::load(key.time, *kt, c);
                    else if (kt.key() == "position") {
                        FieldCodec<Vec3>::load(key.position, *kt, c);
                        // The flags let a key drive position, rotation or both; update leaves
                        // alone whatever the key it heads for does not carry.
                        key.has_position = true;
                    } else if (kt.key() == "rotation") {
                        FieldCodec<Vec3>::load(key.rotation, *kt, c);
                        key.has_rotation = true;
                    } else {
                        throw LoadError(kt.key(), "unknown key in an animation key");
                    }
                }
                if (key.time < last) fail_field("keys: times must not go back");
                last = key.time;
                s.keys.push_back(key);
            }
        } else {
            throw LoadError(k, "unknown key in an animator state");
        }
    }
}

void Animator::describe(Describe<Animator>& d) {
    d.field("parameters", &Animator::parameters).field("states", &Animator::states).field("speed", &Animator::speed);
}

// Takes any name, without checking it against the declared parameters.
void Animator::set_bool(const std::string& name, bool value) { values_[name] = value; }

// Uses find so that reading adds no entry; a name never set reads as false.
bool Animator::get_bool(const std::string& name) const {
    auto it = values_.find(name);
    return it != values_.end() && it->second;
}

bool Animator::has_parameter(std::string_view name) const {
    return std::find(parameters.begin(), parameters.end(), name) != parameters.end();
}

bool Animator::has_state(std::string_view name) const {
    for (const auto& s : states)
        if (s.name == name) return true;
    return false;
}

const std::string& Animator::current_state() const {
    return current_ >= 0 ? states[static_cast<size_t>(current_)].name : no_state;
}

// The first match wins, so order is priority. An empty condition matches at once and hides the
// states after it, which suits a fallback at the end. "!run" matches while "run" is false or was
// never set.
int Animator::choose_state() const {
    for (size_t i = 0; i < states.size(); ++i) {
        const std::string& w = states[i].when;
        if (w.empty()) return static_cast<int>(i);
        const bool negate = w.front() == '!';
        const bool v = get_bool(negate ? w.substr(1) : w);
        if (v != negate) return static_cast<int>(i);
    }
    return -1;
}

Transform* Animator::target_of(const AnimState& s) {
    return s.target.empty() ? &transform() : transform().find(s.target);
}

void Animator::begin_state(int index) {
    current_ = index;
    state_time_ = 0;
    if (Transform* t = target_of(states[static_cast<size_t>(index)])) {
        start_position_ = t->local_position();
        start_rotation_ = t->local_rotation();
    }
}

void Animator::update() {
    const int want = choose_state();
    // With no match the current state plays on, and a state that is still wanted is not restarted.
    if (want >= 0 && want != current_) begin_state(want);
    if (current_ < 0) return;
    const AnimState& s = states[static_cast<size_t>(current_)];
    Transform* t = target_of(s);
    if (!t || s.keys.empty()) return;
    state_time_ += engine().time().delta_time * speed;
    float at = state_time_;
    const float len = s.length();
    // Only the local copy wraps or is held: with a length of 2, a time of 2.5 samples at 0.5 when
    // looping and at 2 otherwise. The length test keeps fmod from dividing by zero.
    if (s.loop && len > 0) at = std::fmod(at, len);
    else at = std::min(at, len);

    // The key pair around `at`; before the first key we blend from the start pose.
    Vec3 p0 = start_position_, r0_pos = p0;
    Quat q0 = start_rotation_;
    float t0 = 0;
    const AnimKey* next = &s.keys.back();
    // Finds the first key at or after the sample time, gathering the latest position and rotation
    // separately on the way. With keys at 1 and 3 and a time of 2, t0 is 1, the span 2 and the
    // blend 0.5.
    for (const auto& k : s.keys) {
        if (k.time >= at) {
            next = &k;
            break;
        }
        t0 = k.time;
        if (k.has_position) p0 = k.position;
        if (k.has_rotation) q0 = quat_from_euler(k.rotation);
    }
    (void)r0_pos;
    const float span = next->time - t0;
    // A zero span, such as a first key at time 0, goes straight to the key's pose and avoids a
    // division by zero.
    const float f = span > 0 ? std::clamp((at - t0) / span, 0.0f, 1.0f) : 1.0f;
    if (next->has_position) t->set_local_position(glm::mix(p0, next->position, f));
    if (next->has_rotation) t->set_local_rotation(glm::slerp(q0, quat_from_euler(next->rotation), f));
}

void register_engine_types(Registry& r) { r.add<Animator>("Animator"); }

}  // namespace ts
