// Objects coming and going: creation, activation and the created, enabled,
// disabled and destroyed moments.

#include "platform/engine/engine.hpp"

#include <algorithm>

namespace ts {

// Runs awake on the first call only and on_enable on each call that finds the behaviour enabled. A
// disabled behaviour on an active object still awakes, but gets neither on_enable nor a place in
// the start queue.
void Engine::awake_and_enable(Behaviour& b) {
    Ref<Behaviour> keep(&b);
    if (!b.awoken_) {
        // Set before the call, so that an awake that leads back here cannot run awake a second
        // time.
        b.awoken_ = true;
        list_add(b);
        call_moment(b, "awake", [&b] { b.awake(); });
    }
    // The awake may have destroyed, disabled or deactivated the behaviour. The Ref is tested first
    // because the other reads need b to be alive.
    if (!keep || !b.enabled_ || !b.game_object().active_in_hierarchy_ || b.destroyed_) return;
    call_moment(b, "on_enable", [&b] { b.on_enable(); });
    if (keep && !b.started_ && !b.start_queued_) {
        b.start_queued_ = true;
        start_queue_.push_back(&b);
    }
}

// Works from the parent down and stops at an object that is switched off itself or already active,
// so a child with active_self_ false keeps its whole subtree inactive.
void Engine::activate_tree(GameObject& o, bool parent_active) {
    const bool now = o.active_self_ && parent_active;
    if (!now || o.active_in_hierarchy_) return;
    // Set before the moments run: awake_and_enable reads this flag and would skip on_enable
    // without it.
    o.active_in_hierarchy_ = true;
    Ref<GameObject> keep(&o);
    // Moments may add components or children: walk a snapshot.
    std::vector<Behaviour*> behaviours;
    for (const auto& c : o.components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.push_back(b);
    for (Behaviour* b : behaviours) {
        if (!keep || !o.active_in_hierarchy_) return;
        if (!b->destroyed_) awake_and_enable(*b);
    }
    if (!keep || !o.active_in_hierarchy_) return;
    // The moments of one child may destroy or move its siblings, so the copy holds Refs and the
    // loop takes only those still under this parent.
    std::vector<Ref<Transform>> kids(o.transform_.children().begin(), o.transform_.children().end());
    for (auto& k : kids)
        if (Transform* t = k.get(); t && t->parent() == &o.transform_) activate_tree(t->game_object(), o.active_in_hierarchy_);
}

void Engine::deactivate_tree(GameObject& o) {
    if (!o.active_in_hierarchy_) return;
    // Cleared first, so that on_disable sees the object as inactive and a nested call for the same
    // object returns at once.
    o.active_in_hierarchy_ = false;
    Ref<GameObject> keep(&o);
    std::vector<Behaviour*> behaviours;
    for (const auto& c : o.components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.push_back(b);
    for (Behaviour* b : behaviours) {
        stop_routines_of(*b);
        if (b->awoken_ && b->enabled_ && !b->destroyed_) call_moment(*b, "on_disable", [b] { b->on_disable(); });
        if (!keep) return;
    }
    std::vector<Ref<Transform>> kids(o.transform_.children().begin(), o.transform_.children().end());
    for (auto& k : kids)
        if (Transform* t = k.get()) deactivate_tree(t->game_object());
}

// Being active in the hierarchy needs the object's own flag and an active parent. Switching on a
// child of an inactive parent ends in deactivate_tree, which returns at once because the child is
// already inactive.
void Engine::on_active_changed(GameObject& o) {
    Transform* p = o.transform_.parent();
    const bool parent_active = !p || p->game_object().active_in_hierarchy_;
    if (o.active_self_ && parent_active) activate_tree(o, parent_active);
    else deactivate_tree(o);
}

// On an inactive object only the flag changes, and it counts when the object is next activated.
// Disabling here does not stop routines, unlike deactivating the object.
void Engine::on_enabled_changed(Behaviour& b) {
    GameObject& o = b.game_object();
    if (!o.live_ || !o.active_in_hierarchy_ || b.destroyed_) return;
    if (b.enabled_) awake_and_enable(b);
    else if (b.awoken_) call_moment(b, "on_disable", [&b] { b.on_disable(); });
}

// Before the object is live nothing happens here, as make_live creates its behaviours later. On a
// live, active object, awake runs before this returns.
void Engine::on_component_added(GameObject& o, Component& c) {
    if (!o.live_) return;
    objects_changed_ = true;
    if (auto* b = dynamic_cast<Behaviour*>(&c); b && o.active_in_hierarchy_) awake_and_enable(*b);
}

void Engine::make_live(const std::vector<GameObject*>& roots) {
    // First the whole set becomes live with its final activity, so that the
    // first awake can already find any of it by type, tag or path.
    std::vector<Ref<GameObject>> order;
    std::vector<GameObject*> stack;
    for (GameObject* root : roots) {
        Transform* p = root->transform_.parent();
        root->active_in_hierarchy_ = root->active_self_ && (!p || p->game_object().active_in_hierarchy_);
        stack.push_back(root);
        while (!stack.empty()) {
            // A root with children A and B, where A has a child A1, comes out as root, A, A1, B. A
            // parent is popped before its children are pushed, so its activity is ready when
            // theirs is worked out.
            GameObject* o = stack.back();
            stack.pop_back();
            o->live_ = true;
            order.emplace_back(o);
            const auto& kids = o->transform_.children();
            // Reversed onto the stack so that children come out in file order.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
                GameObject& k = (*it)->game_object();
                k.active_in_hierarchy_ = k.active_self_ && o->active_in_hierarchy_;
                stack.push_back(&k);
            }
        }
    }
    objects_changed_ = true;
    create_in_order(order);
}

void Engine::create_in_order(const std::vector<Ref<GameObject>>& order) {
    // Earlier awakes may destroy, move, activate or deactivate later objects:
    // each is judged as it stands when its turn comes, and what an earlier
    // moment already created is not created again.
    for (const Ref<GameObject>& ref : order) {
        GameObject* o = ref.get();
        if (!o || !o->active_in_hierarchy_) continue;
        std::vector<Ref<Behaviour>> behaviours;
        for (const auto& c : o->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->awoken_) behaviours.emplace_back(b);
        for (const Ref<Behaviour>& bref : behaviours) {
            Behaviour* b = bref.get();
            // b is tested before o is read: when o has been freed its components went with it, so
            // b is null and the test ends there.
            if (!b || b->awoken_ || b->destroyed_ || !o->active_in_hierarchy_) continue;
            awake_and_enable(*b);
        }
    }
}

// ---- objects ------------------------------------------------------------------

GameObject* Engine::new_object(std::string name, Scene* scene) {
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(this, std::move(name))));
    GameObject* o = objects_.back().get();
    o->scene_ = scene;
    return o;
}

