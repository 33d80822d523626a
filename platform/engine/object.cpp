/*
 * Keeps the table behind Ref: construction claims a slot, destruction empties it and raises its
 * generation, and a lookup succeeds only while both generations agree.
 */
#include "platform/engine/object.hpp"

#include <vector>

namespace ts {

namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

// Main thread only, like everything the engine calls.
struct SlotTable {
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 means null
    std::vector<std::uint32_t> free;
};

// Built on first use, so objects created during static initialisation find it ready.
SlotTable& table() {
    static SlotTable t;
    return t;
}

}  // namespace

Object::Object() {
    auto& t = table();
    if (!t.free.empty()) {
        slot_ = t.free.back();
        t.free.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[slot_].object = this;
    generation_ = t.slots[slot_].generation;
}

Object::~Object() {
    auto& t = table();
    Slot& s = t.slots[slot_];
    s.object = nullptr;
    // If the object in slot 5 had generation 1, the next one there gets 2, and an old Ref (5, 1)
    // reads as null.
    ++s.generation;
    t.free.push_back(slot_);
}

Object* detail::lookup_object(std::uint32_t slot, std::uint32_t generation) {
    const auto& t = table();
    if (slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

}  // namespace ts
