#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/resources.h"
#include "game/assets.h"
#include "game/game_config.h"

namespace pinwood {

void GameConfig::LoadAuthored(const std::string& path) {
    auto asset = engine::Resources::Get().LoadJson(path);
    if (!asset || !asset->json.is_object()) {
        engine::Debug::LogError("GameConfig: no authored configuration at \"" + path + "\"");
        return;
    }
    const engine::Json& j = asset->json;
    auto ids = [&j](const char* key) {
        std::vector<int32_t> out;
        if (auto it = j.find(key); it != j.end() && it->is_array())
            for (const auto& v : *it)
                if (v.is_number_integer()) out.push_back(v.get<int32_t>());
        return out;
    };
    auto material = [&j](const char* key) -> std::shared_ptr<engine::Material> {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? LoadMaterial(it->get<std::string>()) : nullptr;
    };
    ChestSkinIds = ids("ChestSkinIds");
    ProgressSkinIds = ids("ProgressSkinIds");
    WoodMaterial = material("WoodMaterial");
    WoodSelectedMaterial = material("WoodSelectedMaterial");
    WoodSnappedMaterial = material("WoodSnappedMaterial");
    FinalMeshMaterial = material("FinalMeshMaterial");
    BackgroundWoodMaterial = material("BackgroundWoodMaterial");
    HandActor = j.value("HandActor", std::string());
}

void GameConfig::ChangeColor(bool /*pickNew*/, int /*themeIndex*/) {}

}  // namespace pinwood
