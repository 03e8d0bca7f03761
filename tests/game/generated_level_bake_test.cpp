// Baking a level levelgen generated: the build's own "LevelData/0" (under the build's resources)
// turns into a template that instantiates with every piece scattered well away from solved; and
// every level picture's baked form holds its PNG's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/components.h"
#include "game/game_layers.h"
#include "game/level_data.h"
#include "game/piece_actor.h"
#include "tests/support/test_dir.h"
#include "tools/levelbake/level_bake.h"

using namespace engine;
using namespace pinwood;
namespace fs = std::filesystem;

namespace {

fs::path TestDir(const std::string& name) {
    return pinwood_test::FreshDir("generated_level_bake", name);
}

// Even-odd test: a ray from the point towards +x flips `in` at each edge it crosses. For the unit
// square and the point (0.5, 0.5), only the edge at x = 1 is crossed, so the result is true. An
// empty ring gives false, as the loop never runs.
bool Inside(const Json& ring, float x, float y) {
    bool in = false;
    // `j` trails `i` and starts at the last point, so the closing edge is tested without the ring
    // repeating its first point.
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const float ax = ring[i][0].get<float>(), ay = ring[i][1].get<float>();
        const float bx = ring[j][0].get<float>(), by = ring[j][1].get<float>();
        // One end must be above y and the other not, so a horizontal edge is skipped and the
        // division never meets by == ay. A vertex shared by two edges that pass through y counts
        // once.
        if ((ay > y) != (by > y) && x < (bx - ax) * (y - ay) / (by - ay) + ax) in = !in;
    }
    return in;
}

class GeneratedLevelBakeTest : public ::testing::Test {
  protected:
    // Must stay declared before `rt`: members are initialised in this order, and the lambda that
    // builds the runtime's settings reads `dir` at once.
    fs::path dir = TestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    Runtime rt{std::make_unique<ManualClock>(), [this] {
                   ApplicationInfo app;
                   app.dataDirectory = (dir / "data").string();
                   return app;
               }()};
    // The source level data, filled in by SetUp; the tests compare what was baked against it.
    Json data;

    void SetUp() override {
        // The build's resources are among the default roots; levelgen writes the level data there.
        if (Resources::Get().Resolve("LevelData/0", {".json"}).empty())
            GTEST_SKIP() << "no generated LevelData/0 under the resource roots (run the build's levelgen "
                            "step first, or set PINWOOD_RESOURCES to its output)";
        auto asset = Resources::Get().LoadJson("LevelData/0");
        ASSERT_NE(asset, nullptr);
        data = asset->json;
        // No scene is loaded in this fixture, so layers and component types are set up here,
        // before a test builds a level.
        DefineGameLayers();
        RegisterGameComponents();
    }
};

TEST_F(GeneratedLevelBakeTest, LevelZeroInstantiatesWithEveryPieceScatteredAtLeast45DegreesFromSolved) {
    std::string why;
    const Json tmpl = BakeLevelTemplate(data, &why);
    ASSERT_FALSE(tmpl.is_null()) << why;

    GameObject* root = Resources::Get().Instantiate(tmpl);
    ASSERT_NE(root, nullptr);
    LevelData* level = root->GetComponent<LevelData>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->LevelName, "0");
    const Json& pieces = data["Pieces"];
    ASSERT_GT(pieces.size(), 0u);
    ASSERT_EQ(level->PieceTransforms.size(), pieces.size());
    // Order matters: baked piece i must come from entry i of the data and carry i as its Id.
    for (size_t i = 0; i < pieces.size(); ++i) {
        PieceActor* piece = level->PieceTransforms[i].Get();
        ASSERT_NE(piece, nullptr) << "piece " << i;
        EXPECT_EQ(piece->Id, int(i));
        // fmod keeps the sign, so a turn of -90 stays -90 and the next line makes it 270.
        float z = std::fmod(piece->transform()->EulerAngles().z, 360.0f);
        if (z < 0) z += 360.0f;
        EXPECT_GE(PieceActor::AngleError(piece->CorrectTransform.Rotation.z, z), 45.0f)
            << "piece " << i << " starts at " << z << " deg, solved at "
            << piece->CorrectTransform.Rotation.z;
        // The recorded start is checked apart from the live transform above, since one could be
        // right and the other wrong.
        EXPECT_GE(
            PieceActor::AngleError(piece->CorrectTransform.Rotation.z, piece->StartTransform.Rotation.z),
            45.0f)
            << "piece " << i << "'s recorded start place";
    }
}

