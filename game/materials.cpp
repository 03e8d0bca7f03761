/*
 * Builds a material from its JSON resource on the first request for a path and returns the same
 * object afterwards. The map lives in a runtime service, and a material enters it once all its
 * fields have been applied.
 */
#include "game/materials.h"

#include <unordered_map>

#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/json_values.h"

namespace pinwood {

using engine::Json;

namespace {
class MaterialCache final : public engine::RuntimeService {
  public:
    std::unordered_map<std::string, std::shared_ptr<engine::Material>> materials;
};
}  // namespace

std::shared_ptr<engine::Material> LoadMaterial(const std::string& path) {
    auto& cache = engine::Runtime::Get().Service<MaterialCache>().materials;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto asset = engine::Resources::Get().LoadJson(path);
    if (!asset || !asset->json.is_object()) {
        // A failure is not cached, so the next request for this path tries the resource again and
        // logs again if it still fails.
        engine::Debug::LogError("LoadMaterial: no material at \"" + path + "\"");
        return nullptr;
    }
    const Json& j = asset->json;
    auto m = engine::Material::Create(j.value("Shader", std::string(engine::Shaders::Unlit)));
    m->name = path;
    // A missing field becomes a null Json, which ColorFromJson answers with the white fallback.
    m->SetColor(ColorFromJson(j.value("Color", Json()), engine::Color::White()));
    if (auto it = j.find("Colors"); it != j.end() && it->is_object())
        for (const auto& [k, v] : it->items()) m->SetColor(k, ColorFromJson(v, engine::Color::White()));
    if (auto it = j.find("Floats"); it != j.end() && it->is_object())
        for (const auto& [k, v] : it->items())
            if (v.is_number()) m->SetFloat(k, v.get<float>());
    if (auto it = j.find("MainTexture"); it != j.end() && it->is_string())
        m->SetMainTexture(engine::Resources::Get().LoadTexture(it->get<std::string>()));
    m->SetMainTextureScale(Vec2FromJson(j.value("TextureScale", Json()), {1, 1}));
    // The default of -1 stands for no entry, and a negative value leaves the material's queue
    // untouched.
    if (int q = j.value("RenderQueue", -1); q >= 0) m->SetRenderQueue(q);
    cache[path] = m;
    return m;
}

}  // namespace pinwood
