// The rendering layer's first example, checked against a picture: a portrait view with a gradient
// sky, a concave wooden piece lit in toon style (the tests' own lit shader, a wood-grain texture
// read from textures/wood_grain.png), and a caption drawn through the screen overlay.
//
// The expected picture is golden/wood_scene.png beside this file. Set PINWOOD_UPDATE_GOLDEN=1 to
// write it again after a deliberate change (then look at it before committing). On a mismatch
// the actual, expected and difference pictures go to the test output folder.
#include <gtest/gtest.h>

#include <fstream>

#include "render_fixture.h"

namespace render_test {
namespace {

class GoldenScene : public HeadlessRender {
  protected:
    GraphicsOptions Options() const override {
        GraphicsOptions o = HeadlessRender::Options();
        o.width = 180;
        o.height = 320;
        o.msaaSamples = 4;
        o.shadowMapSize = 1024;
        return o;
    }
};

std::shared_ptr<Texture> ReadTexture(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Texture::Decode(bytes);
}

void BuildScene(std::shared_ptr<Texture> grain) {
    // A camera ten units in front of the board, looking along +z.
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition({0, 0, -10});
    auto* cam = camGo->AddComponent<Camera>();
    cam->SetFieldOfView(40);

    // The sky: a gradient material drawn behind everything.
    auto sky = Material::Create(Shaders::Gradient);
    sky->SetColor("_TopColor", Color::FromBytes(110, 190, 240));
    sky->SetColor("_BottomColor", Color::FromBytes(255, 205, 150));
    cam->SetBackgroundMaterial(sky);

    // A concave wooden piece: an "L" extruded 0.4 deep, grain texture tinted warm, turned a little
    // so its lit top side and shaded right side show.
    const Vec2 ell[] = {{-1.2f, 1.6f}, {-0.2f, 1.6f}, {-0.2f, -0.4f},
                        {1.2f, -0.4f}, {1.2f, -1.4f}, {-1.2f, -1.4f}};
    GameObject* piece = GameObject::Create("Piece");
    piece->transform()->SetEulerAngles({-18, 24, 8});
    auto* renderer = piece->AddComponent<MeshRenderer>();
    renderer->SetMesh(Mesh::ExtrudedPolygon(ell, {0.4f, 1.0f}));
    auto wood = Material::Create(kLitShader);
    wood->SetColor(Color::FromBytes(235, 170, 110));
    wood->SetColor("_SColor", Color::FromBytes(150, 105, 95));
    wood->SetMainTexture(std::move(grain));
    wood->SetMainTextureScale({0.5f, 0.5f});
    renderer->SetSharedMaterial(wood);

    // A caption in screen pixels, as the UI draws its texts.
    TextStyle caption;
    caption.size = 34;
    caption.bold = true;
    caption.alignment = TextAnchor::MiddleCenter;
    Graphics::Get().Overlay().AddText("完美!", caption, {0, 240, 180, 70}, Color::White());
}

struct Difference {
    int max = 0;
    double mean = 0;
};

Difference Compare(const Texture& a, const Texture& b, Texture& diff) {
    Difference d;
    diff = Texture{};
    diff.width = a.width;
    diff.height = a.height;
    diff.pixels.assign(a.pixels.size(), 255);
    double sum = 0;
    for (size_t p = 0; p < a.pixels.size(); p += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.pixels[p + c] - b.pixels[p + c]));
        d.max = std::max(d.max, worst);
        sum += worst;
        diff.pixels[p] = diff.pixels[p + 1] = diff.pixels[p + 2] =
            static_cast<uint8_t>(std::min(255, worst * 4));
    }
    d.mean = sum / double(a.pixels.size() / 4);
    return d;
}

TEST_F(GoldenScene, WoodPieceOnAGradientWithACaption) {
    const auto here = std::filesystem::path(__FILE__).parent_path();
    auto grain = ReadTexture(here / "textures" / "wood_grain.png");
    ASSERT_NE(grain, nullptr) << "missing " << here / "textures" / "wood_grain.png";
    BuildScene(std::move(grain));
    auto actual = Graphics::Get().ReadPixels();
    ASSERT_NE(actual, nullptr);

    const auto golden = here / "golden" / "wood_scene.png";
    if (const char* update = std::getenv("PINWOOD_UPDATE_GOLDEN"); update && *update == '1') {
        ASSERT_TRUE(actual->WritePng(golden.string()));
        GTEST_SKIP() << "wrote " << golden;
    }
    auto expected = ReadTexture(golden);
    ASSERT_NE(expected, nullptr) << "missing " << golden << " (PINWOOD_UPDATE_GOLDEN=1 writes it)";
    ASSERT_EQ(actual->width, expected->width);
    ASSERT_EQ(actual->height, expected->height);

    // Rasterisers differ a little at edges (CPU vector width, driver version): allow a few
    // strong pixels, but hardly any difference on average.
    Texture diff;
    const Difference d = Compare(*actual, *expected, diff);
    const bool ok = d.max <= 64 && d.mean <= 1.0;
    EXPECT_LE(d.max, 64) << "largest per-pixel difference";
    EXPECT_LE(d.mean, 1.0) << "mean per-pixel difference";
    if (!ok) {
        const auto dir = OutputDir() / "golden";
        std::filesystem::create_directories(dir);
        actual->WritePng((dir / "wood_scene.actual.png").string());
        expected->WritePng((dir / "wood_scene.expected.png").string());
        diff.WritePng((dir / "wood_scene.diff.png").string());
        ADD_FAILURE() << "pictures written to " << dir;
    }
}

}  // namespace
}  // namespace render_test
