#pragma once
// Shared set-up of the rendering tests: a runtime on a manual clock with a headless graphics
// context (EGL surfaceless), the tests' own shaders, and small pixel helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/render.h"
#include "engine/runtime.h"
#include "test_shaders.h"

namespace render_test {

using namespace engine;

class HeadlessRender : public ::testing::Test {
  protected:
    /// Override to pick another size before SetUp.
    virtual GraphicsOptions Options() const {
        GraphicsOptions o;
        o.headless = true;
        o.width = 64;
        o.height = 64;
        o.msaaSamples = 1;
        o.shadowMapSize = 512;
        return o;
    }
    void SetUp() override {
        RegisterTestShaders();
        runtime_ = std::make_unique<Runtime>(std::make_unique<ManualClock>());
        std::string error;
        ASSERT_TRUE(Graphics::Get().Init(Options(), &error))
            << "Headless rendering is unavailable on this machine: " << error;
    }
    void TearDown() override { runtime_.reset(); }

    /// A camera at -distance on z looking at the origin, with a plain background.
    Camera* MakeCamera(float distance = 10, Color background = Color::Black()) {
        GameObject* go = GameObject::Create("Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({0, 0, -distance});
        auto* cam = go->AddComponent<Camera>();
        cam->SetBackgroundColor(background);
        return cam;
    }

    std::unique_ptr<Runtime> runtime_;
};

struct Rgba {
    int r, g, b, a;
};

/// Pixel (x, y) with y counted from the top row, as images store them.
inline Rgba PixelAt(const Texture& t, int x, int y) {
    const uint8_t* p =
        &t.pixels[(static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

/// Pixel under a screen point (origin bottom-left).
inline Rgba ScreenPixel(const Texture& t, Vec2 screen) {
    return PixelAt(t, static_cast<int>(screen.x), t.height - 1 - static_cast<int>(screen.y));
}

/// Where tests may write files (the build tree when run by ctest).
inline std::filesystem::path OutputDir() {
    const char* env = std::getenv("PINWOOD_TEST_TMP");
    std::filesystem::path dir =
        env && *env ? env : std::filesystem::temp_directory_path() / "pinwood-render-tests";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace render_test
