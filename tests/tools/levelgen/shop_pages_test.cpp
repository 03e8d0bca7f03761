// The shop's page data: the wallpaper pages hold their ids in the order the purchase relies on,
// the skins pages have a slot for every material, and the layout's pagers have as many pages.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/resources.h"
#include "tools/levelgen/materials.h"
#include "tools/levelgen/shop_art.h"

using namespace levelgen;

namespace {

TEST(ShopPages, WallpaperPagePHoldsIds9pTo9pPlus8WithTheirIcons) {
    const std::vector<engine::Json> pages = ShopWallpaperPages();
    ASSERT_EQ(pages.size(), 2u);
    int next = 0;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const engine::Json& item : pages[p]["PageItems"]) {
            EXPECT_EQ(item["Id"].get<int>(), next);
            // Integer division gives the page: with 9 slots, ids 0 to 8 must sit on page 0 and id
            // 9 must open page 1, so a short first page fails here even when the ids still run on
            // without a gap.
            EXPECT_EQ(item["Id"].get<int>() / kShopSlotsPerPage, int(p))
                << "the purchase looks on page id / 9";
            EXPECT_EQ(item["Icon"].get<std::string>(), "WallpaperIcons/" + std::to_string(next));
            ++next;
        }
    // The loop passes on pages that stop early or hold nothing; this total catches missing
    // wallpapers at the end.
    EXPECT_EQ(next, kWallpaperCount);
}

TEST(ShopPages, TheSkinsPagesHaveASlotForEveryProgressAndChestMaterial) {
    const std::vector<engine::Json> pages = ShopSkinPages();
    // The two lists are added without removing duplicates, so an id in both would need two slots.
    const size_t materials = ProgressSkinIds().size() + ChestSkinIds().size();
    size_t slots = 0;
    for (const engine::Json& page : pages) {
        EXPECT_LE(page["PageItems"].size(), size_t(kShopSlotsPerPage));
        EXPECT_GT(page["PageItems"].size(), 0u) << "no empty page";
        slots += page["PageItems"].size();
    }
    EXPECT_EQ(slots, materials) << "one slot per material: a spare slot would show a stray item";
}

TEST(ShopPages, TheShopLayoutsPagersHaveAsManyPagesAsTheirData) {
    engine::Resources resources;  // the build's resource roots, source tree included
    const auto layout = resources.LoadJson("UI/Shop");
    ASSERT_NE(layout, nullptr);
    std::map<std::string, int> pageCounts;
    // A std::function captured by reference, because the lambda has to call itself by name for the
    // children.
    std::function<void(const engine::Json&)> walk = [&](const engine::Json& node) {
        // The empty array default lets nodes without components pass through the walk.
        for (const engine::Json& c : node.value("components", engine::Json::array()))
            if (c.value("type", "") == "UIPagedScroll")
                pageCounts[node.value("name", "")] = c["fields"].value("PageCount", 0);
        for (const engine::Json& child : node.value("children", engine::Json::array())) walk(child);
    };
    walk(layout->json);
    // A pager missing from the layout reads as 0 here, since operator[] inserts a zero, and so
    // fails against a non-empty page list.
    EXPECT_EQ(pageCounts["SkinsPager"], int(ShopSkinPages().size()));
    EXPECT_EQ(pageCounts["WallpaperPager"], int(ShopWallpaperPages().size()));
}

}  // namespace
