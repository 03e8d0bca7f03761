#pragma once
// Particle bursts: camera-facing quads thrown out from the object's position, pulled by gravity,
// slowed by drag, fading out over their lifetime. Enough for confetti (coloured tumbling
// squares) and sparks (additive soft dots).
//
//   auto* ps = go->AddComponent<ParticleSystem>();
//   ps->Settings().colors = {Color::FromBytes(255, 90, 90), Color::FromBytes(255, 210, 60)};
//   ps->Play();   // emits Settings().burstCount at once

#include <cstdint>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/shader.h"

namespace engine {

enum class ParticleShape {
    Square,  ///< hard-edged quad (confetti)
    Dot,     ///< soft round spot (sparks, glows)
};

struct ParticleSettings {
    int burstCount = 40;               ///< particles Play() emits
    Vec3 direction{0, 1, 0};           ///< centre of the emission cone (world)
    float spreadAngle = 60;            ///< cone half-angle in degrees (180: every direction)
    float shapeRadius = 0;             ///< start points spread over a sphere of this radius
    float speedMin = 3, speedMax = 6;  ///< world units per second
    float lifetimeMin = 1, lifetimeMax = 1.6f;
    float sizeMin = 0.12f, sizeMax = 0.2f;
    float endSize = 1;                    ///< size multiplier at the end of life
    float aspect = 1;                     ///< width / height of a square particle
    float spinMin = -360, spinMax = 360;  ///< degrees per second about the view axis
    float flutter = 0;                    ///< tumbling: width swings with this many turns per second
    Vec3 gravity{0, -9.81f, 0};
    float drag = 0;                             ///< fraction of speed lost per second
    std::vector<Color> colors{Color::White()};  ///< each particle picks one
    bool fadeOut = true;                        ///< alpha falls to 0 over the last 40 % of life
    ParticleShape shape = ParticleShape::Square;
    BlendMode blend = BlendMode::Alpha;  ///< Additive for glowing sparks
    bool useUnscaledTime = false;
};

class ParticleSystem : public Renderer {
  public:
    struct Particle {
        Vec3 position, velocity;
        Color color;
        float age, lifetime, size, rotation, spin, phase;
    };

    ParticleSettings& Settings() { return settings_; }
    const ParticleSettings& Settings() const { return settings_; }

    /// Emit a burst of Settings().burstCount.
    void Play() { Emit(settings_.burstCount); }
    /// Emit n particles now from the object's position.
    void Emit(int n);
    /// Remove every live particle.
    void Clear() { particles_.clear(); }
    bool IsAlive() const { return !particles_.empty(); }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& Particles() const { return particles_; }
    /// Seed of the system's own random sequence (repeatable bursts for tests and screenshots).
    void SetSeed(uint32_t seed) { rng_ = seed ? seed : 1u; }

    /// Advance by dt seconds (Update does this with the frame's delta time).
    void Simulate(float dt);
    void Update() override;

    Bounds WorldBounds() const override;
    void Collect(DrawList& list) override;

  private:
    float Random01();
    float Range(float a, float b) { return a + (b - a) * Random01(); }

    ParticleSettings settings_;
    std::vector<Particle> particles_;
    uint32_t rng_ = 0x9E3779B9u;
};

}  // namespace engine
