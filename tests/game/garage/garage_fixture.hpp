/*
 * Gives a test a headless engine with a preference store, the UI, render, vehicle, upgrade and
 * appearance types, and one menu object. Garage screens are handed that menu object, so a test
 * picks the current car by setting CarCounter on it. The usual order is to create a Garage, put
 * values in the store, add the screens under test and then step frames. The references and raw
 * pointers here point into the engine, so they must not be used after the Garage is gone.
 */
#pragma once
// A bare engine with a store, the garage types and a stand-in for the menu
// controller that publishes the garage's current car as "CarCounter".

#include <string>

#include "game/garage/appearance/appearance_registration.hpp"
#include "game/garage/upgrades/upgrade_pages.hpp"
#include "platform/engine/describe.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"
#include "platform/vehicle/vehicle.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts::test {

class MenuStandIn : public Behaviour {
public:
    int CarCounter = 0;
    // Registered under its name, so code that holds just the menu's GameObject can find the field
    // without knowing this type.
    static void describe(Describe<MenuStandIn>& d) { d.field("CarCounter", &MenuStandIn::CarCounter); }
};

struct Garage {
    // Must stay declared before prefs: members are initialised in declaration order, and the
    // initialiser of prefs already uses f.engine.
    EngineFixture f;
    PrefStore& prefs = f.engine->emplace_service<PrefStore>();
    GameObject* menu_object = nullptr;
    MenuStandIn* menu = nullptr;

    Garage() {
        Engine& e = *f.engine;
        register_ui_types(e.registry());
        register_render_types(e.registry());
        install_vehicle_kit(e);
        register_upgrade_types(e.registry());
        register_appearance_types(e.registry());
        e.registry().add<MenuStandIn>("MenuStandIn");
        menu_object = e.create_object("Menu");
        menu = menu_object->add_component<MenuStandIn>();
    }
    Engine& engine() { return *f.engine; }
    GameObject* object(const std::string& name, GameObject* parent = nullptr, bool active = true) {
        GameObject* o = engine().create_object(name, parent ? &parent->transform() : nullptr);
        // The flag is set before the caller can add a component, so a screen can be put on an
        // object that is already inactive.
        o->set_active(active);
        return o;
    }
    template <class T>
    T* widget(const std::string& name) {
        return object(name)->add_component<T>();
    }
    void frames(int n) { f.frames(n); }
    void run(double s) { f.run_for(s); }
    int coins() const { return prefs.get_int("HighScoreDB"); }
    // An empty reference counts as not shown. The object's own flag is read, so an inactive parent
    // does not change the answer.
    static bool shown(const Ref<GameObject>& o) { return o && o->active_self(); }
};

}  // namespace ts::test
