// The same build writes the same bytes: a sample of every content family is generated twice,
// on different thread counts, and compared file by file. The engine then loads the sample by
// the paths the game uses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/resources.h"
#include "engine/time.h"
#include "tests/support/test_dir.h"
#include "tools/levelgen/output.h"
#include "tools/levelgen/parallel.h"

using namespace levelgen;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every few jobs of each family: levels across the id range, some materials and wallpapers, and
// all themes, UI sprites and templates.
void GenerateSample(const fs::path& dir, int threads) {
    Output out(dir.string());
    Jobs sample;
    auto take = [&](void (*add)(Output&, Jobs&), size_t every) {
        Jobs all;
        add(out, all);
        for (size_t i = 0; i < all.size(); i += every) sample.push_back(all[i]);
    };
    take(AddLevelJobs, 60);
    take(AddMaterialJobs, 9);
    take(AddWallpaperJobs, 8);
    take(AddThemeJobs, 1);
    take(AddUiSpriteJobs, 1);
    take(AddTemplateJobs, 1);
    RunParallel(sample, threads);
    ASSERT_EQ(out.Error(), "");
}

TEST(Determinism, TwoRunsWriteIdenticalFiles) {
    const fs::path a = pinwood_test::FreshDir("levelgen", "a"), b = pinwood_test::FreshDir("levelgen", "b");
    GenerateSample(a, 1);
    GenerateSample(b, 4);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(a)) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), a);
        ASSERT_TRUE(fs::exists(b / rel)) << rel;
        EXPECT_TRUE(Bytes(e.path()) == Bytes(b / rel)) << rel << " differs";
        ++files;
    }
    EXPECT_GT(files, 50);

    // The game finds them by resource path.
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    engine::Resources& res = engine::Resources::Get();
    res.ClearRoots();
    res.AddRoot(a.string());
    const auto sprite = res.LoadTexture("LevelSprites/0");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->width, 512);
    ASSERT_TRUE(sprite->EnsurePixels());
    EXPECT_EQ(sprite->pixels[3], 0) << "transparent outside the picture";
    ASSERT_TRUE(res.LoadJson("LevelData/60"));
    EXPECT_EQ(res.LoadJson("LevelData/60")->json["LevelName"], "60");
    ASSERT_TRUE(res.LoadTemplate("Prefabs/Pin"));
    EXPECT_EQ(
        res.LoadTemplate("Prefabs/BoardActor")->description["components"][1]["fields"].count("xMultiplier"),
        1u);
    EXPECT_TRUE(res.LoadTexture("PieceTextures/0"));
    EXPECT_TRUE(res.LoadTexture("UnlockSprites/0base"));
    EXPECT_TRUE(res.LoadTexture("UnlockSprites/0fill"));
    EXPECT_TRUE(res.LoadTexture("UISprites/Coin"));
    const auto config = res.LoadJson("Config/GameConfig");
    ASSERT_TRUE(config);
    for (const auto& theme : config->json["ColorThemes"])
        EXPECT_TRUE(res.LoadJson(theme.get<std::string>())) << theme;
}

}  // namespace
