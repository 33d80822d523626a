#pragma once
// Skid marks and particle effects of a car, kept as plain model data (quads
// and points with ages) for the renderer to draw. Each sits on the car next
// to its vehicle controller and works only while the kit's settings switch
// allows it; switching it off also clears what is there. Storage is sized
// once, so a running car allocates nothing.

#include <cstdint>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/registry.hpp"

namespace ts {

class VehicleController;

// One quad of rubber on the road: the wheel's last two positions, each as a
// left and a right edge, a little above the surface.
struct SkidMark {
    Vec3 corners[4];    // previous left, previous right, current right, current left
    float intensity = 0;  // 0..1, how hard the tyre slid
    float age = 0;        // seconds
    // Fades out over the last quarter of the lifetime.
    float alpha(float lifetime) const;
};

class SkidMarks : public Behaviour {
public:
    int max_marks = 1024;    // the oldest go first when full
    float lifetime = 30;     // seconds
    float width = 0.22f;     // metres
    float min_slip = 2.5f;   // m/s of tyre slip before it marks
    float full_slip = 8;     // m/s that marks at full strength

    static void describe(Describe<SkidMarks>& d);
    bool visible() const;
    int count() const { return static_cast<int>(size_); }
    // Oldest first.
    const SkidMark& mark(int i) const;
    void clear();

    void awake() override;
    void fixed_update() override;

private:
    void add(const SkidMark& m);
    std::vector<SkidMark> ring_;
    size_t head_ = 0, size_ = 0;
    Vec3 last_left_[4]{}, last_right_[4]{};
    bool has_last_[4] = {};
    Ref<VehicleController> car_;
};

enum class ParticleKind { dust = 0, spark = 1 };

struct Particle {
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    float age = 0;
    float lifetime = 1;
    float size = 0.2f;
    ParticleKind kind = ParticleKind::dust;
};

// Dust behind wheels that slide or drive fast, sparks where the car hits
// something hard enough.
class VehicleParticles : public Behaviour {
public:
    int max_particles = 256;
    float dust_rate = 30;         // particles per second per wheel at full slide
    float dust_min_speed = 4;     // m/s of slip or ground speed that raises dust
    float spark_min_speed = 3;    // m/s of impact speed that strikes sparks
    int sparks_per_hit = 12;

    static void describe(Describe<VehicleParticles>& d);
    bool visible() const;
    const std::vector<Particle>& particles() const { return live_; }
    void clear() { live_.clear(); }
    void emit_sparks(const Vec3& point, const Vec3& normal, float impact_speed);

    void awake() override;
    void fixed_update() override;
    void on_collision_enter(const Collision& c) override;

private:
    float random();  // 0..1, the same sequence every run
    void spawn(const Particle& p);
    std::vector<Particle> live_;
    float dust_credit_[4] = {};
    std::uint32_t seed_ = 12345;
    Ref<VehicleController> car_;
};

}  // namespace ts
