// Contacts and trigger overlaps: gathered from Bullet's manifolds after each
// step as one record per pair, then compared with the last step's pairs to
// call the enter, stay and leave moments.

#include <algorithm>
#include <exception>

#include "platform/engine/engine.hpp"
#include "platform/physics/bullet_data.hpp"

namespace ts {

using detail::Actor;
using detail::from_bt;
using detail::PairOrder;
using detail::PairRecord;

namespace {

// Contacts closer than this start a collision; once touching, a pair stays
// touching while Bullet keeps any point for it, so resting contacts do not
// flicker in and out.
constexpr float touch_slop = 0.005f;

// The smaller slot goes in the high half, so a pair has one key whichever side Bullet lists first:
// slots 7 and 3, like 3 and 7, give (3 << 32) | 7.
std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// The colliders of a pair from one manifold point, by compound child index.
Collider* collider_of(const Actor& a, int index) { return a.collider_at(index); }

}  // namespace

// Answers from a cache in two stages. An unchanged epoch and component count settle it at once;
// otherwise the components are compared one by one, and the lists are rebuilt when something
// differs. The lists come back by reference and are refilled in place, so a caller should use them
// before the object's next rebuild.
const detail::Listeners::Lists& detail::Listeners::of(const GameObject& o, std::uint64_t epoch) {
    const auto& comps = o.components();
    // Within an epoch components can only have been added.
    if (epoch == epoch_ && comps.size() == seen_.size()) return lists_;
    // Stored even when the comparison below finds no change, so that the next call in this epoch
    // takes the short way out.
    epoch_ = epoch;
    bool same = comps.size() == seen_.size();
    for (size_t i = 0; same && i < comps.size(); ++i) {
        const Component* c = comps[i].get();
        // The address alone is not enough: a new component may be given the memory of one that was
        // freed, so its slot and generation must match too.
        same = c == seen_[i].component && c->slot() == seen_[i].slot && c->generation() == seen_[i].generation;
    }
    if (same) return lists_;
    seen_.clear();
    lists_.triggers.clear();
    lists_.collisions.clear();
    for (const auto& p : comps) {
        const Component* c = p.get();
        seen_.push_back({c, c->slot(), c->generation()});
        auto* b = dynamic_cast<Behaviour*>(p.get());
        if (!b) continue;
        // The two bits are tested apart, so a behaviour with both kinds of moment is put in both
        // lists.
        if (b->moments() & moment::trigger) lists_.triggers.push_back(b);
        if (b->moments() & moment::collision) lists_.collisions.push_back(b);
    }
    return lists_;
}

// Forgets the pairs that name c, as collider or as body, without sending a leave for them. During
// dispatch the request is only noted, because erasing would shift the records being walked;
// dispatch_pairs carries it out at its end. Here c is compared by address and not read through.
void PhysicsWorld::purge(const Component* c) {
    if (dispatching_) {
        deferred_purges_.push_back(c);
        return;
    }
    auto involves = [c](const PairRecord& r) {
        return r.first == c || r.second == c || r.first_body == c || r.second_body == c;
    };
    // remove_if keeps the remaining records in order, and the walk in dispatch_pairs relies on
    // both lists staying sorted by key.
    for (auto* v : {&contacts_, &triggers_}) v->erase(std::remove_if(v->begin(), v->end(), involves), v->end());
}

// ---- contacts and triggers ---------------------------------------------------------

void PhysicsWorld::gather_pairs() {
    // The work has two stages: manifolds are read into the raw arrays, then sorted and merged by
    // key into the found arrays that dispatch_pairs walks. Clearing a vector keeps its memory, so
    // a steady scene does not allocate here.
    raw_contacts_.clear();
    raw_triggers_.clear();
    raw_points_.clear();
    // Whether anything on a side defines a trigger or a collision moment;
    // found once a step for each collider (the road is in most pairs).
    const std::uint64_t epoch = listener_epoch_;
    const long long step = steps_;
    // Gives bit 1 for trigger moments and bit 2 for collision moments. The body's object is asked
    // only when it is not the collider's own, as its listeners are already counted otherwise.
    auto find = [epoch](Collider& c, Rigidbody* body) {
        const auto& own = c.listeners_.of(c.game_object(), epoch);
        bool t = !own.triggers.empty(), k = !own.collisions.empty();
        if (body && &body->game_object() != &c.game_object()) {
            const auto& its = body->listeners_.of(body->game_object(), epoch);
            t = t || !its.triggers.empty();
            k = k || !its.collisions.empty();
        }
        return static_cast<std::uint8_t>((t ? 1 : 0) | (k ? 2 : 0));
    };
    // The answer is kept on the collider and stamped with the step number. steps_ goes up after
    // dispatch, so an answer lasts for one step and is worked out again in the next.
    auto hears = [&find, step](bool trigger, Collider& c, Rigidbody* body) {
        if (c.hears_step_ != step) {
            c.hears_ = find(c, body);
            c.hears_step_ = step;
        }
        return (c.hears_ & (trigger ? 1 : 2)) != 0;
    };
    // The same for the collider of a contact, kept on its actor when that
    // has only the one.
    auto actor_hears = [&](const Actor& a, Collider& c, Rigidbody* body) {
        // One answer for the whole actor would be wrong when its colliders sit on objects with
        // different listeners, so any other collider uses its own stamp.
        if (&c != a.collider && &c != a.only) return hears(false, c, body);
        if (a.hears_step != step) {
            a.hears = find(c, body);
            a.hears_step = step;
        }
        return (a.hears & 2) != 0;
    };
    // The bits mean something else here than in find: 1 says that the first side listens and 2
    // that the second does. PairRecord::hears holds this form.
    auto hears_pair = [&hears](bool trigger, const PairRecord& r) {
        return static_cast<std::uint8_t>((hears(trigger, *r.first, r.first_body) ? 1 : 0) |
                                         (hears(trigger, *r.second, r.second_body) ? 2 : 0));
    };
    btCollisionDispatcher& d = bullet_->dispatcher;
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // A manifold can exist while only the bounding boxes overlap. Without points it adds no
        // record, so a pair that touched last step and has no other manifold gets its leave.
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const auto* a0 = static_cast<const Actor*>(o0->getUserPointer());
        const auto* a1 = static_cast<const Actor*>(o1->getUserPointer());
        if (!a0 || !a1) continue;
        // One side with the flag is enough to make the whole manifold a trigger overlap, and then
        // it adds no contact record.
        const bool trigger =
            ((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        if (trigger) {
            for (int k = 0; k < points; ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                // Bullet also keeps points that are still a little apart. A trigger needs a
                // distance of zero or less, so a point at 0.01 does not count as an overlap.
                if (pt.getDistance() > 0) continue;
                Collider* c0 = collider_of(*a0, pt.m_index0);
                Collider* c1 = collider_of(*a1, pt.m_index1);
                // Two colliders of the same body do not trigger each other. The first test of
                // attached_ matters: two colliders without a body both hold null there and must
                // not pass for one body.
                if (!c0 || !c1 || (c0->attached_ && c0->attached_ == c1->attached_)) continue;
                // With the lower slot first, the sides match the key and keep their places from
                // step to step, even if Bullet swaps its two bodies.
                if (c0->slot() > c1->slot()) std::swap(c0, c1);
                PairRecord r;
                // Only the latest record is checked for a repeat below; repeats further back drop
                // out after the sort.
                r.key = pair_key(c0->slot(), c1->slot());
                // One record for a manifold whose points all name the same two.
                if (!raw_triggers_.empty() && raw_triggers_.back().key == r.key) continue;
                r.first = c0;
                r.second = c1;
                r.first_body = c0->attached_;
                r.second_body = c1->attached_;
                r.hears = hears_pair(true, r);
                raw_triggers_.push_back(r);
            }
            continue;
        }
        // Contacts are keyed by the owners of the actors, not by collider, so a body of several
        // colliders against one other owner is one pair. Owners 9 and 4 give a flip: fa is then
        // a1, and its child index must be read from m_index1.
        const bool flip = a0->owner_slot > a1->owner_slot;
        const Actor& fa = flip ? *a1 : *a0;
        const Actor& sa = flip ? *a0 : *a1;
        PairRecord r;
        r.key = pair_key(a0->owner_slot, a1->owner_slot);
        // The first point decides which colliders stand for the pair; the other points carry their
        // own in ContactPoint.
        const btManifoldPoint& p0 = m->getContactPoint(0);
        r.first = collider_of(fa, flip ? p0.m_index1 : p0.m_index0);
        r.second = collider_of(sa, flip ? p0.m_index0 : p0.m_index1);
        if (!r.first || !r.second) continue;
        r.first_body = fa.rigid ? fa.body : nullptr;
        r.second_body = sa.rigid ? sa.body : nullptr;
        // sync_in saved this velocity before Bullet ran. By now the solver has changed the current
        // one, which would no longer show how fast the two met.
        r.first_velocity = fa.rigid ? fa.pre_velocity : Vec3(0, 0, 0);
        r.second_velocity = sa.rigid ? sa.pre_velocity : Vec3(0, 0, 0);
        // Larger than any real distance, so the first point replaces it.
        r.min_distance = 1e30f;
        // An index rather than a pointer, since raw_points_ may move when it grows. It is turned
        // into an index into points_ in the merge below.
        r.points = static_cast<std::uint32_t>(raw_points_.size());
        // Most pairs are props resting on the road, with nobody to tell: the
        // points are only kept when a side listens.
        r.hears = static_cast<std::uint8_t>((actor_hears(fa, *r.first, r.first_body) ? 1 : 0) |
                                            (actor_hears(sa, *r.second, r.second_body) ? 2 : 0));
        // The pair is still recorded with its smallest distance, because the walk needs both to
        // tell enter from stay if somebody starts listening later. Its count is not advanced, so
        // no points are read for it.
        if (!r.hears) {
            for (int k = 0; k < points; ++k) r.min_distance = std::min(r.min_distance, m->getContactPoint(k).getDistance());
            raw_contacts_.push_back(r);
            continue;
        }
        // Stops at max_contacts, the limit that dispatch_pairs counts on when it copies the points
        // into a Collision.
        for (int k = 0; k < points && r.count < Collision::max_contacts; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ContactPoint cp;
            // Bullet gives one point on each surface; the one reported lies halfway between them.
            cp.point = from_bt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // Bullet's normal points from body 1 towards body 0.
            cp.normal = from_bt(pt.m_normalWorldOnB) * (flip ? -1.0f : 1.0f);
            cp.separation = pt.getDistance();
            cp.this_collider = collider_of(fa, flip ? pt.m_index1 : pt.m_index0);
            cp.other_collider = collider_of(sa, flip ? pt.m_index0 : pt.m_index1);
            r.min_distance = std::min(r.min_distance, cp.separation);
            raw_points_.push_back(cp);
            ++r.count;
        }
        raw_contacts_.push_back(r);
    }

    // One record per pair, however many manifolds or points it came from;
    // the small keys are sorted, not the records.
    auto sort_keys = [](const std::vector<PairRecord>& raw, std::vector<std::uint64_t>& keys,
                        std::vector<PairOrder>& order) {
        // When the keys arrive in the same order as last step, the sorted order still holds and
        // the sort is skipped. This works because the order stores indices, which now lead to this
        // step's records.
        bool same = keys.size() == raw.size();
        for (size_t i = 0; same && i < raw.size(); ++i) same = keys[i] == raw[i].key;
        if (same) return;
        keys.clear();
        order.clear();
        for (size_t i = 0; i < raw.size(); ++i) {
            keys.push_back(raw[i].key);
            order.push_back({raw[i].key, static_cast<std::uint32_t>(i)});
        }
        std::sort(order.begin(), order.end());
    };
    sort_keys(raw_triggers_, trigger_keys_, trigger_order_);
    // Equal keys are neighbours after the sort, so a look at the last record finds repeats.
    // Nothing has to be merged, as records with one key name the same two colliders.
    found_triggers_.clear();
    for (const PairOrder& o : trigger_order_)
        if (found_triggers_.empty() || found_triggers_.back().key != o.key) found_triggers_.push_back(raw_triggers_[o.index]);

    sort_keys(raw_contacts_, contact_keys_, contact_order_);
    found_contacts_.clear();
    points_.clear();
    for (const PairOrder& o : contact_order_) {
        const PairRecord& from = raw_contacts_[o.index];
        if (found_contacts_.empty() || found_contacts_.back().key != o.key) {
            found_contacts_.push_back(from);
            PairRecord& into = found_contacts_.back();
            // The copied record still has its offset into raw_points_. It is pointed at the end of
            // points_ and its count starts from zero, so that the loop below can append the points
            // of every record with this key in one run.
            into.points = static_cast<std::uint32_t>(points_.size());
            into.count = 0;
        }
        PairRecord& into = found_contacts_.back();
        // Records of 3 and 2 points become one run of 5, if max_contacts allows that many. The run
        // stays unbroken because the next key starts only after the last record of this one.
        for (int k = 0; k < from.count && into.count < Collision::max_contacts; ++k, ++into.count)
            points_.push_back(raw_points_[from.points + static_cast<std::uint32_t>(k)]);
        into.min_distance = std::min(into.min_distance, from.min_distance);
        into.hears |= from.hears;
    }
}

namespace {

enum class Phase { enter, stay, exit };

// The behaviours that hear a moment on one side of a pair: those of the
// collider's object, then those of its body's object when that is another.
struct Side {
    GameObject* object = nullptr;
    // Borrowed from the Listeners caches, so a Side is made for one moment of one pair and not
    // kept.
    const detail::Listeners::Lists* own = nullptr;
    GameObject* body_object = nullptr;
    const detail::Listeners::Lists* body = nullptr;
    bool trigger = false;  // which moments: trigger or collision

    Side(bool trigger_moment, Collider& c, detail::Listeners& of_collider, Rigidbody* rb, detail::Listeners* of_body,
         std::uint64_t epoch)
        : trigger(trigger_moment) {
        object = &c.game_object();
        own = &of_collider.of(*object, epoch);
        // A body on the collider's own object leaves the second list empty; otherwise its
        // behaviours would be told twice.
        if (rb && &rb->game_object() != object) {
            body_object = &rb->game_object();
            body = &of_body->of(*body_object, epoch);
        }
    }
    const std::vector<Behaviour*>& list(const detail::Listeners::Lists& l) const {
        return trigger ? l.triggers : l.collisions;
    }
    // Lets the caller skip its work when the lists are empty or their objects inactive. Single
    // behaviours are checked later, in call.
    bool anyone() const {
        return (!list(*own).empty() && object->active_in_hierarchy()) ||
               (body && !list(*body).empty() && body_object->active_in_hierarchy());
    }
};

// Whether a behaviour is enabled is asked right before its turn, so one that an earlier listener
// in the list switched off is passed over. The object itself is checked once, at the start.
template <class F>
void call(Engine& engine, GameObject& o, const std::vector<Behaviour*>& list, const char* moment, F& f) {
    if (!o.active_in_hierarchy()) return;
    for (Behaviour* b : list) {
        if (!b->is_active_and_enabled()) continue;
        engine.call_moment(*b, moment, [&] { f(*b); });
    }
}

template <class F>
void notify(Engine& engine, const Side& s, const char* moment, F&& f) {
    call(engine, *s.object, s.list(*s.own), moment, f);
    if (s.body) call(engine, *s.body_object, s.list(*s.body), moment, f);
}

}  // namespace

// Sends the moments and then makes this step's pairs the ones to compare with next time. While
// dispatching_ is set, a purge asked for by a listener waits until both walks are over.
void PhysicsWorld::dispatch_pairs() {
    dispatching_ = true;
    // Listeners can take colliders or bodies out of the world in the middle of dispatch, so
    // membership is asked again before each side is told. It reads through the record's pointers,
    // so the components must stay alive until dispatch ends.
    auto registered = [this](const PairRecord& r) {
        return r.first->world_ == this && r.second->world_ == this && (!r.first_body || r.first_body->world_ == this) &&
               (!r.second_body || r.second_body->world_ == this);
    };

    auto side = [this](bool trigger, Collider& c, Rigidbody* rb) {
        return Side(trigger, c, c.listeners_, rb, rb ? &rb->listeners_ : nullptr, listener_epoch_);
    };

    auto trigger_moment = [&](const PairRecord& r, Phase phase) {
        if ((phase != Phase::exit && !r.hears) || !registered(r)) return;
        const char* name = phase == Phase::enter ? "on_trigger_enter" : phase == Phase::stay ? "on_trigger_stay" : "on_trigger_exit";
        auto send = [phase](Collider& other) {
            return [phase, &other](Behaviour& b) {
                if (phase == Phase::enter) b.on_trigger_enter(other);
                else if (phase == Phase::stay) b.on_trigger_stay(other);
                else b.on_trigger_exit(other);
            };
        };
        // A leave is worked out afresh: listeners may have come since the pair was found.
        const std::uint8_t hears = phase == Phase::exit ? 3 : r.hears;
        if (hears & 1)
            if (const Side s = side(true, *r.first, r.first_body); s.anyone()) notify(engine_, s, name, send(*r.second));
        // Asked again because the first side's listeners have just run and may have removed either
        // component.
        if (!(hears & 2) || !registered(r)) return;
        if (const Side s = side(true, *r.second, r.second_body); s.anyone()) notify(engine_, s, name, send(*r.first));
    };

    auto contact_moment = [&](const PairRecord& r, Phase phase) {
        if ((phase != Phase::exit && !r.hears) || !registered(r)) return;
        const std::uint8_t hears = phase == Phase::exit ? 3 : r.hears;
        const char* name =
            phase == Phase::enter ? "on_collision_enter" : phase == Phase::stay ? "on_collision_stay" : "on_collision_exit";
        for (int sd = 0; sd < 2; ++sd) {
            if (!registered(r)) return;
            const bool first = sd == 0;
            if (!(hears & (first ? 1 : 2))) continue;
            Collider* self = first ? r.first : r.second;
            const Side s = side(false, *self, first ? r.first_body : r.second_body);
            // Nobody listening: skip building what they would be told.
            if (!s.anyone()) continue;
            Collision c;
            c.collider = first ? r.second : r.first;
            c.game_object = &c.collider->game_object();
            c.rigidbody = first ? r.second_body : r.first_body;
            // The other side's velocity as seen from this one. If the first moves at 10 along x
            // and the second rests, the first is told -10 and the second 10.
            c.relative_velocity = first ? r.second_velocity - r.first_velocity : r.first_velocity - r.second_velocity;
            // A leave comes from last step's record, whose offset belongs to a points_ that
            // gather_pairs has since refilled. A count of zero keeps it from reading another
            // pair's points.
            c.contact_count = phase == Phase::exit ? 0 : r.count;
            for (int k = 0; k < c.contact_count; ++k) {
                // A copy, so turning it round for the second side leaves points_ as it was. Each
                // side gets a normal that points towards itself, with its own collider as
                // this_collider.
                ContactPoint p = points_[r.points + static_cast<std::uint32_t>(k)];
                if (!first) {
                    p.normal = -p.normal;
                    std::swap(p.this_collider, p.other_collider);
                }
                c.contacts[static_cast<size_t>(k)] = p;
            }
            notify(engine_, s, name, [phase, &c](Behaviour& b) {
                if (phase == Phase::enter) b.on_collision_enter(c);
                else if (phase == Phase::stay) b.on_collision_stay(c);
                else b.on_collision_exit(c);
            });
        }
    };

    // Walks this step's pairs against the last step's, both sorted by key.
    auto walk = [](std::vector<PairRecord>& now, std::vector<PairRecord>& before, std::vector<PairRecord>& next,
                   bool with_slop, auto&& moment) {
        // A merge of two sorted lists: with 3 and 5 now and 5 and 8 before, 3 enters, 5 stays and
        // 8 leaves. Unsorted input or repeated keys would produce false enters and leaves.
        next.clear();
        size_t i = 0, j = 0;
        while (i < now.size() || j < before.size()) {
            if (j == before.size() || (i < now.size() && now[i].key < before[j].key)) {
                // A new contact at 0.008 is neither told nor remembered, so it is tried as new
                // again next step. A pair already in the list takes the stay branch, where the
                // distance is not asked.
                if (!with_slop || now[i].min_distance <= touch_slop) {
                    next.push_back(now[i]);
                    moment(now[i], Phase::enter);
                }
                ++i;
            } else if (i == now.size() || before[j].key < now[i].key) {
                // Not added to next, so a pair is told of its leave once.
                moment(before[j], Phase::exit);
                ++j;
            } else {
                next.push_back(now[i]);
                moment(now[i], Phase::stay);
                ++i;
                ++j;
            }
        }
    };
    walk(found_triggers_, triggers_, triggers_next_, false, trigger_moment);
    walk(found_contacts_, contacts_, contacts_next_, true, contact_moment);
    // The lists trade places rather than being copied, and the old one's memory serves the next
    // walk.
    triggers_.swap(triggers_next_);
    contacts_.swap(contacts_next_);
    // Must be cleared before the loop: purge would otherwise add to deferred_purges_ again while
    // it is being walked.
    dispatching_ = false;
    for (const Component* c : deferred_purges_) purge(c);
    deferred_purges_.clear();
}

}  // namespace ts
