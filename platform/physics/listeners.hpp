#pragma once
// The behaviours of one object that hear its trigger and collision moments,
// kept by the object's collider or body so that a step's pairs do not search
// the object's components again. Components are removed only at the end of
// a frame, after which the world moves its epoch on; then the list is checked
// against the object's components by handle (so a freed and reused address
// is noticed) and made afresh if they changed. Within an epoch a grown count
// means components were added.

#include <cstdint>
#include <vector>

#include "platform/engine/game_object.hpp"

namespace ts::detail {

class Listeners {
public:
    // Room for a usual object, so that its first pair in a step allocates nothing.
    Listeners() {
        seen_.reserve(8);
        lists_.triggers.reserve(4);
        lists_.collisions.reserve(4);
    }

    struct Lists {
        std::vector<Behaviour*> triggers;    // defining a trigger moment
        std::vector<Behaviour*> collisions;  // defining a collision moment
    };
    // The behaviours of `o`, enabled or not, that hear each kind of moment.
    const Lists& of(const GameObject& o, std::uint64_t epoch);

private:
    struct Seen {
        const Component* component;
        std::uint32_t slot, generation;
    };
    std::vector<Seen> seen_;
    Lists lists_;
    std::uint64_t epoch_ = 0;
};

}  // namespace ts::detail
