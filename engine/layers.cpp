/*
 * Resolves layer names to numbers and back through one process-wide table, filled on first use,
 * where an empty string marks a layer as unnamed.
 */
#include "engine/layers.h"

#include <array>

namespace engine::Layers {

namespace {
std::array<std::string, kCount>& Names() {
    static std::array<std::string, kCount> names = [] {
        std::array<std::string, kCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

void Define(int layer, const std::string& name) {
    if (layer >= 0 && layer < kCount) Names()[static_cast<size_t>(layer)] = name;
}

int NameToLayer(const std::string& name) {
    // Unnamed slots hold empty strings, so an empty name would otherwise match layer 3.
    if (name.empty()) return -1;
    const auto& n = Names();
    for (int i = 0; i < kCount; ++i)
        if (n[static_cast<size_t>(i)] == name) return i;
    return -1;
}

const std::string& LayerToName(int layer) {
    static const std::string none;
    return layer >= 0 && layer < kCount ? Names()[static_cast<size_t>(layer)] : none;
}

uint32_t GetMask(std::initializer_list<const char*> names) {
    uint32_t mask = 0;
    // An unknown name comes back as -1, which Bit turns into 0.
    for (const char* name : names) mask |= Bit(NameToLayer(name));
    return mask;
}

int Ensure(const std::string& name) {
    if (int l = NameToLayer(name); l >= 0) return l;
    // Slots below 8 are skipped even when unnamed, as 3 is at the start; with nothing else
    // defined, the first new name gets 8.
    for (int i = 8; i < kCount; ++i)
        if (Names()[static_cast<size_t>(i)].empty()) {
            Define(i, name);
            return i;
        }
    return -1;
}

}  // namespace engine::Layers
