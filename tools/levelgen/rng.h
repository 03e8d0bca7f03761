#pragma once
// Seeded random numbers for content. Our own generator and distributions, because the standard
// library's distributions differ between implementations and the output must be byte-identical.

#include <cstdint>

namespace levelgen {

/// Mixes a value into a well-spread 64-bit hash (SplitMix64 finaliser).
constexpr uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

/// Seed for one item of one kind of content, e.g. SeedFor(kLevelSeed, id).
constexpr uint64_t SeedFor(uint64_t kind, uint64_t index, uint64_t salt = 0) {
    return Mix(Mix(kind) ^ Mix(index * 0x632BE59BD9B4E019ull + salt));
}

class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(Mix(seed)) {}
    uint64_t Next() { return Mix(state_ += 0x9E3779B97F4A7C15ull); }
    /// Uniform in [0, 1).
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    /// Uniform integer in [lo, hi] (inclusive).
    int Int(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }
    bool Chance(double p) { return Unit() < p; }

  private:
    uint64_t state_;
};

}  // namespace levelgen
