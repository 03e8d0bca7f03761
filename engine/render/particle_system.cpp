/*
 * Keeps a list of live particles and turns each into a camera-facing quad. Emit appends new ones
 * with their random traits, Simulate moves them and drops the expired, and Collect writes six
 * sprite vertices per particle into the camera's draw list under a single draw item. Start speed,
 * size, spin and colour are fixed at birth, while gravity, drag, fading, end size, aspect and
 * flutter are read from the settings on each step or draw, so changing those also affects
 * particles in flight.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/render/draw_list.h"
#include "engine/time.h"

namespace engine {

float ParticleSystem::Random01() {
    // xorshift32: cheap, and the same seed gives the same burst everywhere.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // Dropping 8 bits leaves 24, which a float holds exactly, so the result is at least 0 and
    // always below 1.
    return float(rng_ >> 8) / float(1u << 24);
}

void ParticleSystem::Emit(int n) {
    if (n <= 0) return;
    const ParticleSettings& s = settings_;
    const Vec3 origin = transform()->Position();
    const Vec3 axis = s.direction.SqrLength() > 0 ? s.direction.Normalized() : Vec3{0, 1, 0};
    // A frame around the cone axis.
    const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 u = Vec3::Cross(axis, helper).Normalized(), w = Vec3::Cross(axis, u);
    // At 60 degrees cosMax is 0.5 and cz below runs from 1 down to 0.5; at 180 degrees it is -1,
    // which opens the cap to the whole sphere.
    const float cosMax = std::cos(std::clamp(s.spreadAngle, 0.0f, 180.0f) * kDeg2Rad);
    particles_.reserve(particles_.size() + static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Uniform over the spherical cap around the axis.
        const float cz = 1.0f - Random01() * (1.0f - cosMax);
        const float sz = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
        const float phi = Random01() * 2.0f * kPi;
        const Vec3 dir = axis * cz + u * (sz * std::cos(phi)) + w * (sz * std::sin(phi));
        Particle p;
        p.position = origin;
        if (s.shapeRadius > 0) {
            const Vec3 r{Range(-1, 1), Range(-1, 1), Range(-1, 1)};
            // The cube root spreads distances evenly by volume: a draw of 0.125 lands at half the
            // radius, which encloses an eighth of the sphere.
            p.position += r.Normalized() * (s.shapeRadius * std::cbrt(Random01()));
        }
        p.velocity = dir * Range(s.speedMin, s.speedMax);
        // With 4 colours a draw of 0.6 gives 2.4 and picks entry 2; the min catches a product that
        // float rounding lifts to size().
        p.color = s.colors.empty()
                      ? Color::White()
                      : s.colors[std::min(s.colors.size() - 1,
                                          static_cast<size_t>(Random01() * float(s.colors.size())))];
        p.age = 0;
        // The floor keeps Collect's age / lifetime from dividing by zero.
        p.lifetime = std::max(0.01f, Range(s.lifetimeMin, s.lifetimeMax));
        p.size = Range(s.sizeMin, s.sizeMax);
        p.rotation = Random01() * 360.0f;
        p.spin = Range(s.spinMin, s.spinMax);
        p.phase = Random01() * 2.0f * kPi;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0 || particles_.empty()) return;
    const ParticleSettings& s = settings_;
    // Drag 2 with dt 0.1 keeps 0.8 of the velocity; the clamp stops a long frame from turning the
    // factor negative and reversing the motion.
    const float damp = std::max(0.0f, 1.0f - s.drag * dt);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + s.gravity * dt) * damp;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
}

void ParticleSystem::Update() {
    Simulate(settings_.useUnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime());
}

Bounds ParticleSystem::WorldBounds() const {
    if (particles_.empty()) return Bounds(transform()->Position(), {});
    Bounds b(particles_[0].position, {});
    for (const Particle& p : particles_) b.Encapsulate(p.position);
    // Encapsulate saw only particle centres, so the box is padded for the quads around them.
    b.extents += Vec3{settings_.sizeMax, settings_.sizeMax, settings_.sizeMax};
    return b;
}

void ParticleSystem::Collect(DrawList& list) {
    if (list.shadowPass || particles_.empty()) return;
    const ParticleSettings& s = settings_;
    const Bounds wb = WorldBounds();
    if (!list.Visible(wb)) return;
    DrawItem& item = list.items.emplace_back();
    item.kind = DrawItem::Kind::Sprites;
    item.renderer = this;
    item.mode = s.shape == ParticleShape::Dot ? SpriteMode::Dot : SpriteMode::Solid;
    item.blend = s.blend == BlendMode::Opaque ? BlendMode::Alpha : s.blend;
    // The range starts at the current end of the shared sprite buffer; item.count closes it after
    // the loop.
    item.first = list.sprites.size();
    item.queue = RenderQueue::Transparent;
    item.order = SortingOrder();
    // One depth stands for the whole system; its particles stay in list order and are not sorted
    // among themselves.
    item.depth = list.DepthOf(wb.center);
    for (const Particle& p : particles_) {
        const float t = p.age / p.lifetime;
        const float size = p.size * (1.0f + (s.endSize - 1.0f) * t);
        Color c = p.color;
        if (s.fadeOut && t > 0.6f) c.a *= std::max(0.0f, 1.0f - (t - 0.6f) / 0.4f);
        float hw = size * 0.5f * s.aspect, hh = size * 0.5f;
        // Width swings between 0.15 and 1 times its full value, so a turning particle never thins
        // to nothing; phase keeps a burst from swinging in step.
        if (s.flutter > 0)
            hw *= std::fabs(std::cos(p.phase + p.age * s.flutter * 2.0f * kPi)) * 0.85f + 0.15f;
        // Facing the camera, turned about the view axis.
        const float r = p.rotation * kDeg2Rad, cr = std::cos(r), sr = std::sin(r);
        const Vec3 ax = list.right * cr + list.up * sr, ay = list.up * cr - list.right * sr;
        const Vec3 dx = ax * hw, dy = ay * hh;
        const Vec3 bl = p.position - dx - dy, br = p.position + dx - dy, tr = p.position + dx + dy,
                   tl = p.position - dx + dy;
        list.sprites.insert(list.sprites.end(), {{bl, {0, 0}, c},
                                                 {br, {1, 0}, c},
                                                 {tr, {1, 1}, c},
                                                 {bl, {0, 0}, c},
                                                 {tr, {1, 1}, c},
                                                 {tl, {0, 1}, c}});
    }
    item.count = list.sprites.size() - item.first;
}

}  // namespace engine
