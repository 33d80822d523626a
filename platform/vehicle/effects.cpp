/*
 * Lays skid quads and simulates dust and sparks on the fixed physics step. Each behaviour first
 * checks its settings switch, then ages what it holds and drops what has expired, and last asks
 * the car's four wheels for ground contact to add something new. Marks sit in a ring with the
 * oldest at head_; particles sit in a vector compacted in place. awake() has to size the storage
 * and find the car before the first step, while sparks come from collisions.
 */
#include "platform/vehicle/effects.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/vehicle/vehicle_controller.hpp"
#include "platform/vehicle/vehicle_settings.hpp"

namespace ts {

namespace {
constexpr float lift = 0.02f;  // above the road, so the quad does not flicker into it
}

// With a lifetime of 30 the fade takes the last 7.5 seconds, so a mark aged 26.25 shows at half
// its intensity. A lifetime of zero gives 0 instead of a division by zero.
float SkidMark::alpha(float lifetime) const {
    const float fade = 0.25f * lifetime;
    const float left = lifetime - age;
    return intensity * std::clamp(fade > 0 ? left / fade : 0.0f, 0.0f, 1.0f);
}

// ---- SkidMarks

void SkidMarks::describe(Describe<SkidMarks>& d) {
    d.field("max_marks", &SkidMarks::max_marks)
        .field("lifetime", &SkidMarks::lifetime)
        .field("width", &SkidMarks::width)
        .field("min_slip", &SkidMarks::min_slip)
        .field("full_slip", &SkidMarks::full_slip);
}

bool SkidMarks::visible() const { return !engine().required_service<VehicleSettings>().disable_skid_marks; }

void SkidMarks::awake() {
    ring_.assign(static_cast<size_t>(std::max(max_marks, 1)), SkidMark{});
    car_ = game_object().get_component<VehicleController>();
}

const SkidMark& SkidMarks::mark(int i) const { return ring_[(head_ + static_cast<size_t>(i)) % ring_.size()]; }

void SkidMarks::clear() {
    head_ = size_ = 0;
    for (bool& b : has_last_) b = false;
}

// When the ring is full the new mark overwrites the oldest: with 4 slots and head 1 it lands in
// slot 1, and slot 2 becomes the oldest.
void SkidMarks::add(const SkidMark& m) {
    if (size_ == ring_.size()) {
        ring_[head_] = m;
        head_ = (head_ + 1) % ring_.size();
    } else {
        ring_[(head_ + size_) % ring_.size()] = m;
        ++size_;
    }
}

void SkidMarks::fixed_update() {
    if (!visible()) {
        // Forgetting the wheels' last edges as well keeps the first quad after switching back on
        // from stretching across the gap.
        if (size_ > 0 || has_last_[0] || has_last_[1] || has_last_[2] || has_last_[3]) clear();
        return;
    }
    const float dt = Time::fixed_delta_time;
    for (size_t i = 0; i < size_; ++i) ring_[(head_ + i) % ring_.size()].age += dt;
    // Every mark lives as long, so the oldest are at the head.
    while (size_ > 0 && ring_[head_].age >= lifetime) {
        head_ = (head_ + 1) % ring_.size();
        --size_;
    }
    VehicleController* car = car_.get();
    if (!car) return;
    for (int i = 0; i < 4; ++i) {
        WheelCollider* w = car->wheel(i);
        WheelHit hit;
        if (!w || !w->get_ground_hit(hit)) {
            has_last_[i] = false;
            continue;
        }
        const float slip = std::hypot(hit.forward_slip, hit.sideways_slip);
        if (slip < min_slip) {
            has_last_[i] = false;
            continue;
        }
        const Vec3 base = hit.point + hit.normal * lift;
        const Vec3 half = hit.sideways_dir * (width * 0.5f);
        const Vec3 l = base - half, r = base + half;
        // The first step of a slide just records the edges. From the second on, each quad starts
        // from the previous edges, so neighbours meet without a gap.
        if (has_last_[i]) {
            SkidMark m;
            m.corners[0] = last_left_[i];
            m.corners[1] = last_right_[i];
            m.corners[2] = r;
            m.corners[3] = l;
            // With the default slips, 5.25 m/s gives 0.5. The floor of 0.2 keeps a barely sliding
            // tyre visible, and the 0.01 avoids dividing by zero when both slips are equal.
            m.intensity = std::clamp((slip - min_slip) / std::max(full_slip - min_slip, 0.01f), 0.2f, 1.0f);
            add(m);
        }
        last_left_[i] = l;
        last_right_[i] = r;
        has_last_[i] = true;
    }
}

// ---- VehicleParticles

void VehicleParticles::describe(Describe<VehicleParticles>& d) {
    d.field("max_particles", &VehicleParticles::max_particles)
        .field("dust_rate", &VehicleParticles::dust_rate)
        .field("dust_min_speed", &VehicleParticles::dust_min_speed)
        .field("spark_min_speed", &VehicleParticles::spark_min_speed)
        .field("sparks_per_hit", &VehicleParticles::sparks_per_hit);
}

bool VehicleParticles::visible() const { return !engine().required_service<VehicleSettings>().disable_particles; }

void VehicleParticles::awake() {
    live_.reserve(static_cast<size_t>(std::max(max_particles, 1)));
    car_ = game_object().get_component<VehicleController>();
}

float VehicleParticles::random() {
    // Unsigned arithmetic wraps round, and the upper 24 bits divided by 2^24 fit a float exactly,
    // so the result stays below 1.
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<float>(seed_ >> 8) / 16777216.0f;
}

void VehicleParticles::spawn(const Particle& p) {
    // The reserved capacity is the limit: a particle that finds no room is dropped, so the vector
    // does not reallocate here.
    if (live_.size() < live_.capacity()) live_.push_back(p);
}

void VehicleParticles::emit_sparks(const Vec3& point, const Vec3& normal, float impact_speed) {
    if (!visible()) return;
    for (int i = 0; i < sparks_per_hit; ++i) {
        Particle p;
        p.kind = ParticleKind::spark;
        p.position = point;
        const Vec3 scatter(random() - 0.5f, random(), random() - 0.5f);
        p.velocity = (normal + scatter) * (0.5f + 0.5f * random()) * std::min(impact_speed, 10.0f);
        p.lifetime = 0.3f + 0.4f * random();
        p.size = 0.03f;
        spawn(p);
    }
}

void VehicleParticles::on_collision_enter(const Collision& c) {
    if (c.contact_count == 0) return;
    const float impact = glm::length(c.relative_velocity);
    if (impact < spark_min_speed) return;
    emit_sparks(c.contact(0).point, c.contact(0).normal, impact);
}

void VehicleParticles::fixed_update() {
    if (!visible()) {
        live_.clear();
        return;
    }
    const float dt = Time::fixed_delta_time;
    const Vec3 g(0, -9.81f, 0);
    size_t w = 0;
    for (size_t i = 0; i < live_.size(); ++i) {
        Particle p = live_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        if (p.kind == ParticleKind::spark) {
            p.velocity += g * dt;
        } else {
            p.velocity *= 1 - std::min(2 * dt, 1.0f);  // dust hangs in the air
            p.size += 0.6f * dt;
        }
        p.position += p.velocity * dt;
        // Survivors move down over the expired ones; w never passes i, so no unread particle is
        // overwritten.
        live_[w++] = p;
    }
    live_.resize(w);

    VehicleController* car = car_.get();
    if (!car) return;
    const Rigidbody* rb = car->rigidbody();
    const Vec3 v = rb ? rb->velocity() : Vec3(0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        WheelCollider* wc = car->wheel(i);
        WheelHit hit;
        if (!wc || !wc->get_ground_hit(hit)) continue;
        const float slip = std::hypot(hit.forward_slip, hit.sideways_slip);
        // Ground speed counts half, so with a threshold of 4 a wheel rolling without slip raises
        // dust from 8 m/s.
        const float strength = std::max(slip, glm::length(v) * 0.5f);
        if (strength < dust_min_speed) continue;
        // Fractions carry over between steps: at 30 per second and full strength, a step of 0.02 s
        // adds 0.6, so the second step emits one particle and keeps 0.2.
        dust_credit_[i] += dust_rate * dt * std::min(strength / (2 * dust_min_speed), 1.0f);
        while (dust_credit_[i] >= 1) {
            dust_credit_[i] -= 1;
            Particle p;
            p.kind = ParticleKind::dust;
            p.position = hit.point + Vec3(random() - 0.5f, 0.05f, random() - 0.5f) * 0.2f;
            p.velocity = -v * 0.1f + Vec3(random() - 0.5f, 0.5f + random(), random() - 0.5f);
            p.lifetime = 0.8f + 0.7f * random();
            p.size = 0.15f;
            spawn(p);
        }
    }
}

}  // namespace ts
