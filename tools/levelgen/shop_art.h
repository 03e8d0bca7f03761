#pragma once
// The shop's page data: which content each page of its two pagers shows, nine slots a page.
//   "UIPageData/{p}"           the skins pages: enough slots for every progress and chest material,
//                              ids 0 and no icons (the shop numbers them itself when it first opens)
//   "UIWallpaperPageData/{p}"  the wallpaper pages: ids 9p to 9p + 8 with "WallpaperIcons/{id}"
// Pages are numbered from 0, so the game's natural path order is the authored page order.

#include <vector>

#include "engine/json.h"
#include "tools/levelgen/output.h"

namespace levelgen {

inline constexpr int kShopSlotsPerPage = 9;

/// The skins pages: ceil((progress + chest materials) / 9), the last one holding only the slots
/// it needs.
std::vector<engine::Json> ShopSkinPages();
/// The wallpaper pages, two for the 18 wallpapers.
std::vector<engine::Json> ShopWallpaperPages();

void AddShopJobs(Output& out, Jobs& jobs);

}  // namespace levelgen