TEST_F(GeneratedLevelBakeTest, LevelZeroCollidersLieInsideTheirPieces) {
    std::string why;
    GameObject* root = BuildLevelObject(data, &why);
    ASSERT_NE(root, nullptr) << why;
    LevelData* level = root->GetComponent<LevelData>();
    ASSERT_NE(level, nullptr);
    const Json& pieces = data["Pieces"];
    ASSERT_EQ(level->PieceTransforms.size(), pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        PieceActor* piece = level->PieceTransforms[i].Get();
        // The polygon is in level coordinates and the boxes are relative to the pin, so the pin is
        // added back before the two are compared.
        const float px = pieces[i]["Pin"][0].get<float>(), py = pieces[i]["Pin"][1].get<float>();
        std::vector<BoxCompoundCollider*> compounds;
        piece->gameObject()->GetComponentsInChildren(compounds, true);
        ASSERT_EQ(compounds.size(), 1u) << "piece " << i;
        ASSERT_FALSE(compounds[0]->Boxes().empty()) << "piece " << i << " can't be grabbed";
        for (const BoxCompoundCollider::Box& b : compounds[0]->Boxes()) {
            const float hx = b.size.x * 0.5f, hy = b.size.y * 0.5f;
            // Corners are pulled in by 0.1% because a corner lying on the outline could fall
            // either way in Inside. With a half size of 0.5 the point tested is 0.4995 from the
            // centre.
            for (const auto& [cx, cy] : {std::pair{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}})
                EXPECT_TRUE(Inside(pieces[i]["Polygon"], px + b.center.x + cx * 0.999f,
                                   py + b.center.y + cy * 0.999f))
                    << "piece " << i << " box at " << b.center.x << ", " << b.center.y;
        }
    }
    DestroyImmediate(root);
}

// The game reads the baked pictures in place of the PNGs: they must be the same pictures.
TEST_F(GeneratedLevelBakeTest, EveryLevelPictureIsBakedWithItsPngsPixels) {
    Resources& res = Resources::Get();
    const std::vector<std::string> pictures = res.List("LevelSprites", {".png"});
    // Without this an empty list would pass with nothing compared.
    ASSERT_FALSE(pictures.empty());
    for (const std::string& path : pictures) {
        SCOPED_TRACE(path);
        const std::string png = res.Resolve(path, {".png"});
        const std::string baked = res.Resolve(path, {Texture::kBakedExtension});
        // Resolve gives an empty string when nothing is found, so a missing baked file fails here,
        // as does one found in another directory than its PNG.
        ASSERT_EQ(fs::path(baked).parent_path(), fs::path(png).parent_path()) << "no baked picture beside it";
        std::ifstream pngIn(png, std::ios::binary), bakedIn(baked, std::ios::binary);
        auto source =
            Texture::Decode({std::istreambuf_iterator<char>(pngIn), std::istreambuf_iterator<char>()});
        std::string error;
        auto read = Texture::DecodeBaked(
            std::string{std::istreambuf_iterator<char>(bakedIn), std::istreambuf_iterator<char>()}, &error);
        ASSERT_TRUE(source);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->width, source->width);
        EXPECT_EQ(read->height, source->height);
        // Compared as a plain bool, so a mismatch does not print the pixel data.
        EXPECT_TRUE(read->pixels == source->pixels);
    }
}

}  // namespace
