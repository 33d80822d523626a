/*
 * Translates what the car touches into level events and scene effects, choosing by the tag of the
 * other object. on_enable() finds the manager, body and gate that the callbacks use, and each is
 * tested before use because a scene may lack it. Solid contacts go through a cool-down held in
 * PlayerCrashBool, which DelayBoolSet() ends. A platform ride spans two callbacks:
 * on_trigger_stay() attaches and freezes the car, and sliderExit() undoes that. Leaving the ground
 * and a watched advert are polled for instead.
 */
#include "game/play/player_colission.hpp"

#include <cmath>
#include <string>

#include "game/play/game_manager.hpp"
#include "game/play/hazards.hpp"
#include "game/play/play_registration.hpp"
#include "game/progress/save_game.hpp"
#include "game/world/props.hpp"
#include "game/world/traffic.hpp"
#include "platform/audio/audio.hpp"
#include "platform/engine/animator.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"
#include "platform/render/render.hpp"
#include "platform/vehicle/vehicle_camera.hpp"
#include "platform/vehicle/vehicle_settings.hpp"

namespace ts {

namespace {

// Turns the up direction into `normal`.
Quat up_to(const Vec3& normal) {
    const float len = glm::length(normal);
    // A normal with almost no length has no direction to divide out, so the effect stays unturned.
    if (len < 1e-6f) return quat_identity();
    const Vec3 n = normal / len;
    const Vec3 up = vec_up();
    const float d = glm::dot(up, n);
    // Near either pole the cross product below shrinks to nothing and cannot be normalised.
    // Pointing up needs no turn; pointing down takes half a turn about the right axis.
    if (d > 0.99999f) return quat_identity();
    if (d < -0.99999f) return glm::angleAxis(glm::pi<float>(), vec_right());
    // With up as (0, 1, 0) and a wall normal of (1, 0, 0), the dot product is 0, so the angle is
    // 90 degrees about (0, 0, -1), which carries up onto the normal.
    return glm::angleAxis(std::acos(d), glm::normalize(glm::cross(up, n)));
}

// The two animator flags are written together as opposites, so the gate is never told to go both
// ways. A gate that is missing or has no Animator is left alone.
void set_gate(GameObject* gate, bool up) {
    Animator* anim = gate ? gate->get_component<Animator>() : nullptr;
    if (!anim) return;
    anim->set_bool("Up", up);
    anim->set_bool("down", !up);
}

}  // namespace

void PlayerColission::on_enable() {
    Engine& e = engine();
    Player = &game_object();
    CarController = game_object().get_component<VehicleController>();
    PlayerRigidBody = game_object().get_component<Rigidbody>();
    GameManagerClass = e.find_object_of_type<GameManager>();
    Gateanim = e.find_with_tag("Gate");

    if (VehicleController* car = CarController.get()) {
        // The preset is set on the engine's VehicleSettings service, not on this car alone.
        e.required_service<VehicleSettings>().handling_preset = HandlingPreset::semi_arcade;
        car->play_engine_start_sound();
    }
}

void PlayerColission::start() {
    if (Audio* audio = engine().service<Audio>()) audio->set_listener_volume(1);
}

// The interior shows in the driver's view and is hidden in the others. With no active camera it
// stays as it was.
void PlayerColission::late_update() {
    VehicleCamera* cam = VehicleCamera::active(engine());
    GameObject* interior = CarInterior.get();
    if (cam && interior) interior->set_active(cam->view == VehicleCamera::driver_view);
}

void PlayerColission::fixed_update() {
    // Over the map's edge or through the ground the car would fall for ever:
    // that fails the level, once.
    if (left_area_) return;
    // Built from the ground on the first physics step and then kept, so ground added later does
    // not widen it. An empty area turns the check off, as otherwise a level without ground would
    // fail at once.
    if (!area_) area_ = PlayArea::of_ground(engine());
    if (area_->empty() || area_->holds(transform().position())) return;
    left_area_ = true;
    if (GameManager* gm = GameManagerClass.get()) gm->fail(FailCause::off_road);
}

// An outcome of 1 is handed on as a watched advert, then set back to 0 so that the next frame does
// not pay the bonus again. Other values are left untouched.
void PlayerColission::update() {
    SaveGame save = SaveGame::of(engine());
    if (save.reward_outcome() != 1) return;
    if (GameManager* gm = GameManagerClass.get()) gm->advert_watched();
    save.set_reward_outcome(0);
}

void PlayerColission::SetScoreCaller() {
    if (GameManager* gm = GameManagerClass.get()) gm->pay_reward();
}

void PlayerColission::DelayBoolSet() { PlayerCrashBool = true; }

// Ends the platform ride by undoing each step of on_trigger_stay(): colour, parent, riding state
// and freeze. Writing 0 frees every axis, including one that was locked before the ride.
void PlayerColission::sliderExit() {
    if (GameObject* colour = SliderColour.get())
        if (MeshRenderer* r = colour->get_component<MeshRenderer>())
            if (Material* m = r->material(0)) m->set_color("_Color", Color::white());
    transform().set_parent(nullptr);
    if (GameManager* gm = GameManagerClass.get()) gm->riding_platform(false);
    if (Rigidbody* body = PlayerRigidBody.get()) body->constraints = 0;
}

void PlayerColission::on_collision_enter(const Collision& collision) {
    if (!collision.game_object || !PlayerCrashBool) return;
    const std::string& tag = collision.tag();
    const bool hit_obj = tag == "HitObj";
    // Untagged things, traffic and "HitObj" props count as obstacles. A contact with any other tag
    // has no effect here and does not start the cool-down.
    if (!(tag == "Untagged" || tag.empty() || tag == "Traffic" || hit_obj)) return;

    Engine& e = engine();
    if (GameManager* gm = GameManagerClass.get()) {
        // The session says whether it counts; after parking it is no hit at all.
        const Hit hit = gm->car_hit();
        if (hit.ignored) return;
        // Copies the session's count. A hit on a level where hits cost nothing leaves that count
        // alone but still gets the effect, sound and flash, since only an ignored one returns
        // early.
        counter = hit.hits;
    }

    if (collision.contact_count > 0) {
        if (const Prefab* effect = CrashParticle.get()) {
            // The effect is placed at the first contact point alone, however many there are, and
            // is destroyed after its short delay.
            const ContactPoint& contact = collision.contact(0);
            if (GameObject* fx = e.instantiate(*effect, contact.point, up_to(contact.normal))) e.destroy(fx, 0.45f);
        }
    }
    if (CrashSound)
        if (AudioSource* source = game_object().get_component<AudioSource>()) source->play_one_shot(CrashSound, 0.8f);
    if (GameManager* gm = GameManagerClass.get()) gm->FlashHit();

    // Starts the cool-down: contacts before DelayBoolSet() runs return at the top, so scraping
    // along a wall is one hit and not one per touch.
    invoke(&PlayerColission::DelayBoolSet, 3);
    PlayerCrashBool = false;

    // Comes last because the contact is read further up. A prop struck during the cool-down stays
    // in place, as the early return skips this too.
    if (hit_obj) e.destroy(collision.game_object);
}

void PlayerColission::on_trigger_enter(Collider& other) {
    GameObject& zone = other.game_object();
    const std::string& tag = zone.tag;
    GameManager* gm = GameManagerClass.get();
    if (tag == "Parking1" || tag == "Parking2") {
        if (gm) gm->finish_reached();
    } else if (tag == "failed") {
        // The zone says what went wrong (mud, spikes); a plain one gets the general message.
        const FailZoneMessage* why = zone.get_component<FailZoneMessage>();
        // The view points into the zone's own message, so it is good only while that component
        // lives. An empty one selects the level's general text.
        if (gm) gm->fail(FailCause::zone, why ? std::string_view(why->message) : std::string_view());
    } else if (tag == "TranON" || tag == "TranOFF") {
        if (Transform* first = zone.transform().child(0)) first->game_object().set_active(true);
    } else if (tag == "GateTracker") {
        set_gate(Gateanim.get(), true);
    } else if (tag == "StartAi") {
        // The driver is reached through the zone's component, so it has to be enabled before the
        // zone is destroyed.
        if (AIStartScript* start = zone.get_component<AIStartScript>())
            if (AICarScript* driver = start->AICarScriptScript.get()) driver->set_enabled(true);
        // One go only: the zone goes with its first use.
        engine().destroy(&zone);
    } else if (tag == "SliderExit") {
        sliderExit();
        // With its box off, the zone cannot end a later ride as well.
        if (BoxCollider* box = zone.get_component<BoxCollider>()) box->set_enabled(false);
    } else if (tag == "tirekillerOn") {
        if (TireKillerSliderCheck* strip = zone.get_component<TireKillerSliderCheck>()) {
            show(strip->Slider_UP, true);
            show(strip->Slider_Down, false);
        }
    }
}

// Stay events repeat while the car overlaps the platform; switching off the platform's box at the
// end stops them, so the steps run once per ride.
void PlayerColission::on_trigger_stay(Collider& other) {
    GameObject& platform = other.game_object();
    if (platform.tag != "SliderGo") return;
    Transform* first = platform.transform().child(0);
    // Remembered in the field so that sliderExit() can turn the same object white again.
    SliderColour = first ? &first->game_object() : nullptr;
    if (elevatingcollider* lift = platform.get_component<elevatingcollider>()) lift->player = &transform();
    if (GameObject* colour = SliderColour.get())
        if (MeshRenderer* r = colour->get_component<MeshRenderer>())
            if (Material* m = r->material(0)) m->set_color("_Color", Color(1, 0, 0, 1));
    // As a child the car is carried along by the platform, and the full freeze keeps physics from
    // moving it on its own. Both are in place before the Animator is enabled, so the platform does
    // not set off without the car.
    transform().set_parent(&platform.transform());
    if (GameManager* gm = GameManagerClass.get()) gm->riding_platform(true);
    if (Rigidbody* body = PlayerRigidBody.get()) body->constraints = freeze::all;
    if (Animator* anim = platform.get_component<Animator>()) anim->set_enabled(true);
    // The ride starts once.
    if (BoxCollider* box = platform.get_component<BoxCollider>()) box->set_enabled(false);
}

// The gate is the one thing that reacts to the car leaving; it goes down again here after
// on_trigger_enter() raised it.
void PlayerColission::on_trigger_exit(Collider& other) {
    if (other.game_object().tag == "GateTracker") set_gate(Gateanim.get(), false);
}

void PlayerColission::describe(Describe<PlayerColission>& d) {
    d.field("GameManagerClass", &PlayerColission::GameManagerClass)
        .field("Gateanim", &PlayerColission::Gateanim)
        .field("SliderColour", &PlayerColission::SliderColour)
        .field("counter", &PlayerColission::counter)
        .field("PlayerCrashBool", &PlayerColission::PlayerCrashBool)
        .field("CrashSound", &PlayerColission::CrashSound)
        .field("CrashParticle", &PlayerColission::CrashParticle)
        .field("Player", &PlayerColission::Player)
        .field("PlayerRigidBody", &PlayerColission::PlayerRigidBody)
        .field("CarInterior", &PlayerColission::CarInterior)
        .field("CarController", &PlayerColission::CarController)
        .field("forwardSensorCamPos", &PlayerColission::forwardSensorCamPos)
        .field("BackSensorCamPos", &PlayerColission::BackSensorCamPos)
        .method("SetScoreCaller", &PlayerColission::SetScoreCaller)
        .method("sliderExit", &PlayerColission::sliderExit)
        .method("DelayBoolSet", &PlayerColission::DelayBoolSet);
}

void register_player_colission_types(Registry& registry) { registry.add<PlayerColission>("PlayerColission"); }

}  // namespace ts
