/*
 * Builds the shop's page data as JSON and queues one job that writes both sets of pages. Each set
 * starts as a slot count, which Pages splits into runs that Page turns into objects holding an
 * item list.
 */
#include "tools/levelgen/shop_art.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/levelgen/materials.h"

namespace levelgen {

namespace {
engine::Json Page(int firstId, int count, bool withIcons) {
    engine::Json items = engine::Json::array();
    for (int i = 0; i < count; ++i) {
        const int id = firstId + i;
        // A conditional needs one type for both branches, hence the Json wrapped round the string
        // and the null.
        items.push_back(engine::Json{{"Id", withIcons ? id : 0},
                                     {"Icon", withIcons ? engine::Json("WallpaperIcons/" + std::to_string(id))
                                                        : engine::Json(nullptr)}});
    }
    return engine::Json{{"PageItems", items}};
}

std::vector<engine::Json> Pages(int slots, bool withIcons) {
    std::vector<engine::Json> pages;
    // With 20 slots, first takes 0, 9 and 18, giving pages of 9, 9 and 2 items; zero slots give no
    // pages.
    for (int first = 0; first < slots; first += kShopSlotsPerPage)
        pages.push_back(Page(first, std::min(kShopSlotsPerPage, slots - first), withIcons));
    return pages;
}
}  // namespace

std::vector<engine::Json> ShopSkinPages() {
    return Pages(int(ProgressSkinIds().size() + ChestSkinIds().size()), false);
}

std::vector<engine::Json> ShopWallpaperPages() {
    return Pages(kWallpaperCount, true);
}

void AddShopJobs(Output& out, Jobs& jobs) {
    jobs.push_back([&out] {
        const std::vector<engine::Json> skins = ShopSkinPages();
        for (size_t p = 0; p < skins.size(); ++p) out.Json("UIPageData/" + std::to_string(p), skins[p]);
        const std::vector<engine::Json> walls = ShopWallpaperPages();
        for (size_t p = 0; p < walls.size(); ++p)
            out.Json("UIWallpaperPageData/" + std::to_string(p), walls[p]);
    });
}

}  // namespace levelgen