GameObject* Engine::create_object(std::string name, Transform* parent) {
    if (!active_scene_) active_scene_ = new_scene(-1, "Untitled", "");
    GameObject* o = new_object(std::move(name), active_scene_);
    if (parent) o->transform_.set_parent(parent, false);
    make_live({o});
    return o;
}

// Only queues the object; run_destroys does the work. With the time at 10 and a delay of 2 it is
// due at 12, and a negative delay counts as 0.
void Engine::destroy(GameObject* object, float delay) {
    if (!object) return;
    if (delay <= 0) object->destroy_pending_ = true;
    destroys_.push_back({object, time_.time + std::max(0.0f, delay)});
}

void Engine::destroy(Component* component) {
    if (component) component_destroys_.push_back(component);
}

void Engine::dont_destroy_on_load(GameObject* object) {
    if (!object) return;
    if (!persistent_scene_) {
        persistent_scene_ = new_scene(-1, "DontDestroyOnLoad", "");
        persistent_scene_->persistent_ = true;
    }
    object->transform_.root()->game_object().scene_ = persistent_scene_;
}

void Engine::destroy_components_of(GameObject& o) {
    for (const auto& c : o.components_) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b || b->destroyed_) continue;
        // Set before on_destroy, so a nested walk over the same object skips this behaviour. One
        // that never awoke is marked without getting on_destroy.
        b->destroyed_ = true;
        stop_routines_of(*b);
        if (b->awoken_) call_moment(*b, "on_destroy", [b] { b->on_destroy(); });
        list_remove(*b);
    }
    for (Transform* c : o.transform_.children()) destroy_components_of(c->game_object());
}
// Runs on_disable through the tree, then on_destroy, then tells the systems. The memory is not
// released here but in sweep_destroyed.
void Engine::destroy_tree(GameObject& o) {
    Ref<GameObject> keep(&o);
    if (o.live_) deactivate_tree(o);
    if (!keep) return;
    destroy_components_of(o);
    // Collect the tree, detach it, notify, then free it.
    std::vector<GameObject*> doomed;
    std::vector<GameObject*> stack{&o};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        doomed.push_back(g);
        // Each descendant needs its own mark, because sweep_destroyed judges the objects one by
        // one.
        g->destroy_pending_ = true;
        for (Transform* c : g->transform_.children()) stack.push_back(&c->game_object());
    }
    if (Transform* p = o.transform_.parent()) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o.transform_), sib.end());
        o.transform_.parent_ = nullptr;
    }
    for (GameObject* g : doomed)
        for (System* s : systems_) s->on_object_destroyed(*g);
    for (GameObject* g : doomed) g->live_ = false;
    objects_changed_ = true;
}

// A pending object that is still live is waiting for destroy_tree and must stay.
void Engine::sweep_destroyed() {
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](const std::unique_ptr<GameObject>& p) { return p->destroy_pending_ && !p->live_; }),
                   objects_.end());
}

void Engine::run_destroys() {
    if (!component_destroys_.empty()) {
        std::vector<Ref<Component>> list;
        // Moments may queue further components; these land in the emptied member and wait for the
        // next call.
        list.swap(component_destroys_);
        for (auto& ref : list) {
            Component* c = ref.get();
            if (!c) continue;
            GameObject& o = c->game_object();
            if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->destroyed_) {
                if (b->awoken_ && b->enabled_ && o.active_in_hierarchy_)
                    call_moment(*b, "on_disable", [b] { b->on_disable(); });
                b->destroyed_ = true;
                stop_routines_of(*b);
                if (b->awoken_) call_moment(*b, "on_destroy", [b] { b->on_destroy(); });
                list_remove(*b);
            }
            if (!ref) continue;
            auto& comps = o.components_;
            comps.erase(std::remove_if(comps.begin(), comps.end(),
                                       [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
                        comps.end());
            objects_changed_ = true;
        }
    }
    if (destroys_.empty()) return;
    // The due entries are copied out and erased first, since moments may call destroy and grow
    // destroys_ during the loop.
    std::vector<PendingDestroy> due;
    for (auto& d : destroys_)
        if (d.due <= time_.time + time_epsilon) due.push_back(d);
    destroys_.erase(std::remove_if(destroys_.begin(), destroys_.end(),
                                   [this](const PendingDestroy& d) {
                                       return d.due <= time_.time + time_epsilon || !d.object;
                                   }),
                    destroys_.end());
    for (auto& d : due)
        if (GameObject* o = d.object.get()) destroy_tree(*o);
    // Freed after the loop, so an object destroyed early in it can still be reached by the moments
    // of later ones.
    sweep_destroyed();
}


}  // namespace ts
