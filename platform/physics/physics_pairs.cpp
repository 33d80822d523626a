// Contacts and trigger overlaps: gathered from Bullet's manifolds after each
// step as one record per pair, then compared with the last step's pairs to
// call the enter, stay and leave moments.

#include <algorithm>
#include <exception>

#include "platform/physics/bullet_data.hpp"

namespace ts {

using detail::Actor;
using detail::from_bt;
using detail::PairRecord;

namespace {

// Contacts closer than this start a collision; once touching, a pair stays
// touching while Bullet keeps any point for it, so resting contacts do not
// flicker in and out.
constexpr float touch_slop = 0.005f;

std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// The colliders of a pair from one manifold point, by compound child index.
Collider* collider_of(const Actor& a, int index) { return a.collider_at(index); }

bool by_key(const PairRecord& a, const PairRecord& b) { return a.key < b.key; }

}  // namespace

void PhysicsWorld::purge(const Component* c) {
    if (dispatching_) {
        deferred_purges_.push_back(c);
        return;
    }
    auto involves = [c](const PairRecord& r) {
        return r.first == c || r.second == c || r.first_body == c || r.second_body == c;
    };
    for (auto* v : {&contacts_, &triggers_}) v->erase(std::remove_if(v->begin(), v->end(), involves), v->end());
}

// ---- contacts and triggers ---------------------------------------------------------

void PhysicsWorld::gather_pairs() {
    found_contacts_.clear();
    found_triggers_.clear();
    btCollisionDispatcher& d = bullet_->dispatcher;
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const auto* a0 = static_cast<const Actor*>(o0->getUserPointer());
        const auto* a1 = static_cast<const Actor*>(o1->getUserPointer());
        if (!a0 || !a1) continue;
        const bool trigger =
            ((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        if (trigger) {
            for (int k = 0; k < points; ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                if (pt.getDistance() > 0) continue;
                Collider* c0 = collider_of(*a0, pt.m_index0);
                Collider* c1 = collider_of(*a1, pt.m_index1);
                if (!c0 || !c1 || (c0->attached_ && c0->attached_ == c1->attached_)) continue;
                if (c0->slot() > c1->slot()) std::swap(c0, c1);
                PairRecord r;
                r.key = pair_key(c0->slot(), c1->slot());
                r.first = c0;
                r.second = c1;
                r.first_body = c0->attached_;
                r.second_body = c1->attached_;
                found_triggers_.push_back(r);
            }
            continue;
        }
        const bool flip = a0->owner->slot() > a1->owner->slot();
        const Actor& fa = flip ? *a1 : *a0;
        const Actor& sa = flip ? *a0 : *a1;
        PairRecord r;
        r.key = pair_key(a0->owner->slot(), a1->owner->slot());
        r.first_body = fa.rigid ? fa.body : nullptr;
        r.second_body = sa.rigid ? sa.body : nullptr;
        r.first_velocity = fa.rigid ? fa.pre_velocity : Vec3(0, 0, 0);
        r.second_velocity = sa.rigid ? sa.pre_velocity : Vec3(0, 0, 0);
        r.min_distance = 1e30f;
        for (int k = 0; k < points && r.count < Collision::max_contacts; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ContactPoint& cp = r.points[r.count++];
            cp.point = from_bt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // Bullet's normal points from body 1 towards body 0.
            cp.normal = from_bt(pt.m_normalWorldOnB) * (flip ? -1.0f : 1.0f);
            cp.separation = pt.getDistance();
            cp.this_collider = collider_of(fa, flip ? pt.m_index1 : pt.m_index0);
            cp.other_collider = collider_of(sa, flip ? pt.m_index0 : pt.m_index1);
            r.min_distance = std::min(r.min_distance, cp.separation);
        }
        r.first = r.points[0].this_collider;
        r.second = r.points[0].other_collider;
        if (r.first && r.second) found_contacts_.push_back(r);
    }

    // One record per pair, however many manifolds or points it came from.
    std::sort(found_triggers_.begin(), found_triggers_.end(), by_key);
    found_triggers_.erase(std::unique(found_triggers_.begin(), found_triggers_.end(),
                                      [](const PairRecord& a, const PairRecord& b) { return a.key == b.key; }),
                          found_triggers_.end());
    std::sort(found_contacts_.begin(), found_contacts_.end(), by_key);
    size_t w = 0;
    for (size_t r = 0; r < found_contacts_.size(); ++r) {
        if (w > 0 && found_contacts_[w - 1].key == found_contacts_[r].key) {
            PairRecord& into = found_contacts_[w - 1];
            const PairRecord& from = found_contacts_[r];
            for (int k = 0; k < from.count && into.count < Collision::max_contacts; ++k)
                into.points[into.count++] = from.points[k];
            into.min_distance = std::min(into.min_distance, from.min_distance);
            continue;
        }
        if (w != r) found_contacts_[w] = found_contacts_[r];
        ++w;
    }
    found_contacts_.resize(w);
}

namespace {

enum class Phase { enter, stay, exit };

template <class F>
void call_behaviours(Engine& engine, GameObject& o, const char* moment, F&& f) {
    if (!o.active_in_hierarchy()) return;
    const auto& comps = o.components();
    // By index: a moment may add components.
    for (size_t i = 0; i < comps.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(comps[i].get());
        if (!b || !b->is_active_and_enabled()) continue;
        try {
            f(*b);
        } catch (const std::exception& e) {
            engine.report_exception(*b, moment, e);
        }
    }
}

// The collider's object, then its body's object when that is another one.
template <class F>
void notify(Engine& engine, Collider& self, Rigidbody* body, const char* moment, F&& f) {
    call_behaviours(engine, self.game_object(), moment, f);
    if (body && &body->game_object() != &self.game_object()) call_behaviours(engine, body->game_object(), moment, f);
}

}  // namespace

void PhysicsWorld::dispatch_pairs() {
    dispatching_ = true;
    auto registered = [this](const PairRecord& r) {
        return r.first->world_ == this && r.second->world_ == this && (!r.first_body || r.first_body->world_ == this) &&
               (!r.second_body || r.second_body->world_ == this);
    };

    auto trigger_moment = [this, &registered](const PairRecord& r, Phase phase) {
        if (!registered(r)) return;
        const char* name = phase == Phase::enter ? "on_trigger_enter" : phase == Phase::stay ? "on_trigger_stay" : "on_trigger_exit";
        auto send = [phase](Collider& other) {
            return [phase, &other](Behaviour& b) {
                if (phase == Phase::enter) b.on_trigger_enter(other);
                else if (phase == Phase::stay) b.on_trigger_stay(other);
                else b.on_trigger_exit(other);
            };
        };
        notify(engine_, *r.first, r.first_body, name, send(*r.second));
        if (registered(r)) notify(engine_, *r.second, r.second_body, name, send(*r.first));
    };

    auto contact_moment = [this, &registered](const PairRecord& r, Phase phase) {
        if (!registered(r)) return;
        const char* name =
            phase == Phase::enter ? "on_collision_enter" : phase == Phase::stay ? "on_collision_stay" : "on_collision_exit";
        for (int side = 0; side < 2; ++side) {
            if (!registered(r)) return;
            const bool first = side == 0;
            Collision c;
            Collider* self = first ? r.first : r.second;
            c.collider = first ? r.second : r.first;
            c.game_object = &c.collider->game_object();
            c.rigidbody = first ? r.second_body : r.first_body;
            c.relative_velocity = first ? r.second_velocity - r.first_velocity : r.first_velocity - r.second_velocity;
            c.contact_count = phase == Phase::exit ? 0 : r.count;
            for (int k = 0; k < c.contact_count; ++k) {
                ContactPoint p = r.points[k];
                if (!first) {
                    p.normal = -p.normal;
                    std::swap(p.this_collider, p.other_collider);
                }
                c.contacts[static_cast<size_t>(k)] = p;
            }
            notify(engine_, *self, first ? r.first_body : r.second_body, name, [phase, &c](Behaviour& b) {
                if (phase == Phase::enter) b.on_collision_enter(c);
                else if (phase == Phase::stay) b.on_collision_stay(c);
                else b.on_collision_exit(c);
            });
        }
    };

    // Walks this step's pairs against the last step's, both sorted by key.
    auto walk = [](std::vector<PairRecord>& now, std::vector<PairRecord>& before, std::vector<PairRecord>& next,
                   bool with_slop, auto&& moment) {
        next.clear();
        size_t i = 0, j = 0;
        while (i < now.size() || j < before.size()) {
            if (j == before.size() || (i < now.size() && now[i].key < before[j].key)) {
                if (!with_slop || now[i].min_distance <= touch_slop) {
                    next.push_back(now[i]);
                    moment(now[i], Phase::enter);
                }
                ++i;
            } else if (i == now.size() || before[j].key < now[i].key) {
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
    triggers_.swap(triggers_next_);
    contacts_.swap(contacts_next_);
    dispatching_ = false;
    for (const Component* c : deferred_purges_) purge(c);
    deferred_purges_.clear();
}

}  // namespace ts
