#pragma once
// The items of one shop page, as a data file ("Shop/SkinPages/0"):
//   {"PageItems": [{"Id": 3, "Icon": "UnlockSprites/3"}, {"Id": 4, "Icon": null}, ...]}

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui/graphic.h"

namespace pinwood {

struct PageItemModel {
    /// The wallpaper's or material's content id shown in this slot.
    int32_t Id = 0;
    /// The picture shown for it (none until the shop fills it).
    std::shared_ptr<engine::Sprite> Icon;
};

class UIPageData {
  public:
    std::vector<PageItemModel> PageItems;

    /// Authoring aid: clears every item's icon (the shop fills them at run time).
    void FillFromTop();

    static std::shared_ptr<UIPageData> FromJson(const engine::Json& json);
    engine::Json ToJson() const;
    /// One page data file; null (logged) when missing.
    static std::shared_ptr<UIPageData> Load(const std::string& path);
    /// Every page data file under a folder, in natural path order ("2" before "10").
    static std::vector<std::shared_ptr<UIPageData>> LoadAll(const std::string& folder);
};

}  // namespace pinwood
