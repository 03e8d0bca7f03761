/*
 * Turns shop page files into lists of item slots and back again. Load and LoadAll fetch JSON
 * through the resource system and pass it to FromJson, which falls back to defaults for bad
 * fields. ToJson writes the same shape, storing an icon as its path.
 */
#include "game/ui/ui_page_data.h"

#include "engine/log.h"
#include "engine/resources.h"

namespace pinwood {

using namespace engine;

void UIPageData::FillFromTop() {
    for (PageItemModel& item : PageItems) item.Icon.reset();
}

std::shared_ptr<UIPageData> UIPageData::FromJson(const Json& json) {
    auto data = std::make_shared<UIPageData>();
    auto it = json.find("PageItems");
    // A missing or non-array list gives an empty page, so null from Load means a missing file.
    if (it == json.end() || !it->is_array()) return data;
    for (const Json& entry : *it) {
        PageItemModel item;
        // An entry without an integer Id is kept with Id 0, so slot positions still match the
        // file.
        if (auto id = entry.find("Id"); id != entry.end() && id->is_number_integer())
            item.Id = id->get<int32_t>();
        if (auto icon = entry.find("Icon"); icon != entry.end() && icon->is_string())
            item.Icon = Sprite::Load(icon->get<std::string>());
        data->PageItems.push_back(std::move(item));
    }
    return data;
}

Json UIPageData::ToJson() const {
    Json items = Json::array();
    for (const PageItemModel& item : PageItems) {
        Json e = Json::object();
        e["Id"] = item.Id;
        // An icon without a path could not be loaded again, so it is written as null.
        e["Icon"] = item.Icon && !item.Icon->path.empty() ? Json(item.Icon->path) : Json(nullptr);
        items.push_back(e);
    }
    Json j = Json::object();
    j["PageItems"] = items;
    return j;
}

std::shared_ptr<UIPageData> UIPageData::Load(const std::string& path) {
    auto asset = Resources::Get().LoadJson(path);
    if (!asset) {
        Debug::LogError("Page data '" + path + "' not found");
        return nullptr;
    }
    return FromJson(asset->json);
}

std::vector<std::shared_ptr<UIPageData>> UIPageData::LoadAll(const std::string& folder) {
    std::vector<std::shared_ptr<UIPageData>> out;
    for (const auto& asset : Resources::Get().LoadAllJson(folder)) out.push_back(FromJson(asset->json));
    return out;
}

}  // namespace pinwood
