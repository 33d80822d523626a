/*
 * Turns collider settings into Bullet shapes. A collider joins the PhysicsWorld service when
 * enabled; the world asks it for a ShapeKey, compares that with the one last built, and hands the
 * new key to build_shape when they differ. Each build also reports a volume, which weighs the
 * collider in its body's centre of mass. The wheel friction curve and the registration of the
 * physics types are here too; install_physics has to run before colliders are enabled for them to
 * join a world.
 */
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/bullet_data.hpp"

namespace ts {

namespace {

enum Kind { box = 1, sphere, capsule, cylinder, mesh };

Vec3 abs3(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The radius scale across an axis, and the length scale along it.
float across(const Vec3& s, int axis) {
    // The larger of the two scales wins, because a capsule or cylinder stays round here. For scale
    // (2, 3, 1) along y this gives 2, and along() gives 3.
    return axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
}
float along(const Vec3& s, int axis) { return axis == 0 ? s.x : axis == 1 ? s.y : s.z; }

// Smallest radius or half extent built, so that a zero size or scale still gives a shape with some
// volume.
constexpr float min_size = 1e-3f;
constexpr float pi = 3.14159265358979f;

}  // namespace

// ---- Collider ---------------------------------------------------------------

void Collider::describe(Describe<Collider>& d) {
    d.field("is_trigger", &Collider::is_trigger)
        .field("center", &Collider::center)
        .field("friction", &Collider::friction)
        .field("bounciness", &Collider::bounciness);
}

Collider::Collider() = default;

Collider::~Collider() {
    // Only the base part is left at this point, so remove() must not call shape_key() or
    // build_shape(). It clears world_, so whichever of on_disable, on_destroy and this runs first
    // does the work.
    if (world_) world_->remove(*this);
}

void Collider::on_enable() {
    if (auto* w = engine().service<PhysicsWorld>()) w->add(*this);
}
void Collider::on_disable() {
    if (world_) world_->remove(*this);
}
void Collider::on_destroy() {
    if (world_) world_->remove(*this);
}

Rigidbody* Collider::attached_rigidbody() const {
    // attached_ is found by refresh(), so pending changes are applied first; this can rebuild
    // Bullet bodies despite the const. A removed collider has attached_ cleared and gives null.
    if (world_) world_->refresh();
    return attached_;
}

ShapeKey Collider::base_key(int kind) const {
    ShapeKey k;
    k.kind = kind;
    k.center = center;
    // Made positive, so a mirrored object gets the same shape as an unmirrored one. Centre,
    // friction and bounciness don't alter the shape, but being in the key they make the world
    // rebuild the objects that carry them.
    k.scale = abs3(transform().lossy_scale());
    k.trigger = is_trigger;
    k.friction = friction;
    k.bounciness = bounciness;
    return k;
}

void BoxCollider::describe(Describe<BoxCollider>& d) { d.inherit<Collider>().field("size", &BoxCollider::size); }

ShapeKey BoxCollider::shape_key() const {
    ShapeKey k = base_key(box);
    k.dims = size;
    return k;
}

void BoxCollider::build_shape(detail::ShapeData& out, const ShapeKey& key) const {
    // Bullet takes half extents. Size (1, 1, 1) at scale (2, 1, 1) gives (1, 0.5, 0.5) and a
    // volume of 2.
    const Vec3 half = glm::max(abs3(key.dims * key.scale) * 0.5f, Vec3(min_size));
    out.shape = std::make_unique<btBoxShape>(detail::to_bt(half));
    out.volume = 8 * half.x * half.y * half.z;
}

void SphereCollider::describe(Describe<SphereCollider>& d) {
    d.inherit<Collider>().field("radius", &SphereCollider::radius);
}

ShapeKey SphereCollider::shape_key() const {
    ShapeKey k = base_key(sphere);
    k.dims = Vec3(radius, 0, 0);
    return k;
}

void SphereCollider::build_shape(detail::ShapeData& out, const ShapeKey& key) const {
    const float r = std::max(std::fabs(key.dims.x) * std::max({key.scale.x, key.scale.y, key.scale.z}), min_size);
    out.shape = std::make_unique<btSphereShape>(r);
    out.volume = 4.0f / 3.0f * pi * r * r * r;
}

void CapsuleCollider::describe(Describe<CapsuleCollider>& d) {
    d.inherit<Collider>()
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

ShapeKey CapsuleCollider::shape_key() const {
    ShapeKey k = base_key(capsule);
    k.dims = Vec3(radius, height, static_cast<float>(direction));
    return k;
}

void CapsuleCollider::build_shape(detail::ShapeData& out, const ShapeKey& key) const {
    const int axis = std::clamp(static_cast<int>(key.dims.z), 0, 2);
    const float r = std::max(std::fabs(key.dims.x) * across(key.scale, axis), min_size);
    // Bullet's height is the straight part between the caps.
    const float straight = std::max(std::fabs(key.dims.y) * along(key.scale, axis) - 2 * r, 0.0f);
    if (axis == 0) out.shape = std::make_unique<btCapsuleShapeX>(r, straight);
    else if (axis == 1) out.shape = std::make_unique<btCapsuleShape>(r, straight);
    else out.shape = std::make_unique<btCapsuleShapeZ>(r, straight);
    // Radius 0.5 and height 2 at scale 1 leave a straight part of 1 and a volume of about 1.31. A
    // height below twice the radius leaves 0, which is a sphere.
    out.volume = pi * r * r * straight + 4.0f / 3.0f * pi * r * r * r;
}

void CylinderCollider::describe(Describe<CylinderCollider>& d) {
    d.inherit<Collider>()
        .field("radius", &CylinderCollider::radius)
        .field("height", &CylinderCollider::height)
        .field("direction", &CylinderCollider::direction);
}

ShapeKey CylinderCollider::shape_key() const {
    ShapeKey k = base_key(cylinder);
    k.dims = Vec3(radius, height, static_cast<float>(direction));
    return k;
}

void CylinderCollider::build_shape(detail::ShapeData& out, const ShapeKey& key) const {
    const int axis = std::clamp(static_cast<int>(key.dims.z), 0, 2);
    const float r = std::max(std::fabs(key.dims.x) * across(key.scale, axis), min_size);
    const float h = std::max(std::fabs(key.dims.y) * along(key.scale, axis) * 0.5f, min_size);
    if (axis == 0) out.shape = std::make_unique<btCylinderShapeX>(btVector3(h, r, r));
    else if (axis == 1) out.shape = std::make_unique<btCylinderShape>(btVector3(r, h, r));
    else out.shape = std::make_unique<btCylinderShapeZ>(btVector3(r, r, h));
    out.volume = pi * r * r * 2 * h;
}

void MeshCollider::describe(Describe<MeshCollider>& d) { d.inherit<Collider>().field("mesh", &MeshCollider::mesh); }

ShapeKey MeshCollider::shape_key() const {
    // Qualified because the member mesh hides the enumerator of that name.
    ShapeKey k = base_key(Kind::mesh);
    // Compared by address, so vertices edited in place leave the key equal; a new mesh object
    // changes it.
    k.mesh = mesh.get();
    return k;
}

void MeshCollider::build_shape(detail::ShapeData& out, const ShapeKey& key) const {
    const TriangleMesh* m = static_cast<const TriangleMesh*>(key.mesh);
    out.volume = 0;
    if (!m || m->indices.size() < 3 || m->vertices.empty()) {
        out.shape = std::make_unique<btEmptyShape>();
        return;
    }
    out.vertices.clear();
    for (const Vec3& v : m->vertices) {
        const Vec3 s = v * key.scale;
        out.vertices.insert(out.vertices.end(), {s.x, s.y, s.z});
    }
    out.indices.clear();
    // Drops a trailing partial triangle: 7 indices give 6, so two triangles. An index past the
    // last vertex is pulled back to it, so Bullet isn't sent outside the array.
    const size_t n = m->indices.size() / 3 * 3;
    for (size_t i = 0; i < n; ++i)
        out.indices.push_back(static_cast<int>(std::min<std::uint32_t>(m->indices[i],
                                                                       static_cast<std::uint32_t>(m->vertices.size() - 1))));
    // Bullet keeps pointers into out.vertices and out.indices instead of copying them, so both
    // must be complete here and stay untouched while the shape lives.
    out.triangles = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(n / 3), out.indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(m->vertices.size()), out.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    out.shape = std::make_unique<btBvhTriangleMeshShape>(out.triangles.get(), true);
}

// ---- friction curve -----------------------------------------------------------

float WheelFrictionCurve::grip(float slip) const {
    slip = std::fabs(slip);
    // A curve whose asymptote isn't past its extremum is flat at the extremum value, which also
    // keeps the division below from a zero or negative span.
    if (slip <= extremum_slip || asymptote_slip <= extremum_slip) return extremum_value * stiffness;
    if (slip >= asymptote_slip) return asymptote_value * stiffness;
    // With extremum (0.4, 1), asymptote (0.8, 0.5) and stiffness 1, a slip of 0.6 gives t = 0.5
    // and a grip of 0.75.
    const float t = (slip - extremum_slip) / (asymptote_slip - extremum_slip);
    return (extremum_value + (asymptote_value - extremum_value) * t) * stiffness;
}

void WheelFrictionCurve::load_field(WheelFrictionCurve& c, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) fail_field("expected an object of friction curve values");
    for (auto it = j.begin(); it != j.end(); ++it) {
        float* target = it.key() == "extremum_slip"     ? &c.extremum_slip
                        : it.key() == "extremum_value"  ? &c.extremum_value
                        : it.key() == "asymptote_slip"  ? &c.asymptote_slip
                        : it.key() == "asymptote_value" ? &c.asymptote_value
                        : it.key() == "stiffness"       ? &c.stiffness
                                                        : nullptr;
        // Keys left out keep the value c already has; an unknown one is an error. The next line
        // dereferences target, so fail_field must not return.
        if (!target) fail_field("unknown friction curve value \"" + it.key() + "\"");
        FieldCodec<float>::load(*target, it.value(), ctx);
    }
}

// ---- registration -----------------------------------------------------------------

void register_physics_types(Registry& r) {
    r.add<Collider>("Collider");
    r.add<Rigidbody>("Rigidbody");
    r.add<BoxCollider>("BoxCollider");
    r.add<SphereCollider>("SphereCollider");
    r.add<CapsuleCollider>("CapsuleCollider");
    r.add<CylinderCollider>("CylinderCollider");
    r.add<MeshCollider>("MeshCollider");
    r.add<WheelCollider>("WheelCollider");
}

PhysicsWorld& install_physics(Engine& engine) {
    if (!engine.registry().find("Rigidbody")) register_physics_types(engine.registry());
    PhysicsWorld& world = engine.emplace_service<PhysicsWorld>(engine);
    engine.add_system(&world);
    return world;
}

}  // namespace ts
