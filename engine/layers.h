#pragma once
// Named layers (0..31). Physics collides and rays look by layer masks; the names are the
// engine's built-in ones plus whatever the game defines ("Piece", "Snapped", "HitPlane", ...).

#include <cstdint>
#include <initializer_list>
#include <string>

namespace engine::Layers {

inline constexpr int kCount = 32;

/// Give a layer a name (replacing any earlier one). Index outside 0..31 is ignored.
void Define(int layer, const std::string& name);
/// Layer of a name, or -1 when no layer has it.
int NameToLayer(const std::string& name);
/// Name of a layer, or "" when unnamed.
const std::string& LayerToName(int layer);
/// Bit mask of the named layers; unknown names add nothing.
uint32_t GetMask(std::initializer_list<const char*> names);
/// Define a name at the first free layer (from 8 up) unless it exists; returns its layer or -1.
int Ensure(const std::string& name);

inline constexpr uint32_t kAll = 0xFFFFFFFFu;
inline constexpr uint32_t Bit(int layer) {
    return layer >= 0 && layer < kCount ? (1u << layer) : 0u;
}

}  // namespace engine::Layers
