#pragma once
// The game's shared materials, loaded by resource path ("Materials/Wood") and kept for the
// runtime's life, so every renderer naming a path shares one material and recolouring it
// recolours them all.
//
// A material resource: {"Shader": name, "Color": [r, g, b(, a)], "Colors": {property: colour},
// "Floats": {property: number}, "MainTexture": texture path, "TextureScale": [x, y],
// "RenderQueue": n}; every field optional (Unlit, white, no texture, tiling 1).

#include <memory>
#include <string>

namespace engine {
class Material;
}

namespace pinwood {

/// The shared material at a resource path, loaded once per runtime; null (and an error line)
/// when it is missing.
std::shared_ptr<engine::Material> LoadMaterial(const std::string& path);

}  // namespace pinwood
